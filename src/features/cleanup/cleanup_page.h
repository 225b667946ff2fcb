#pragma once

#include <QWidget>

namespace vyn {

class CleanupController;
class ScrollPage;

// Destination 1, the safe cleanup: the last scan per category, the selection to clean, the run totals and the
// last error, all read from the cleanup controller and rebuilt on each of its notifications. It starts no
// scan by itself; a cleanup run starts only after the confirmation dialog says yes.
class CleanupPage : public QWidget {
    Q_OBJECT

public:
    // Binds the process-wide controller.
    explicit CleanupPage(QWidget *parent = nullptr);
    explicit CleanupPage(CleanupController &controller, QWidget *parent = nullptr);

    // The selected bytes: the sum over the report's categories whose id is selected.
    qint64 selectedBytes() const;

private:
    void render();
    void scan();
    void confirmAndClean();
    QWidget *buildList(bool busy);
    QWidget *buildRow(int index, bool busy);
    QWidget *buildSummary(bool busy);

    CleanupController &controller_;
    ScrollPage *page_;
};

} // namespace vyn
