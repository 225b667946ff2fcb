#pragma once

#include "features/compare/compare_metric_table.h"
#include "features/compare/compare_selection_state.h"
#include "features/compare/compare_verdict.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QPushButton;
class QVBoxLayout;

namespace vyn {

class CompareCatalogTools;
class CompareCategoryPicker;
class CompareHeightReveal;
class CompareSwitcher;
class HardwareInventoryController;
class ScrollPage;

// What the compare screen reaches beyond itself and how fast it moves; empty members take the process's own.
struct ComparePageOptions {
    HardwareInventoryController *inventory = nullptr;
    std::chrono::milliseconds verdictSwitch{460};
    std::chrono::milliseconds tabChange{200};
    std::chrono::milliseconds filtersReveal{220};
    std::chrono::milliseconds detailsReveal{280};
    CompareVerdictTimings verdict;
    CompareRevealTimings reveal;
};

// Destination 4, the comparison of two catalog parts: the category tabs, the optional search and vendor
// filter, the two pickers with the swap and "USAR PEÇA DO MEU PC" buttons, and the verdict by benchmark
// score; on request the technical details (explanation, the ranking with an optional part C, the identity
// bar, the characteristic table and the source links). Starts on "Ryzen 5 5500" against "Ryzen 5 5600";
// once the inventory controller holds a scan, puts the PC's own processor (else its graphics card) on side
// A with its nearest catalog part on B, unless the user has already chosen. A new verdict replaces the old one
// fading, sliding and scaling into place; the filters and the details open and close by height.
class ComparePage : public QWidget {
    Q_OBJECT

public:
    using Options = ComparePageOptions;

    explicit ComparePage(Options options = {}, QWidget *parent = nullptr);

    const CompareSelection &selection() const { return selection_; }

private:
    HardwareInventoryController &inventory() const;
    void syncDetectedDefault();
    void useDetectedPart();
    void update(const std::function<void(CompareSelection &)> &change);
    void message(const QString &text);
    void render();
    void renderSelection();
    void renderVerdict();
    void renderDetails(bool opened);
    QWidget *buildDetails(bool animate);

    Options options_;
    CompareSelection selection_;
    ScrollPage *page_;
    CompareCategoryPicker *categories_ = nullptr;
    QPushButton *filterToggle_ = nullptr;
    CompareCatalogTools *tools_ = nullptr;
    CompareHeightReveal *toolsReveal_ = nullptr;
    QVBoxLayout *selectionHolder_ = nullptr;
    QWidget *selectionPanel_ = nullptr;
    QWidget *verdictHolder_ = nullptr;
    QWidget *verdict_ = nullptr;
    CompareSwitcher *verdictSwitch_ = nullptr;
    QPushButton *detailsToggle_ = nullptr;
    QVBoxLayout *detailsHolder_ = nullptr;
    QWidget *details_ = nullptr;
    QPointer<QWidget> closingDetails_;
    CompareHeightReveal *detailsReveal_ = nullptr;
    QString selectionKey_;
    QString verdictKey_;
    QString detailsKey_;
};

} // namespace vyn
