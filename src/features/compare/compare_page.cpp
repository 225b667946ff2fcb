/*
 * Runs the compare screen from one CompareSelection. Every user action goes through update(),
 * which edits the selection and then calls render(). render() refreshes the light controls
 * directly. It rebuilds each heavy section (the selection panel, the verdict and the details) only
 * when a key built from that section's inputs changes. The verdict is swapped through
 * CompareSwitcher, while the filters and the details open and close through CompareHeightReveal.
 * Once the hardware inventory has been scanned, it can fill in the default parts.
 */
#include "features/compare/compare_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/compare/compare_catalog_tools.h"
#include "features/compare/compare_category_picker.h"
#include "features/compare/compare_explanation_panel.h"
#include "features/compare/compare_identity_bar.h"
#include "features/compare/compare_motion.h"
#include "features/compare/compare_ranking_panel.h"
#include "features/compare/compare_selection_panel.h"
#include "features/compare/compare_source_panel.h"
#include "features/shared/page_parts.h"
#include "services/upgrades/component_comparison.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace vyn {

namespace {

QString enumName(ComponentCategory category) {
    // Every category other than cpu maps to "gpu".
    return category == ComponentCategory::cpu ? QStringLiteral("cpu") : QStringLiteral("gpu");
}

QString namesOf(const QList<ComponentSpec> &items) {
    QStringList names;
    for (const ComponentSpec &item : items)
        names.append(item.name);
    // Names are joined with '|', so a key changes whenever the filtered list or its order changes.
    return names.join(QLatin1Char('|'));
}

void setButtonIcon(QPushButton *button, const QString &iconName) {
    // The icon is drawn at the button's device pixel ratio on every call.
    button->setIcon(QIcon(vynIconPixmap(vynIcon(iconName), 16, VynTheme::color(VynTheme::lightAccent),
                                        button->devicePixelRatioF())));
}

QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

ComparePage::ComparePage(Options options, QWidget *parent)
    : QWidget(parent)
    , options_(options)
    , page_(new ScrollPage(22, 1180)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page_);

    auto *body = new QWidget;
    auto *layout = column(body, 16);
    auto *count = new VynStatusBadge(QString::number(ComponentCatalog::items().size()) +
                                         QStringLiteral(" peças verificadas"),
                                     VynTheme::color(VynTheme::accent), vynIcon(QStringLiteral("checklist")));
    count->setObjectName(QStringLiteral("compare-catalog-count"));
    layout->addWidget(new VynPageIntro(
        QStringLiteral("Comparador de componentes"), QStringLiteral("Qual peça realmente vale o upgrade?"),
        QStringLiteral("Escolha duas peças e veja o resultado direto. Abra os detalhes somente se quiser entender "
                       "cada número."),
        count));

    categories_ = new CompareCategoryPicker(selection_.category, options_.tabChange);
    // Tapping the already selected tab also emits, and changeCategory runs anyway.
    connect(categories_, &CompareCategoryPicker::categoryChosen, this, [this](ComponentCategory category) {
        update([category](CompareSelection &s) { s.changeCategory(category); });
    });
    layout->addWidget(categories_);

    filterToggle_ = iconButton({}, {}, VynButtonKind::text, 16, {});
    filterToggle_->setObjectName(QStringLiteral("toggle-compare-filters"));
    connect(filterToggle_, &QPushButton::clicked, this, [this] {
        update([](CompareSelection &s) { s.showFilters = !s.showFilters; });
    });
    layout->addWidget(filterToggle_, 0, Qt::AlignLeft);

    tools_ = new CompareCatalogTools(selection_.query, selection_.brandFilter, 0);
    connect(tools_, &CompareCatalogTools::queryChanged, this, [this](const QString &query) {
        update([query](CompareSelection &s) { s.query = query; });
    });
    connect(tools_, &CompareCatalogTools::brandChosen, this, [this](const QString &brand) {
        update([brand](CompareSelection &s) { s.brandFilter = brand; });
    });
    tools_->setObjectName(QStringLiteral("compare-catalog-tools"));
    // Visibility is set before the reveal is made, because the reveal reads its starting state
    // from it.
    tools_->setVisible(selection_.showFilters);
    toolsReveal_ = new CompareHeightReveal(tools_, options_.filtersReveal, QStringLiteral("compare-filters-reveal"));
    layout->addWidget(tools_);

    auto *selectionBox = new QWidget;
    selectionHolder_ = column(selectionBox, 0);
    layout->addWidget(selectionBox);

    verdictHolder_ = new QWidget;
    // Gives the verdict holder the layout that CompareSwitcher inserts into.
    column(verdictHolder_, 0);
    verdictSwitch_ = new CompareSwitcher(verdictHolder_, options_.verdictSwitch);
    layout->addWidget(verdictHolder_);

