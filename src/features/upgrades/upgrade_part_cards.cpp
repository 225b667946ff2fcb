#include "features/upgrades/upgrade_part_cards.h"

#include "features/shared/page_parts.h"
#include "services/store/money_text.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace vyn {

using namespace upgrades_ui;

namespace {

constexpr QRgb partAccent = 0xFFE29A45;
constexpr QRgb boardAccent = 0xFFA9AFB8;

QColor withAlpha(QRgb argb, double opacity) {
    return VynTheme::withOpacity(argb, opacity);
}

} // namespace

QString partBrand(const QString &name) {
    static const QList<std::pair<QStringList, QString>> rules{
        {{QStringLiteral("mancer")}, QStringLiteral("MANCER")},
        {{QStringLiteral("pichau")}, QStringLiteral("PICHAU")},
        {{QStringLiteral("tgt")}, QStringLiteral("TGT")},
        {{QStringLiteral("asus")}, QStringLiteral("ASUS")},
        {{QStringLiteral("gigabyte")}, QStringLiteral("GIGABYTE")},
        {{QStringLiteral("msi")}, QStringLiteral("MSI")},
        {{QStringLiteral("kingston")}, QStringLiteral("KINGSTON")},
        {{QStringLiteral("corsair")}, QStringLiteral("CORSAIR")},
        {{QStringLiteral("nvidia"), QStringLiteral("geforce"), QStringLiteral("rtx"), QStringLiteral("gtx")},
         QStringLiteral("NVIDIA")},
        {{QStringLiteral("amd"), QStringLiteral("ryzen"), QStringLiteral("radeon")}, QStringLiteral("AMD")},
        {{QStringLiteral("intel"), QStringLiteral("core"), QStringLiteral("arc"), QStringLiteral("uhd")},
         QStringLiteral("INTEL")},
    };
    const QString lower = name.toLower();
    for (const auto &[words, label] : rules)
        for (const QString &word : words)
            if (lower.contains(word))
                return label;
    return QStringLiteral("OUTRA");
}

QString brandAsset(const QString &brand) {
    const QString upper = brand.toUpper();
    if (upper == QLatin1String("AMD"))
        return QStringLiteral("assets/brands/amd.svg");
    if (upper == QLatin1String("NVIDIA"))
        return QStringLiteral("assets/brands/nvidia.svg");
    if (upper == QLatin1String("INTEL"))
        return QStringLiteral("assets/brands/intel.svg");
    if (upper == QLatin1String("MANCER"))
        return QStringLiteral("assets/brands/mancer.png");
    return {};
}

