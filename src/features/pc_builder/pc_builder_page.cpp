/*
 * Lets the user pick a budget, by typing it or with a slider, shows the build profile for that
 * budget, and runs a priced build through PcBuildService whose plan replaces the profile's cards
 * with priced part cards and a total. The page keeps its state in budget_, plan_, message_,
 * searching_ and token_, and every change ends in refreshBudgetPanel and refreshResults, which
 * rebuild their blocks and swap them in. build starts runBuild with a fresh cancellation token.
 * The result is applied only while the page still exists and isCurrent accepts that token.
 * cancelSearch and the destructor cancel the token.
 */
#include "features/pc_builder/pc_builder_page.h"

#include "services/store/money_text.h"
#include "features/shared/page_parts.h"
#include "platform/link_opener.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_kit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// Accent of the module around the budget and profile blocks. The dedicated-graphics badge in
// tierBlock writes out the same value.
const QColor builderAccent = QColor::fromRgba(0xFFE58D36);
// Single and page step of the slider, and the unit the slider handler snaps to. Typed budgets are
// only clamped, not snapped.
constexpr int budgetStep = 500;

// Whole number with no separators, e.g. 4250.6 becomes "4251". The text parses back through
// commitTypedBudget unchanged.
QString budgetFieldText(double budget) {
    return QString::number(std::llround(budget));
}

// The budget field: digits typed between the fixed prefix "R$ " and the hint "PRESSIONE ENTER".
class BudgetField : public QLineEdit {
public:
    // The labels are children drawn over the field and ignore the mouse, so clicks still reach the
    // line edit. The text margins keep typed digits from running under either label, with 8 extra
    // pixels before the hint.
    BudgetField() {
        prefix_ = new QLabel(QStringLiteral("R$ "), this);
        suffix_ = new QLabel(QStringLiteral("PRESSIONE ENTER"), this);
        prefix_->setFont(VynTheme::font(14, 800));
        suffix_->setFont(VynTheme::font(9, 900, 1.0));
        for (QLabel *part : {prefix_, suffix_}) {
            part->setTextFormat(Qt::PlainText);
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        QPalette prefixColours = prefix_->palette();
        prefixColours.setColor(QPalette::WindowText, VynTheme::color(VynTheme::secondaryText));
        prefix_->setPalette(prefixColours);
        QPalette suffixColours = suffix_->palette();
        suffixColours.setColor(QPalette::WindowText, VynTheme::color(VynTheme::mutedText));
        suffix_->setPalette(suffixColours);
        setFont(VynTheme::font(15, 800));
        setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 10px; }"));
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        setTextMargins(prefix_->sizeHint().width(), 0, suffix_->sizeHint().width() + 8, 0);
    }

protected:
    // The base resize runs first. Then the prefix sits 11 px from the left edge and the hint 11 px
    // from the right, both centred vertically, so they follow the field's size.
    void resizeEvent(QResizeEvent *event) override {
        QLineEdit::resizeEvent(event);
        const QSize prefix = prefix_->sizeHint();
        const QSize suffix = suffix_->sizeHint();
        prefix_->setGeometry(11, (height() - prefix.height()) / 2, prefix.width(), prefix.height());
        suffix_->setGeometry(width() - 11 - suffix.width(), (height() - suffix.height()) / 2, suffix.width(),
                             suffix.height());
    }

private:
    QLabel *prefix_;
    QLabel *suffix_;
};

// Builds a widget with a margin-free, spacing-free vertical layout and hands that layout back
// through the reference, so callers space rows only with addGap.
QWidget *column(QVBoxLayout *&layout) {
    auto *widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

// Equal stretches on both sides keep the child at its size hint in the middle of the row.
QWidget *centred(QWidget *child) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

} // namespace

// --- PcBuilderPage ---

PcBuilderPage::PcBuilderPage(StorePriceService storePriceService, QWidget *parent)
    : PcBuilderPage(
          PcBuildService(std::move(storePriceService), std::chrono::seconds(90), std::chrono::seconds(600)),
          parent) {}