    detailsToggle_ = iconButton({}, {}, VynButtonKind::outlined, 16, {});
    detailsToggle_->setObjectName(QStringLiteral("toggle-compare-details"));
    connect(detailsToggle_, &QPushButton::clicked, this, [this] {
        update([](CompareSelection &s) { s.showDetails = !s.showDetails; });
    });
    layout->addWidget(detailsToggle_, 0, Qt::AlignLeft);

    auto *detailsBox = new QWidget;
    detailsBox->setObjectName(QStringLiteral("compare-details-box"));
    detailsHolder_ = column(detailsBox, 0);
    // Hidden, so the details reveal starts closed.
    detailsBox->hide();
    detailsReveal_ = new CompareHeightReveal(detailsBox, options_.detailsReveal, QStringLiteral("compare-details-reveal"));
    layout->addWidget(detailsBox);
    layout->addStretch(1);
    page_->setBody(body);

    // Re-applies the detected defaults on every inventory change. The zero-delay timer also tries
    // once after construction, from the event loop.
    connect(&inventory(), &HardwareInventoryController::changed, this, &ComparePage::syncDetectedDefault);
    QTimer::singleShot(0, this, &ComparePage::syncDetectedDefault);
    render();
}

HardwareInventoryController &ComparePage::inventory() const {
    // An inventory passed in the options takes priority over the shared instance.
    return options_.inventory ? *options_.inventory : HardwareInventoryController::instance();
}

void ComparePage::syncDetectedDefault() {
    const std::optional<HardwareInventory> &scanned = inventory().inventory();
    if (!scanned)
        return;
    // Works on a copy and commits it, with a re-render, only when applyDetected reports a change.
    CompareSelection next = selection_;
    if (next.applyDetected(*scanned)) {
        selection_ = next;
        render();
    }
}

void ComparePage::useDetectedPart() {
    const std::optional<HardwareInventory> &scanned = inventory().inventory();
    if (!scanned) {
        message(QStringLiteral("Escaneie o PC antes de usar a peça detectada."));
        return;
    }
    const QString detected = detectedName(*scanned, selection_.category);
    const ComponentSpec *part = detectedCatalogPart(selection_.category, detected);
    // A scan whose part has no catalog match only shows a message, and the selection is left as it
    // is.
    if (!part) {
        message(detected + QStringLiteral(" ainda não está no catálogo do comparador."));
        return;
    }
    // The name is copied and captured by value in the change.
    const QString name = part->name;
    update([name](CompareSelection &s) { s.chooseLeft(name); });
    message(name + QStringLiteral(" colocado no lado A."));
}

void ComparePage::update(const std::function<void(CompareSelection &)> &change) {
    change(selection_);
    render();
}

void ComparePage::message(const QString &text) {
    // Any message on screen is hidden first, so the new one replaces it.
    VynNotificationHost *host = VynNotificationHost::of(this);
    host->hideCurrent();
    host->showMessage(text);
}