QList<PcPart> pcParts(const HardwareInventory &inventory, const QList<RecommendationRef> &recommendations) {
    const auto recommendationFor = [&](const QString &category) -> RecommendationRef {
        for (const RecommendationRef &recommendation : recommendations)
            if (recommendation->category == category)
                return recommendation;
        return nullptr;
    };
    const auto part = [&](QString category, QString title, QString detail, QString brand, QString icon,
                          QRgb accent) {
        RecommendationRef recommendation = recommendationFor(category);
        return PcPart{std::move(category), std::move(title), std::move(detail), std::move(brand),
                      std::move(icon),     accent,           std::move(recommendation)};
    };

    QList<PcPart> parts;
    parts.append(part(QStringLiteral("Processador"), inventory.cpuName,
                      QString::number(inventory.cpuCores) + QStringLiteral(" núcleos · ") +
                          QString::number(inventory.cpuThreads) + QStringLiteral(" threads · ") +
                          (inventory.cpuSocket.isEmpty() ? QStringLiteral("socket não lido") : inventory.cpuSocket),
                      partBrand(inventory.cpuName), QStringLiteral("developer_board_outlined"), partAccent));

    const std::optional<GpuDevice> gpu = inventory.primaryGpuDevice();
    parts.append(part(QStringLiteral("Placa de vídeo"), inventory.primaryGpu(),
                      gpu && !gpu->driverVersion.isEmpty() ? QStringLiteral("Driver ") + gpu->driverVersion
                                                           : QStringLiteral("Driver não identificado"),
                      partBrand(inventory.primaryGpu()), QStringLiteral("gamepad"), partAccent));

    parts.append(part(QStringLiteral("Memória RAM"),
                      memorySizeText(inventory.memoryTotalBytes) + QStringLiteral(" · ") +
                          QString::number(inventory.memoryModules) +
                          (inventory.memorySlotsTotal >= 1
                               ? QStringLiteral("/") + QString::number(inventory.memorySlotsTotal)
                               : QString()) +
                          QStringLiteral(" slot(s)"),
                      (inventory.memoryType.isEmpty() ? QStringLiteral("tipo não lido") : inventory.memoryType) +
                          QStringLiteral(" · ") + QString::number(inventory.memorySpeedMhz) + QStringLiteral(" MHz"),
                      QStringLiteral("RAM"), QStringLiteral("memory_rounded"), partAccent));

    if (const std::optional<StorageDevice> storage = inventory.systemStorage())
        parts.append(part(QStringLiteral("Armazenamento"), storage->brand() + QLatin1Char(' ') + storage->name,
                          storage->displayCapacity() + QStringLiteral(" · ") + storage->technologyLabel() +
                              QStringLiteral(" · ") + wholeGigabytes(inventory.systemDriveFreeBytes) +
                              QStringLiteral(" GB livres"),
                          storage->brand(), QStringLiteral("storage_drive"), partAccent));
    else
        parts.append(part(QStringLiteral("Armazenamento"),
                          inventory.diskNames.isEmpty() ? QStringLiteral("Não identificado") : inventory.diskNames.first(),
                          wholeGigabytes(inventory.systemDriveTotalBytes) + QStringLiteral(" GB no ") +
                              inventory.systemDrive,
                          QStringLiteral("SSD"), QStringLiteral("storage_drive"), partAccent));

    parts.append(part(QStringLiteral("Placa-mãe"),
                      inventory.motherboard.isEmpty() ? QStringLiteral("Não identificada") : inventory.motherboard,
                      QStringLiteral("BIOS ") +
                          (inventory.biosVersion.isEmpty() ? QStringLiteral("não lida") : inventory.biosVersion),
                      QStringLiteral("BOARD"), QStringLiteral("hub"), boardAccent));
    return parts;
}

// --- budget slider ---

namespace budget_slider {

int positionOf(double budget) {
    return static_cast<int>(std::lround(std::clamp(budget, double(minimum), double(maximum))));
}

double budgetAt(int position) {
    const int steps = static_cast<int>(std::lround((std::clamp(position, minimum, maximum) - minimum) / double(step)));
    return minimum + steps * double(step);
}

} // namespace budget_slider

BudgetSlider::BudgetSlider(double budget, QWidget *parent)
    : QSlider(Qt::Horizontal, parent) {
    setRange(budget_slider::minimum, budget_slider::maximum);
    setSingleStep(budget_slider::step);
    setPageStep(budget_slider::step);
    setBudget(budget);
    connect(this, &QSlider::valueChanged, this, &BudgetSlider::userMoved);
    connect(this, &QSlider::sliderReleased, this, [this] { Q_EMIT budgetCommitted(budget_); });
}

void BudgetSlider::setBudget(double budget) {
    budget_ = budget;
    setToolTip(groupedMoneyText(budget));
    setting_ = true;
    setValue(budget_slider::positionOf(budget));
    setting_ = false;
}

void BudgetSlider::userMoved(int position) {
    if (setting_)
        return;
    const double budget = budget_slider::budgetAt(position);
    setBudget(budget);
    Q_EMIT budgetMoved(budget);
    // A click on the track or a key is a whole change; a drag commits when the handle is released.
    if (!isSliderDown())
        Q_EMIT budgetCommitted(budget);
}

// --- brand mark ---

UpgradeBrandMark::UpgradeBrandMark(const QString &brand, QRgb accent, QWidget *parent)
    : QWidget(parent)
    , brand_(brand.toUpper())
    , asset_(brandAsset(brand))
    , accent_(accent) {
    setObjectName(QStringLiteral("brand-mark"));
    setFixedHeight(28);
    setToolTip(plainToolTip(brand_));
    setFixedWidth(sizeHint().width());
}