// buildPage runs here, so the field, slider, button and holders all exist before any setBudget or
// refresh can reach them.
PcBuilderPage::PcBuilderPage(PcBuildService service, QWidget *parent)
    : QWidget(parent)
    , service_(std::move(service)) {
    buildPage();
}

// Stops a build that is still running. runBuild also checks its QPointer, so a late result cannot
// touch the destroyed page.
PcBuilderPage::~PcBuilderPage() {
    if (token_)
        token_->cancel();
}

QString PcBuilderPage::cancelMessage() {
    return QStringLiteral("Pesquisa cancelada. Nenhuma compra ou alteração foi realizada.");
}

// Shown when the build throws anything other than PcBuildSearchCancelled.
QString PcBuilderPage::failureMessage() {
    return QStringLiteral(
        "Não foi possível concluir a pesquisa dentro do limite. Confira a conexão e tente novamente.");
}

// Exact, case-sensitive match on the category name. Any other category, including "Placa-mãe",
// gets the "hub" icon.
QString PcBuilderPage::iconFor(const QString &category) {
    if (category == QStringLiteral("Placa de vídeo"))
        return QStringLiteral("gamepad");
    if (category == QLatin1String("Processador"))
        return QStringLiteral("circuit_board");
    if (category == QStringLiteral("Memória RAM"))
        return QStringLiteral("memory_rounded");
    if (category == QLatin1String("Fonte"))
        return QStringLiteral("bolt");
    if (category == QLatin1String("Armazenamento"))
        return QStringLiteral("storage_drive");
    if (category == QLatin1String("Gabinete"))
        return QStringLiteral("server_rack");
    return QStringLiteral("hub");
}

// The six listed categories use the accent colour and every other one uses secondary text, so
// "Placa-mãe" is accented even though iconFor gives it the fallback icon.
QColor PcBuilderPage::colorFor(const QString &category) {
    static const QStringList accented{QStringLiteral("Placa de vídeo"), QStringLiteral("Processador"),
                                      QStringLiteral("Memória RAM"),    QStringLiteral("Fonte"),
                                      QStringLiteral("Armazenamento"),  QStringLiteral("Placa-mãe")};
    return VynTheme::color(accented.contains(category) ? VynTheme::accent : VynTheme::secondaryText);
}

// Four cases. Complete and over budget states the overrun, e.g. totalFound 5300 against budget
// 5000 gives moneyText(300). Complete, within budget, on the primary profile and not adjusted is
// the plain success line. Any other complete plan gets the adjustment explanation. An incomplete
// plan reports missingPrices and whether the projection still fits.
QString PcBuilderPage::totalSentence(const PcBuildPlan &plan) {
    const bool fits = plan.fits();
    if (plan.complete()) {
        if (!fits)
            return QStringLiteral("As ofertas encontradas ultrapassam o orçamento em ") +
                   moneyText(plan.totalFound() - plan.budget) + QStringLiteral(".");
        if (plan.blueprint.title == plan.primaryTitle && !plan.adjusted)
            return QStringLiteral("Montagem completa dentro do orçamento.");
        return QStringLiteral(
            "A configuração foi ajustada para chegar perto do orçamento. Em PCs de entrada, vídeo integrado "
            "e "
            "CPU + GPU são comparados; fonte, armazenamento e RAM também podem ser ajustados.");
    }
    const QString missing = QString::number(plan.missingPrices());
    if (!fits)
        return QStringLiteral("Não houve preço confiável para ") + missing +
               QStringLiteral(
                   " peça(s). Revise as ofertas antes de comprar: a projeção atual excede o limite.");
    return QStringLiteral("Mantivemos uma reserva para ") + missing +
           QStringLiteral(
               " peça(s) sem preço disponível. A configuração projetada continua dentro do orçamento.");
}

// NaN would pass through std::clamp unchanged, so it is dropped here. Clearing plan_ and message_
// makes the results fall back to the profile for the new budget. The field is rewritten with the
// clamped value.
void PcBuilderPage::setBudget(double value) {
    if (std::isnan(value))
        return;
    budget_ = std::clamp(value, minimumBudget, maximumBudget);
    plan_.reset();
    message_.reset();
    budgetField_->setText(budgetFieldText(budget_));
    refreshBudgetPanel();
    refreshResults();
}

