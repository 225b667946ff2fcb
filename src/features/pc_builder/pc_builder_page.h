#pragma once

#include "domain/pc_build.h"
#include "services/store/pc_build_service.h"
#include "services/store/store_price_service.h"
#include "widgets/vyn_card_grid.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace vyn {

class ScrollPage;
class VynText;

// Destination 3, the PC builder: the budget, typed or chosen on a slider, the tier that budget selects with
// its parts and shares, and a build search that prices a complete PC. While the search runs it can be
// cancelled; afterwards one card per part shows the offer found (or the amount kept for the part) and the
// total is judged against the budget. A card opens its offer, or a store's search page, in the browser
// through the store link check.
//
// Only the search whose token is current may change the screen: a cancel drops the token at once, and a
// search that ends after a cancel or after the screen is gone changes nothing.
class PcBuilderPage : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumBudget = 2500;
    static constexpr double maximumBudget = 20000;

    // The screen's own planner prices with the shell's price search, 90 s per build, results kept 600 s.
    explicit PcBuilderPage(StorePriceService storePriceService, QWidget *parent = nullptr);
    // The screen with a planner of the caller's.
    explicit PcBuilderPage(PcBuildService service, QWidget *parent = nullptr);
    // A running build is cancelled.
    ~PcBuilderPage() override;

    double budget() const { return budget_; }
    bool isSearching() const { return searching_; }
    const std::optional<PcBuildPlan> &plan() const { return plan_; }
    const std::optional<QString> &message() const { return message_; }

    // Budget to 2,500..20,000; the field shows it rounded to whole reais; the plan and the message go.
    void setBudget(double value);
    // The budget field's Enter: "." are thousands points, "," the decimal comma; text that is no finite
    // number changes nothing.
    void commitTypedBudget(const QString &text);
    // Starts a build search for the committed budget (nothing while one runs).
    void build();
    // Cancels the running search and says so.
    void cancelSearch();

    // The wrap of the part cards, 12 px apart both ways: three columns from 1,000 px of width, two from 620 px,
    // else one; each card as high as it needs.
    static constexpr VynCardGridBreakpoints cardColumns{1000, 620};
    static constexpr int cardGap = 12;
    static VynCardGrid *cardGrid(const QList<QWidget *> &cards);

    // Icon name and colour of a part category.
    static QString iconFor(const QString &category);
    static QColor colorFor(const QString &category);
    // The verdict sentence of a plan's total.
    static QString totalSentence(const PcBuildPlan &plan);
    // No part of the plan has an offer: the screen says so and shows no total.
    static bool noPriceFound(const PcBuildPlan &plan);
    // What the total panel says then: whether the stores could not be reached or had nothing.
    static QString noPriceSentence(const PcBuildPlan &plan);

    static QString cancelMessage();
    static QString failureMessage();

private:
    static QCoro::Task<void> runBuild(QPointer<PcBuilderPage> self, PcBuildService service,
                                      PcBuildCancellationToken token, double budget);
    bool isCurrent(const PcBuildCancellationToken &token) const { return token_ && *token_ == token; }
    void open(const QString &url);

    void buildPage();
    void refreshBudgetPanel();
    void refreshResults();
    QWidget *tierBlock() const;
    QWidget *partCard(const QString &category, const QString &title, const QString &detail,
                      const QString &footer, const std::optional<QString> &pictureLink,
                      std::function<void()> onTap) const;
    QWidget *blueprintGrid(const PcBuildBlueprint &tier) const;
    QWidget *resultGrid(const PcBuildPlan &plan);
    QWidget *totalModule(const PcBuildPlan &plan) const;

    double budget_ = 5500;
    bool searching_ = false;
    std::optional<PcBuildPlan> plan_;
    std::optional<QString> message_;
    PcBuildService service_;
    std::optional<PcBuildCancellationToken> token_;

    ScrollPage *page_ = nullptr;
    QLineEdit *budgetField_ = nullptr;
    QSlider *budgetSlider_ = nullptr;
    VynText *budgetLabel_ = nullptr;
    QPushButton *buildButton_ = nullptr;
    QWidget *tierHolder_ = nullptr;
    QWidget *tierContent_ = nullptr;
    QVBoxLayout *results_ = nullptr;
    QWidget *resultsContent_ = nullptr;
    bool updatingSlider_ = false;
};

} // namespace vyn
