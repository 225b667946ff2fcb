#pragma once

#include "domain/hardware_inventory.h"
#include "features/upgrades/upgrade_view_parts.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace vyn {

class VynText;

// A recommendation as the upgrades screen holds it: compared by identity, so the recommendations of a new
// scan are other objects even when their texts are the same.
using RecommendationRef = std::shared_ptr<const UpgradeRecommendation>;

// One detected part of the PC as its card shows it.
struct PcPart {
    QString category;
    QString title;
    QString detail;
    QString brand;
    QString icon;
    QRgb accent = 0;
    RecommendationRef recommendation; // of this category, or null
};

// The brand label of a part name: the first maker word the lower-cased name contains, else "OUTRA".
QString partBrand(const QString &name);
// The picture of a brand ("AMD", "NVIDIA", "INTEL" as vector pictures, "MANCER" as a bitmap); empty for the
// brands shown as text.
QString brandAsset(const QString &brand);
// The five cards of an inventory in their fixed order, each with the first of `recommendations` of its
// category.
QList<PcPart> pcParts(const HardwareInventory &inventory, const QList<RecommendationRef> &recommendations);

// The budget slider's value is the budget in reais, 300 to 10,000, in 97 divisions of R$ 100. A budget between
// two steps (1,500.5) stands between them, at its whole reais, until the slider is moved.
namespace budget_slider {
constexpr int minimum = 300;
constexpr int maximum = 10000;
constexpr int step = 100;
int positionOf(double budget);
// The budget of a position, snapped to the nearest step.
double budgetAt(int position);
} // namespace budget_slider

// The slider of one card's budget. Moving reports each step; releasing it, a click on the track or a key
// commits the value.
class BudgetSlider : public QSlider {
    Q_OBJECT

public:
    explicit BudgetSlider(double budget, QWidget *parent = nullptr);

    double budget() const { return budget_; }
    void setBudget(double budget);

Q_SIGNALS:
    void budgetMoved(double budget);
    void budgetCommitted(double budget);

private:
    void userMoved(int position);

    double budget_ = 0;
    bool setting_ = false;
};

// A brand as a small mark: its picture when it has one, else its name in capitals in the accent.
class UpgradeBrandMark : public QWidget {
public:
    UpgradeBrandMark(const QString &brand, QRgb accent, QWidget *parent = nullptr);

    QString brand() const { return brand_; }
    QString asset() const { return asset_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString brand_;
    QString asset_;
    QRgb accent_;
};

// The card of one detected part: what the scan found, its brand, its picture, the recommendation's price
// (estimated, or found now when the card is the deal on show), the part's own budget slider, "UPGRADE" and
// the button that hides the card ("remove-" + category). Without a recommendation: no price, no slider, a
// disabled "SEM PRIORIDADE" and no tap.
class UpgradePartCard : public QWidget {
    Q_OBJECT

public:
    UpgradePartCard(const PcPart &part, bool selected, std::optional<double> offerPrice,
                    std::optional<QString> offerImageUrl, std::optional<double> budget,
                    const UpgradesTimings &timings, QWidget *parent = nullptr);

    const PcPart &part() const { return part_; }
    bool isSelected() const { return selected_; }
    BudgetSlider *slider() const { return slider_; }
    // Shows a new budget in place, the slider too, while it is being moved.
    void setBudget(double budget);

Q_SIGNALS:
    void openRequested();
    void hideRequested();
    void budgetChanged(double budget);
    void budgetCommitted(double budget);

private:
    PcPart part_;
    bool selected_;
    BudgetSlider *slider_ = nullptr;
    VynText *limit_ = nullptr;
};

// "Peças do seu PC": the visible part cards in a wrap of three columns from 1,040 px, two from 650, else
// one, each in its entrance (index 2 onwards). A card is selected when its recommendation is `selected`;
// only that card shows the found price and picture. Requests name the part's category.
class UpgradePartsGrid : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QList<PcPart> parts;
        RecommendationRef selected;
        std::optional<double> offerPrice;
        std::optional<QString> offerImageUrl;
        QSet<QString> hiddenCategories;
        std::function<double(const UpgradeRecommendation &)> budgetFor;
        std::function<bool(int index)> revealPlayed; // the entrance of that index has been seen
    };

    UpgradePartsGrid(const Inputs &inputs, const UpgradesTimings &timings, QWidget *parent = nullptr);

    QList<UpgradePartCard *> cards() const { return cards_; }
    UpgradePartCard *card(const QString &category) const;

Q_SIGNALS:
    void openRequested(const QString &category);
    void hideRequested(const QString &category);
    void budgetChanged(const QString &category, double budget);
    void budgetCommitted(const QString &category, double budget);

private:
    QList<UpgradePartCard *> cards_;
};

} // namespace vyn