// Reads Brazilian notation: dots are thousands separators and the comma is the decimal mark, e.g.
// "5.499,90" becomes "5499.90", then 5499.9 before clamping. Unparsable or infinite text leaves
// the budget and the field as they were.
void PcBuilderPage::commitTypedBudget(const QString &text) {
    QString number = text;
    number.remove(QLatin1Char('.'));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return;
    setBudget(value);
}

// A second click while searching does nothing. The token stored in token_ is the same one passed
// to runBuild, which is how the finished build is later matched to the page. runBuild is started,
// not awaited, so build returns while the search continues.
void PcBuilderPage::build() {
    if (searching_)
        return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const PcBuildCancellationToken token;
    token_ = token;
    searching_ = true;
    plan_.reset();
    message_.reset();
    refreshBudgetPanel();
    refreshResults();
    runBuild(QPointer<PcBuilderPage>(this), service_, token, budget_);
}

// The service and token are taken by value and the page through QPointer, so the coroutine keeps
// working copies after the page is gone. A cancellation exception leaves both plan and failed
// empty, so neither a plan nor a failure message is set.
QCoro::Task<void> PcBuilderPage::runBuild(QPointer<PcBuilderPage> self, PcBuildService service,
                                          PcBuildCancellationToken token, double budget) {
    std::optional<PcBuildPlan> plan;
    bool failed = false;
    try {
        plan = co_await service.build(token, budget);
    } catch (const PcBuildSearchCancelled &) {
    } catch (...) {
        failed = true;
    }
    // Nothing is touched if the page was destroyed or isCurrent rejects the token, e.g. after
    // cancelSearch has already reset token_ and shown its message.
    if (!self || !self->isCurrent(token))
        co_return;
    if (plan)
        self->plan_ = std::move(plan);
    else if (failed)
        self->message_ = failureMessage();
    // Reached for success, failure and a cancellation thrown from inside the service alike. The
    // controls are re-enabled and both blocks are rebuilt.
    self->token_.reset();
    self->searching_ = false;
    self->refreshBudgetPanel();
    self->refreshResults();
}

// Resetting token_ detaches the running coroutine from the page. plan_ was already cleared by
// build, so the results show the budget's profile under the cancel message. It is also harmless
// when no token is held.
void PcBuilderPage::cancelSearch() {
    if (token_) {
        token_->cancel();
        token_.reset();
    }
    searching_ = false;
    message_ = cancelMessage();
    refreshBudgetPanel();
    refreshResults();
}

// Opens only the URL that trustedStoreUri returns, not the raw string. An untrusted link does
// nothing.
void PcBuilderPage::open(const QString &url) {
    if (const std::optional<QUrl> trusted = StorePriceService::trustedStoreUri(url))
        platform::defaultLinkOpener().openWithProtocolHandler(*trusted);
}