QSize UpgradeBrandMark::sizeHint() const {
    if (!asset_.isEmpty())
        return {56, 28};
    const QFontMetrics metrics(VynTheme::font(9, 900));
    return {std::clamp(metrics.horizontalAdvance(brand_) + 18, 32, 72), 28};
}

void UpgradeBrandMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withAlpha(accent_, 0.42), 1));
    painter.setBrush(VynTheme::lerp(VynTheme::color(VynTheme::background), VynTheme::color(accent_), 0.12));
    painter.drawRoundedRect(box, 4, 4);
    const QRectF inner = box.adjusted(7, 5, -7, -5);
    if (asset_.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(QStringLiteral(":/") + asset_);
        const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(inner.size(), Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted));
    } else if (!asset_.isEmpty()) {
        const QPixmap picture(QStringLiteral(":/") + asset_);
        const QSizeF fitted = QSizeF(picture.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                           picture, QRectF(picture.rect()));
    } else {
        painter.setFont(VynTheme::font(9, 900));
        painter.setPen(VynTheme::color(accent_));
        painter.drawText(inner, Qt::AlignCenter,
                         QFontMetrics(painter.font()).elidedText(brand_, Qt::ElideRight, int(inner.width())));
    }
}

// --- part card ---

UpgradePartCard::UpgradePartCard(const PcPart &part, bool selected, std::optional<double> offerPrice,
                                 std::optional<QString> offerImageUrl, std::optional<double> budget,
                                 const UpgradesTimings &timings, QWidget *parent)
    : QWidget(parent)
    , part_(part)
    , selected_(selected && part.recommendation) {
    setObjectName(QStringLiteral("part-card-") + part.category);
    const RecommendationRef &recommendation = part_.recommendation;
    auto *content = new QWidget;
    auto *layout = column(content, 10);

    auto *head = new QWidget;
    auto *headRow = row(head, 10);
    QWidget *iconBox = upgrades_ui::iconBox(part.icon, 38, 20, part.accent, 0.18, 0.52, 5);
    iconBox->setObjectName(QStringLiteral("part-icon-box"));
    headRow->addWidget(iconBox);
    VynText *category = plainText(part.category.toUpper(), 11, 800, part.accent);
    category->setFont(VynTheme::font(11, 800, 0.7));
    category->setWordWrap(false);
    category->setElided(true);
    headRow->addWidget(category, 1);
    headRow->addWidget(new UpgradeBrandMark(part.brand, part.accent));
    QPushButton *close = iconButton({}, QStringLiteral("close_rounded"), VynButtonKind::icon, 16,
                                    VynTheme::color(VynTheme::mutedText));
    close->setObjectName(QStringLiteral("remove-") + part.category);
    close->setToolTip(QStringLiteral("Ocultar esta peça"));
    connect(close, &QPushButton::clicked, this, [this] { Q_EMIT hideRequested(); });
    headRow->addWidget(close);
    layout->addWidget(head);

    layout->addWidget(new ComponentPreview(part.category, part.title, 96, VynTheme::color(part.accent),
                                           selected_ ? offerImageUrl : std::nullopt));
    layout->addWidget(clampedText(part.title, VynTheme::font(14, 800), VynTheme::color(VynTheme::text), 2));
    layout->addWidget(
        clampedText(part.detail, VynTheme::font(12, 400), VynTheme::color(VynTheme::secondaryText), 2));

    if (recommendation) {
        if (selected_ && offerPrice)
            layout->addWidget(moneyCounter(*offerPrice, timings.cardPrice, 12, 800, part.accent,
                                           QStringLiteral("ENCONTRADO AGORA · ")));
        else
            layout->addWidget(plainText(QStringLiteral("ESTIMADO · ") + groupedMoneyText(recommendation->minPrice) +
                                            QStringLiteral("–") + groupedMoneyText(recommendation->maxPrice),
                                        12, 800, part.accent));
        if (budget) {
            auto *limitRow = new QWidget;
            auto *line = row(limitRow, 8);
            line->addWidget(plainText(QStringLiteral("MEU LIMITE"), 10, 900, VynTheme::mutedText), 1);
            limit_ = plainText(groupedMoneyText(*budget), 12, 800, VynTheme::text);
            limit_->setWordWrap(false);
            limit_->setObjectName(QStringLiteral("budget-") + part.category);
            line->addWidget(limit_);
            layout->addWidget(limitRow);
            slider_ = new BudgetSlider(*budget);
            slider_->setObjectName(QStringLiteral("budget-slider-") + part.category);
            connect(slider_, &BudgetSlider::budgetMoved, this, [this](double value) {
                limit_->setText(groupedMoneyText(value));
                Q_EMIT budgetChanged(value);
            });
            connect(slider_, &BudgetSlider::budgetCommitted, this, [this](double value) { Q_EMIT budgetCommitted(value); });
            layout->addWidget(slider_);
        }
    }
    layout->addStretch(1);

    QPushButton *button = nullptr;
    if (recommendation) {
        button = iconButton(QStringLiteral("UPGRADE"), QStringLiteral("upgrade_outlined"), VynButtonKind::outlined, 16,
                            VynTheme::color(part.accent));
        button->setObjectName(QStringLiteral("upgrade-") + part.category);
        const QColor accent = VynTheme::color(part.accent);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; background: %3; }")
                                  .arg(accent.name(QColor::HexArgb), withAlpha(part.accent, 0.56).name(QColor::HexArgb),
                                       withAlpha(part.accent, 0.08).name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(); });
    } else {
        button = iconButton(QStringLiteral("SEM PRIORIDADE"), QStringLiteral("check"), VynButtonKind::outlined, 16,
                            VynTheme::color(VynTheme::mutedText));
        button->setEnabled(false);
    }
    layout->addWidget(button);

    VynPanel::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.accent = VynTheme::color(part.accent);
    options.hoverable = true;
    if (selected_) {
        options.color = VynTheme::color(VynTheme::activeSurface);
        options.borderColor = VynTheme::color(VynTheme::strongBorder);
    }
    if (recommendation)
        options.onTap = [this] { Q_EMIT openRequested(); };
    column(this)->addWidget(new VynPanel(content, options));
}