void ComparePage::render() {
    categories_->setSelected(selection_.category);
    filterToggle_->setText(selection_.showFilters ? QStringLiteral("OCULTAR FILTROS") : QStringLiteral("BUSCA E FILTROS"));
    setButtonIcon(filterToggle_, selection_.showFilters ? QStringLiteral("chevron_up") : QStringLiteral("tune"));
    const QList<ComponentSpec> filtered = selection_.filteredItems();
    // Passing the current state again does nothing, so a render that did not toggle the filters
    // does not restart the reveal.
    toolsReveal_->setOpen(selection_.showFilters);
    tools_->setQuery(selection_.query);
    tools_->setBrand(selection_.brandFilter);
    tools_->setResultCount(int(filtered.size()));
    renderSelection();
    renderVerdict();
    detailsToggle_->setText(selection_.showDetails ? QStringLiteral("OCULTAR DETALHES TÉCNICOS")
                                                   : QStringLiteral("VER DETALHES TÉCNICOS"));
    setButtonIcon(detailsToggle_, selection_.showDetails ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"));
    // The cards animate only when the details are built while no details exist. Rebuilding open
    // details puts the cards in place at once.
    renderDetails(details_ == nullptr);
}

void ComparePage::renderSelection() {
    const QList<ComponentSpec> filtered = selection_.filteredItems();
    // The key covers the category, both chosen names and the filtered list. If none of these
    // changed, the panel stays as it is.
    const QString key = enumName(selection_.category) + QLatin1Char('-') + selection_.leftName + QLatin1Char('-') +
                        selection_.rightName + QLatin1Char('-') + namesOf(filtered);
    if (key == selectionKey_)
        return;
    selectionKey_ = key;
    auto *panel = new CompareSelectionPanel(selection_.category, selection_.left(), selection_.right(), filtered);
    connect(panel, &CompareSelectionPanel::leftChosen, this, [this](const QString &name) {
        update([name](CompareSelection &s) { s.chooseLeft(name); });
    });
    connect(panel, &CompareSelectionPanel::rightChosen, this, [this](const QString &name) {
        update([name](CompareSelection &s) { s.chooseRight(name); });
    });
    connect(panel, &CompareSelectionPanel::swapRequested, this, [this] {
        update([](CompareSelection &s) { s.swap(); });
    });
    connect(panel, &CompareSelectionPanel::useDetectedRequested, this, &ComparePage::useDetectedPart);
    if (selectionPanel_) {
        selectionPanel_->hide();
        // It is hidden at once so it disappears before its deferred deletion.
        selectionPanel_->deleteLater(); // the panel may be the sender of this change
    }
    selectionPanel_ = panel;
    selectionHolder_->addWidget(panel);
}

void ComparePage::renderVerdict() {
    // The filters are left out of the verdict key, so searching does not replay the verdict
    // switch.
    const QString key =
        enumName(selection_.category) + QLatin1Char('-') + selection_.leftName + QLatin1Char('-') + selection_.rightName;
    if (key == verdictKey_)
        return;
    verdictKey_ = key;
    auto *verdict = new CompareVerdict(selection_.left(), selection_.right(), options_.verdict);
    verdict->setObjectName(QStringLiteral("compare-verdict"));
    // On the first render verdict_ is null, so the verdict appears without motion.
    verdictSwitch_->replace(verdict_, verdict);
    verdict_ = verdict;
}

void ComparePage::renderDetails(bool opened) {
    if (!selection_.showDetails) {
        // The key is cleared, so reopening always builds fresh details.
        detailsKey_.clear();
        if (details_) {
            // The closing details lose their key while they shrink away.
            closingDetails_ = details_;
            closingDetails_->setObjectName(QString());
            details_ = nullptr;
            // The details are deleted only after the box has shrunk and hidden. The pointer is
            // checked first, because reopening in the meantime deletes them earlier.
            detailsReveal_->setOpen(false, [closing = closingDetails_] {
                if (closing)
                    closing->deleteLater();
            });
        }
        return;
    }
    const QList<ComponentSpec> filtered = selection_.filteredItems();
    // The details key adds the third part to the selection key.
    const QString key = enumName(selection_.category) + QLatin1Char('-') + selection_.leftName + QLatin1Char('-') +
                        selection_.rightName + QLatin1Char('-') + selection_.thirdName.value_or(QString()) +
                        QLatin1Char('-') + namesOf(filtered);
    if (key == detailsKey_)
        return;
    detailsKey_ = key;
    // The new details are built before the old ones are dropped.
    QWidget *details = buildDetails(opened);
    if (details_) {
        details_->hide();
        details_->deleteLater();
    }
    details_ = details;
    // Details still closing when they open again go at once.
    if (closingDetails_) {
        closingDetails_->hide();
        closingDetails_->deleteLater();
    }
    detailsHolder_->addWidget(details);
    // When the box is already open this does nothing, and the new details simply take the old
    // ones' place.
    detailsReveal_->setOpen(true);
}

QWidget *ComparePage::buildDetails(bool animate) {
    const ComponentSpec left = selection_.left();
    const ComponentSpec right = selection_.right();
    auto *details = new QWidget;
    details->setObjectName(QStringLiteral("compare-details"));
    auto *layout = column(details, 14);
    layout->addWidget(new CompareExplanationPanel(left, right));
    // The ranking gets the optional third part and the filtered list. Choosing or removing a third
    // part goes back through update().
    auto *ranking = new CompareRankingPanel(left, right, selection_.third(), selection_.filteredItems());
    connect(ranking, &CompareRankingPanel::thirdChosen, this, [this](const QString &name) {
        update([name](CompareSelection &s) { s.thirdName = name; });
    });
    connect(ranking, &CompareRankingPanel::thirdRemoved, this, [this] {
        update([](CompareSelection &s) { s.thirdName.reset(); });
    });
    layout->addWidget(ranking);
    addGap(layout, 6);
    layout->addWidget(new VynSectionTitle(QStringLiteral("Detalhes técnicos"), QStringLiteral("Comparação por característica")));
    layout->addWidget(new CompareIdentityBar(left, right));
    // Whether the cards animate is passed down from renderDetails. The timings come from the page
    // options.
    auto *table = new CompareMetricTable(left, right, animate, options_.reveal);
    table->setObjectName(QStringLiteral("compare-metric-table"));
    layout->addWidget(table);
    layout->addWidget(new CompareSourcePanel(left, right));
    return details;
}

} // namespace vyn