void PcBuilderPage::buildPage() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new ScrollPage(22, 1280);
    layout->addWidget(page_);

    QVBoxLayout *body = nullptr;
    QWidget *content = column(body);
    body->addWidget(new VynPageIntro(
        QStringLiteral("Montagem inteligente"),
        QStringLiteral("Monte um PC equilibrado dentro do seu orçamento."),
        QStringLiteral(
            "Em orçamentos de entrada, o VYN Core compara vídeo integrado com uma CPU mais barata + GPU "
            "dedicada e só escolhe a placa de vídeo quando o conjunto completo couber e valer a pena. "
            "Fonte, armazenamento e RAM podem ser ajustados; HD é o último recurso.")));
    addGap(body, 16);

    // The budget block.
    QVBoxLayout *budgetColumn = nullptr;
    QWidget *budgetBlock = column(budgetColumn);
    budgetColumn->addWidget(new VynLabel(QStringLiteral("ORÇAMENTO TOTAL")));
    addGap(budgetColumn, 10);
    budgetField_ = new BudgetField;
    budgetField_->setObjectName(QStringLiteral("pc-build-budget"));
    budgetField_->setText(budgetFieldText(budget_));
    // The budget changes only on Enter. Text edited without pressing it stays in the field until
    // the next setBudget rewrites it.
    connect(budgetField_, &QLineEdit::returnPressed, this,
            [this] { commitTypedBudget(budgetField_->text()); });
    budgetColumn->addWidget(budgetField_);
    addGap(budgetColumn, 14);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->setSpacing(12);
    budgetSlider_ = new QSlider(Qt::Horizontal);
    // The bounds are cast to int because QSlider works in integers. setBudget still clamps with
    // the double bounds.
    budgetSlider_->setRange(static_cast<int>(minimumBudget), static_cast<int>(maximumBudget));
    budgetSlider_->setSingleStep(budgetStep);
    budgetSlider_->setPageStep(budgetStep);
    budgetSlider_->setCursor(Qt::PointingHandCursor);
    connect(budgetSlider_, &QSlider::valueChanged, this, [this](int value) {
        // refreshBudgetPanel sets the slider value under this flag, so its own setValue does not
        // loop back into setBudget.
        if (updatingSlider_)
            return;
        // 35 divisions: the slider moves in steps of 500.
        const int steps = static_cast<int>(std::lround((value - minimumBudget) / budgetStep));
        setBudget(minimumBudget + steps * budgetStep);
    });
    sliderRow->addWidget(budgetSlider_, 1);
    budgetLabel_ = plainText({}, 15, 900, VynTheme::lightAccent);
    budgetLabel_->setWordWrap(false);
    sliderRow->addWidget(budgetLabel_);
    budgetColumn->addLayout(sliderRow);
    addGap(budgetColumn, 16);
    buildButton_ = new QPushButton;
    buildButton_->setObjectName(QStringLiteral("build-complete-pc"));
    VynTheme::setButtonKind(buildButton_, VynButtonKind::filled);
    buildButton_->setCursor(Qt::PointingHandCursor);
    connect(buildButton_, &QPushButton::clicked, this, &PcBuilderPage::build);
    budgetColumn->addWidget(buildButton_, 0, Qt::AlignLeft);

    // The tier block, rebuilt for every budget.
    tierHolder_ = new QWidget;
    // Holds only tierContent_, which refreshBudgetPanel swaps on every call.
    auto *tierLayout = new QVBoxLayout(tierHolder_);
    tierLayout->setContentsMargins(0, 0, 0, 0);

    auto *split = new ResponsiveRow(budgetBlock, 3, tierHolder_, 2, 760, 28);
    split->setGaps(16, 28);
    body->addWidget(new VynBrandModule(split, builderAccent));

    // Everything the state decides.
    auto *resultsHolder = new QWidget;
    // Holds only resultsContent_, which refreshResults swaps on every call.
    results_ = new QVBoxLayout(resultsHolder);
    results_->setContentsMargins(0, 0, 0, 0);
    body->addWidget(resultsHolder);

    addGap(body, 16);
    VynPanelOptions noteOptions;
    body->addWidget(new VynPanel(
        plainText(
            QStringLiteral("Compatibilidade: as combinações de plataforma são pareadas, mas confirme BIOS, "
                           "medidas do gabinete, conectores da GPU, cooler e qualidade da fonte antes da "
                           "compra. Preços e estoque podem mudar ao abrir a loja."),
            12, 500, VynTheme::secondaryText),
        noteOptions));
    body->addStretch(1);
    page_->setBody(content);

    // First fill of both blocks with the initial budget and no plan.
    refreshBudgetPanel();
    refreshResults();
}