void UpgradePartCard::setBudget(double budget) {
    if (limit_)
        limit_->setText(groupedMoneyText(budget));
    if (slider_ && !slider_->isSliderDown())
        slider_->setBudget(budget);
}

// --- grid ---

UpgradePartsGrid::UpgradePartsGrid(const Inputs &inputs, const UpgradesTimings &timings, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-parts-grid"));
    QList<QWidget *> shown;
    for (const PcPart &part : inputs.parts) {
        if (inputs.hiddenCategories.contains(part.category))
            continue;
        const bool selected = part.recommendation && part.recommendation == inputs.selected;
        std::optional<double> budget;
        if (part.recommendation && inputs.budgetFor)
            budget = inputs.budgetFor(*part.recommendation);
        auto *card = new UpgradePartCard(part, selected, selected ? inputs.offerPrice : std::nullopt,
                                         selected ? inputs.offerImageUrl : std::nullopt, budget, timings);
        const QString category = part.category;
        connect(card, &UpgradePartCard::openRequested, this, [this, category] { Q_EMIT openRequested(category); });
        connect(card, &UpgradePartCard::hideRequested, this, [this, category] { Q_EMIT hideRequested(category); });
        connect(card, &UpgradePartCard::budgetChanged, this,
                [this, category](double value) { Q_EMIT budgetChanged(category, value); });
        connect(card, &UpgradePartCard::budgetCommitted, this,
                [this, category](double value) { Q_EMIT budgetCommitted(category, value); });
        cards_.append(card);
        const int index = 2 + static_cast<int>(shown.size());
        RevealOptions reveal;
        reveal.duration = timings.reveal;
        reveal.delay = timings.revealStagger * index;
        reveal.played = inputs.revealPlayed && inputs.revealPlayed(index);
        shown.append(new Reveal(card, reveal));
    }
    column(this)->addWidget(new VynCardGrid(shown, {1040, 650}, 12, VynCardGridHeight::row));
}

UpgradePartCard *UpgradePartsGrid::card(const QString &category) const {
    for (UpgradePartCard *card : cards_)
        if (card->part().category == category)
            return card;
    return nullptr;
}

} // namespace vyn