void PcBuilderPage::refreshBudgetPanel() {
    // The field, slider and button are disabled for the whole search, so the budget cannot change
    // under a running build.
    budgetField_->setEnabled(!searching_);
    budgetSlider_->setEnabled(!searching_);
    updatingSlider_ = true;
    budgetSlider_->setValue(static_cast<int>(std::lround(budget_)));
    updatingSlider_ = false;
    budgetLabel_->setText(moneyText(budget_));
    budgetSlider_->setAccessibleName(moneyText(budget_));
    buildButton_->setEnabled(!searching_);
    buildButton_->setText(searching_ ? QStringLiteral("PESQUISANDO...")
                                     : QStringLiteral("MONTAR E PESQUISAR PREÇOS"));
    const QColor iconColour = VynTheme::color(searching_ ? VynTheme::mutedText : VynTheme::background);
    buildButton_->setIcon(
        QIcon(vynIconPixmap(vynIcon(searching_ ? QStringLiteral("hourglass") : QStringLiteral("sparkle")), 18,
                            iconColour, buildButton_->devicePixelRatioF())));
    buildButton_->setIconSize(QSize(18, 18));

    // The new profile block is built before the old one leaves. The old one is hidden at once and
    // deleted later by the event loop. It is rebuilt on every call, even when the profile is
    // unchanged.
    QWidget *next = tierBlock();
    if (tierContent_) {
        tierHolder_->layout()->removeWidget(tierContent_);
        tierContent_->hide();
        tierContent_->deleteLater();
    }
    tierContent_ = next;
    tierHolder_->layout()->addWidget(tierContent_);
}

QWidget *PcBuilderPage::tierBlock() const {
    // Always the profile for budget_, not the plan's blueprint, so this block shows the budget's
    // profile even when the plan's blueprint differs.
    const PcBuildBlueprint &tier = PcBuildService::blueprintForBudget(budget_);
    QVBoxLayout *layout = nullptr;
    QWidget *block = column(layout);
    layout->addWidget(new VynLabel(QStringLiteral("PERFIL ESCOLHIDO")));
    addGap(layout, 10);
    layout->addWidget(plainText(tier.title, 24, 900, VynTheme::text));
    addGap(layout, 6);
    layout->addWidget(
        plainText(tier.platform + QStringLiteral(" · ") + tier.targetUse, 12, 500, VynTheme::secondaryText));
    addGap(layout, 14);
    auto *badges = new QWidget;
    auto *wrap = new FlowLayout(8, 8, badges);
    const bool dedicated = tier.graphicsStrategy == PcGraphicsStrategy::dedicated;
    wrap->addWidget(new VynStatusBadge(
        tier.graphicsLabel().toUpper(), QColor::fromRgba(dedicated ? 0xFFE58D36 : VynTheme::lightAccent),
        vynIcon(dedicated ? QStringLiteral("gamepad") : QStringLiteral("circuit_board"))));
    wrap->addWidget(new VynStatusBadge(QStringLiteral("FONTE ") + QString::number(tier.minimumPsuWatts) +
                                           QStringLiteral(" W OU MAIS"),
                                       VynTheme::color(VynTheme::success), vynIcon(QStringLiteral("bolt"))));
    layout->addWidget(badges);
    layout->addStretch(1);
    return block;
}

// Layout order: the busy bar and cancel button while searching, then any message, then the title
// and summary of the plan's blueprint (or the budget's profile when there is no plan), then either
// the priced grid with its total or the profile's cards. The old content is swapped out the same
// way as in refreshBudgetPanel.
void PcBuilderPage::refreshResults() {
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);

    if (searching_) {
        addGap(layout, 16);
        layout->addWidget(busyBar(4));
        addGap(layout, 10);
        auto *line =
            plainText(QStringLiteral("Pesquisando duas peças por vez para não sobrecarregar as lojas..."), 12,
                      500, VynTheme::mutedText);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
        addGap(layout, 10);
        QPushButton *cancel = iconButton(QStringLiteral("CANCELAR PESQUISA"), QStringLiteral("close_rounded"),
                                         VynButtonKind::outlined, 18, VynTheme::color(VynTheme::text));
        cancel->setObjectName(QStringLiteral("cancel-pc-build-search"));
        connect(cancel, &QPushButton::clicked, this, &PcBuilderPage::cancelSearch);
        layout->addWidget(centred(cancel));
    }
    if (message_) {
        addGap(layout, 16);
        VynPanelOptions options;
        options.borderColor = VynTheme::color(VynTheme::warning);
        layout->addWidget(new VynPanel(plainText(*message_, 13, 600, VynTheme::warning), options));
    }

    const PcBuildBlueprint &tier = plan_ ? plan_->blueprint : PcBuildService::blueprintForBudget(budget_);
    addGap(layout, 22);
    // Three labels: no plan yet, a plan where no part has an offer, or a plan with at least one
    // price.
    const QString eyebrow = !plan_                 ? QStringLiteral("Configuração sugerida")
                            : noPriceFound(*plan_) ? QStringLiteral("Nenhum preço encontrado")
                                                   : QStringLiteral("Preços encontrados");
    layout->addWidget(new VynSectionTitle(eyebrow, tier.title));
    addGap(layout, 6);
    layout->addWidget(plainText(tier.platform + QStringLiteral(" · ") + tier.graphicsLabel() +
                                    QStringLiteral(" · ") + tier.targetUse +
                                    QStringLiteral(" · fonte mínima ") +
                                    QString::number(tier.minimumPsuWatts) + QStringLiteral(" W"),
                                12, 500, VynTheme::secondaryText));
    addGap(layout, 14);
    if (plan_) {
        layout->addWidget(resultGrid(*plan_));
        addGap(layout, 16);
        layout->addWidget(totalModule(*plan_));
    } else {
        layout->addWidget(blueprintGrid(tier));
    }

    if (resultsContent_) {
        results_->removeWidget(resultsContent_);
        resultsContent_->hide();
        resultsContent_->deleteLater();
    }
    resultsContent_ = content;
    results_->addWidget(resultsContent_);
}

// The colour follows the category. The open-link icon and the hover style appear only when onTap
// is set. hoverable is read before onTap is moved into the options, and that order matters. The
// category also goes onto the card as a property.
QWidget *PcBuilderPage::partCard(const QString &category, const QString &title, const QString &detail,
                                 const QString &footer, const std::optional<QString> &pictureLink,
                                 std::function<void()> onTap) const {
    const QColor colour = colorFor(category);
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto *icon = new QLabel;
    icon->setFixedSize(18, 18);
    icon->setPixmap(vynIconPixmap(vynIcon(iconFor(category)), 18, colour, icon->devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(new VynLabel(category.toUpper(), colour), 1);
    if (onTap)
        head->addWidget(iconLabel(QStringLiteral("open_in_new_rounded"), 15, VynTheme::mutedText));
    layout->addLayout(head);
    addGap(layout, 12);
    layout->addWidget(new ComponentPreview(category, title, 108, colour, pictureLink));
    addGap(layout, 12);
    layout->addWidget(plainText(title, 14, 800, VynTheme::text));
    addGap(layout, 6);
    layout->addWidget(plainText(detail, 12, 500, VynTheme::secondaryText));
    addGap(layout, 10);
    auto *foot = new VynText(footer, VynTheme::font(15, 900));
    foot->setTextColor(colour);
    foot->setWordWrap(true);
    layout->addWidget(foot);
    layout->addStretch(1);

    VynPanelOptions options;
    options.accent = colour;
    options.hoverable = bool(onTap);
    options.onTap = std::move(onTap);
    auto *card = new VynPanel(content, options);
    card->setProperty("category", category);
    return card;
}

VynCardGrid *PcBuilderPage::cardGrid(const QList<QWidget *> &cards) {
    return new VynCardGrid(cards, cardColumns, cardGap, VynCardGridHeight::own);
}

// Profile cards have no tap. The footer is the part's share as a percentage, e.g. budgetShare
// 0.275 gives lround(27.5) = 28, so "28% do orçamento".
QWidget *PcBuilderPage::blueprintGrid(const PcBuildBlueprint &tier) const {
    QList<QWidget *> cards;
    for (const PcBuildPartSpec &part : tier.parts)
        cards.append(
            partCard(part.category, part.query, part.reason,
                     QString::number(std::lround(part.budgetShare * 100)) + QStringLiteral("% do orçamento"),
                     std::nullopt, {}));
    return cardGrid(cards);
}

// A priced part shows its store and reserved amount, plus the reason when the part is an
// alternative. Its tap opens the offer. An unpriced part explains whether the stores were
// unreachable and opens the first result's search link, or nothing when there are no results. Taps
// capture a QPointer and copied URLs, so a tap after the page is gone does nothing, and open still
// filters every link.
QWidget *PcBuilderPage::resultGrid(const PcBuildPlan &plan) {
    QList<QWidget *> cards;
    const QPointer<PcBuilderPage> self(this);
    for (const PcBuildPartResult &part : plan.parts) {
        if (part.offer) {
            QString detail =
                part.offer->store + QStringLiteral(" · limite reservado ") + moneyText(part.reservedAmount);
            if (part.spec.isAlternative)
                detail += QLatin1Char('\n') + part.spec.reason;
            const QString url = part.offer->url;
            cards.append(partCard(part.spec.category, part.offer->name, detail, moneyText(part.offer->price),
                                  part.offer->imageUrl, [self, url] {
                                      if (self)
                                          self->open(url);
                                  }));
        } else {
            const std::optional<QString> searchUrl =
                part.results.isEmpty() ? std::nullopt
                                       : std::optional<QString>(part.results.first().searchUrl);
            const QString why = StorePriceService::noStoreReached(part.results)
                                    ? QStringLiteral("Não foi possível alcançar as lojas. ")
                                    : QStringLiteral("Nenhuma oferta exata disponível agora. ");
            cards.append(
                partCard(part.spec.category, part.spec.query, why + part.spec.reason,
                         QStringLiteral("PESQUISAR NOVAMENTE"), std::nullopt, [self, searchUrl] {
                             if (self && searchUrl)
                                 self->open(*searchUrl);
                         }));
        }
    }
    return cardGrid(cards);
}

// True when no part has an offer, and also for an empty parts list.
bool PcBuilderPage::noPriceFound(const PcBuildPlan &plan) {
    return std::none_of(plan.parts.begin(), plan.parts.end(),
                        [](const PcBuildPartResult &part) { return bool(part.offer); });
}

QString PcBuilderPage::noPriceSentence(const PcBuildPlan &plan) {
    // std::all_of is also true on an empty parts list, which then gets the unreachable-stores
    // sentence.
    const bool noneReached = std::all_of(plan.parts.begin(), plan.parts.end(), [](const PcBuildPartResult &part) {
        return StorePriceService::noStoreReached(part.results);
    });
    return noneReached ? QStringLiteral("Nenhuma das seis lojas pôde ser alcançada, então nenhum preço foi "
                                        "encontrado. Verifique a conexão e tente novamente.")
                       : QStringLiteral("Nenhum preço foi encontrado nas seis lojas para esta configuração. Use "
                                        "PESQUISAR NOVAMENTE nas peças ou tente mais tarde.");
}

// Otherwise the module is green when the plan fits and amber when it does not, with totalSentence
// and the projected total against the budget. Both variants share the object name
// "pc-build-total".
QWidget *PcBuilderPage::totalModule(const PcBuildPlan &plan) const {
    if (noPriceFound(plan)) {
        // Nothing was priced: a total would only add up the reservations.
        const QColor warning = VynTheme::color(VynTheme::warning);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(iconLabel(QStringLiteral("search_off"), 26, warning.rgba()));
        layout->addWidget(plainText(noPriceSentence(plan), 14, 800, VynTheme::text), 1);
        auto *module = new VynBrandModule(row, warning);
        module->setObjectName(QStringLiteral("pc-build-total"));
        return module;
    }
    const bool fits = plan.fits();
    const QColor state = VynTheme::color(fits ? VynTheme::success : VynTheme::warning);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(
        iconLabel(fits ? QStringLiteral("check_circle") : QStringLiteral("info_rounded"), 26, state.rgba()));
    layout->addWidget(plainText(totalSentence(plan), 14, 800, VynTheme::text), 1);
    auto *amounts = plainText(moneyText(plan.projectedTotal()) + QStringLiteral(" / ") + moneyText(plan.budget), 16,
                              900, state.rgba());
    amounts->setWordWrap(false);
    amounts->setObjectName(QStringLiteral("pc-build-total-amounts"));
    layout->addWidget(amounts);
    auto *module = new VynBrandModule(row, state);
    module->setObjectName(QStringLiteral("pc-build-total"));
    return module;
}

} // namespace vyn
