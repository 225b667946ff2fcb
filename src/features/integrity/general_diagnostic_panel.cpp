/*
 * Builds the general diagnostic panel: a header with the run button and progress, a result card
 * for each finished step, and an identity panel for exporting the report as a PDF under a business
 * name. run() first checks administrator rights. It then asks the user to act, relaunches the
 * program elevated and exits, or runs the sequence, whose callbacks feed progress and step results
 * back into the panel. exportPdf() saves the name, then writes and opens the PDF through the
 * report service. Both are coroutines guarded by the running_ and exporting_ flags and by a
 * QPointer checked after each await, and render() rebuilds the result area from the panel state
 * after every change.
 */
#include "features/integrity/general_diagnostic_panel.h"

#include "controllers/failure_text.h"
#include "controllers/system_integrity_controller.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_kit.h"
#include "widgets/vyn_notification.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace vyn {

namespace {

constexpr QRgb generalOrange = 0xFFE58D36;
constexpr QRgb identityBlue = 0xFF75A7D8;

GeneralDiagnosticProgress at(const char *stage, const char *stepId) {
    return {0, QString::fromUtf8(stage), QString::fromUtf8(stepId), false};
}

// The three fixed progress values differ only in stage text and step id; the first two belong to
// the administrator step.
GeneralDiagnosticProgress checkingProgress() {
    return at("Verificando permissão administrativa", "administrator");
}
GeneralDiagnosticProgress waitingProgress() {
    return at("Aguardando autorização do Windows", "administrator");
}
GeneralDiagnosticProgress preparingProgress() {
    return at("Permissão confirmada · preparando análise geral", "prepare");
}

QString nameMissingText() {
    return QStringLiteral("Informe o nome da assistência antes de gerar o laudo em PDF.");
}

// Prefixes the typed failure text of the caught exception.
QString pdfFailure(const std::exception_ptr &failure) {
    return QStringLiteral("Não foi possível gerar o PDF: ") + failureText(failure, FailureTextForm::typed);
}

// The elevated copy opens on the general view and starts the run by itself.
QStringList relaunchArguments() {
    return {SystemIntegrityService::generalDiagnosticFlag()};
}

// The notice is built around the same flag that the elevated copy is started with.
QString stillWithoutRights() {
    return administratorNotice(SystemIntegrityService::generalDiagnosticFlag());
}

// Each status falls in at most one group: critical and failed count as critical, attention and
// unavailable count as warnings, and healthy is in neither.
bool isCritical(GeneralDiagnosticStatus status) {
    return status == GeneralDiagnosticStatus::critical || status == GeneralDiagnosticStatus::failed;
}
bool isWarning(GeneralDiagnosticStatus status) {
    return status == GeneralDiagnosticStatus::attention || status == GeneralDiagnosticStatus::unavailable;
}

struct Counts {
    int criticals = 0;
    int warnings = 0;
};
// Steps that are healthy, attention, failed and unavailable give one critical and two warnings.
Counts countsOf(const QList<GeneralDiagnosticStepResult> &steps) {
    Counts counts;
    for (const GeneralDiagnosticStepResult &step : steps) {
        counts.criticals += isCritical(step.status) ? 1 : 0;
        counts.warnings += isWarning(step.status) ? 1 : 0;
    }
    return counts;
}

// Capitalises words as they are typed, the way a keyboard set to capitalise words does: a letter typed at the
// start of a word becomes a capital, anything already in the field (a name the program filled in, letters
// the user kept in lower case) stays as it is.
class WordCapitals : public QObject {
public:
    // Parented to the field, so it lives and dies with it. current_ starts from the field's text
    // so the first edit has a base to compare with.
    explicit WordCapitals(QLineEdit *field)
        : QObject(field)
        , current_(field->text()) {
        // textChanged fires for every change, including text set by the program, so this pair
        // always holds the last two texts.
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
            before_ = std::exchange(current_, text);
        });
        // textEdited fires only for user edits, so names put in through setText are never
        // capitalised.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            // The text before this edit, whichever of the two signals came first.
            const QString capitalised = withTypedWordsCapitalised(current_ == text ? before_ : current_, text);
            // Text that needs no change is left alone, which avoids a needless setText that would
            // move the cursor.
            if (capitalised == text)
                return;
            const int cursor = field->cursorPosition();
            // setText emits textChanged but not textEdited, so this does not run the handler
            // again. The cursor is put back because setText moves it to the end, and upper-casing
            // single characters keeps the length, so the old position stays valid.
            field->setText(capitalised);
            field->setCursorPosition(cursor);
        });
    }

private:
    static QString withTypedWordsCapitalised(const QString &before, QString after) {
        // What the edit put in: the text between what it kept at the start and at the end.
        qsizetype start = 0;
        // With before "ana" and after "ana s", the common start is 3 and the common end adds
        // nothing. Only " s" is checked, and the result is "ana S", with the kept "ana" still in
        // lower case.
        while (start < after.size() && start < before.size() && after[start] == before[start])
            ++start;
        qsizetype end = after.size();
        // The shared end may not overlap the shared start. With before "ab" and after "aXb", start
        // is 1, the shared "b" moves end to 2, and only "X" is looked at.
        for (qsizetype kept = before.size(); end > start && kept > start && after[end - 1] == before[kept - 1];
             --kept)
            --end;
        for (qsizetype i = start; i < end; ++i)
            if (after[i].isLower() && (i == 0 || after[i - 1].isSpace()))
                after[i] = after[i].toUpper();
        return after;
    }

    QString before_;
    QString current_;
};

QPushButton *filledButton(const QString &key, const QString &text, const QString &icon) {
    QPushButton *button = iconButton(text, icon, VynButtonKind::filled, 18, VynTheme::color(VynTheme::background));
    button->setObjectName(key);
    return button;
}

// A message of the panel: the icon in `color` beside the bold title over the text, bordered at 42 %.
QWidget *generalMessage(const QString &key, const QString &iconName, QRgb color, const QString &title,
                        const QString &text) {
    QWidget *panel = messagePanel(iconName, color, title, text, {24, 14.5, 0.42});
    panel->setObjectName(key);
    // The title and colour are stored as dynamic properties, so they can be read back from the
    // widget by name.
    panel->setProperty("title", title);
    panel->setProperty("color", QVariant::fromValue(color));
    return panel;
}

struct StatusLook {
    QRgb color;
    QString icon;
    QString badge;
};
StatusLook lookOf(GeneralDiagnosticStatus status) {
    switch (status) {
    case GeneralDiagnosticStatus::healthy:
        return {VynTheme::success, QStringLiteral("check_circle"), QStringLiteral("APROVADO")};
    case GeneralDiagnosticStatus::attention:
        return {VynTheme::warning, QStringLiteral("warning_amber"), QStringLiteral("ATENÇÃO")};
    case GeneralDiagnosticStatus::critical:
        return {VynTheme::error, QStringLiteral("error_circle"), QStringLiteral("CRÍTICO")};
    case GeneralDiagnosticStatus::unavailable:
        return {VynTheme::mutedText, QStringLiteral("block_sign"), QStringLiteral("INDISPONÍVEL")};
    case GeneralDiagnosticStatus::failed:
        return {VynTheme::error, QStringLiteral("cancel"), QStringLiteral("FALHOU")};
    }
    // Reached only for a value outside the five listed statuses; it looks the same as unavailable.
    return {VynTheme::mutedText, QStringLiteral("block_sign"), QStringLiteral("INDISPONÍVEL")};
}

} // namespace

// One step: icon, bold title and badge; the summary; the metric chips; the collapsed technical details.
QWidget *GeneralDiagnosticPanel::stepCard(const GeneralDiagnosticStepResult &step) {
    const StatusLook look = lookOf(step.status);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconLabel(look.icon, 22, look.color), 0, Qt::AlignTop);
    head->addWidget(plainText(step.title, 15, 800, VynTheme::text), 1);
    head->addWidget(new VynStatusBadge(look.badge, VynTheme::color(look.color)), 0, Qt::AlignTop);
    column->addLayout(head);
    addGap(column, 8);
    column->addWidget(plainText(step.summary, 13, 500, VynTheme::secondaryText));

    // Each metric pair becomes one chip reading "name: value". Without metrics there is no chip
    // row and no gap.
    if (!step.metrics.isEmpty()) {
        addGap(column, 10);
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("general-step-metrics"));
        auto *flow = new FlowLayout(8, 8, chips);
        for (const auto &metric : step.metrics)
            flow->addWidget(new VynStatusBadge(metric.first + QStringLiteral(": ") + metric.second,
                                               VynTheme::color(VynTheme::mutedText)));
        column->addWidget(chips);
    }

    // Details made only of whitespace get no toggle.
    if (!step.details.trimmed().isEmpty()) {
        addGap(column, 10);
        auto *toggle = new QPushButton(QStringLiteral("DETALHES TÉCNICOS"));
        VynTheme::setButtonKind(toggle, VynButtonKind::text);
        toggle->setObjectName(QStringLiteral("general-step-details-toggle"));
        toggle->setCursor(Qt::PointingHandCursor);
        auto *chevron = new TurningChevron(16);
        auto *toggleRow = new QHBoxLayout;
        toggleRow->setSpacing(4);
        toggleRow->addWidget(toggle);
        toggleRow->addWidget(chevron);
        toggleRow->addStretch(1);
        column->addLayout(toggleRow);
        VynText *details = plainText(step.details, 12, 400, VynTheme::secondaryText);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        details->setFont(mono);
        details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->setObjectName(QStringLiteral("general-step-details"));
        // The details start hidden; the toggle flips their visibility and turns the chevron to
        // match.
        details->setVisible(false);
        addGap(column, 6);
        column->addWidget(details);
        // The connection's context is the details label, so the connection ends when that card is
        // deleted.
        QObject::connect(toggle, &QPushButton::clicked, details, [details, chevron] {
            details->setVisible(!details->isVisible());
            chevron->setTurn(details->isVisible() ? 1 : 0);
        });
    }

    VynPanelOptions options;
    options.borderColor = VynTheme::withOpacity(look.color, 0.38);
    auto *card = new VynPanel(content, options);
    card->setObjectName(QStringLiteral("general-step-card"));
    card->setProperty("stepTitle", step.title);
    return card;
}

QString GeneralDiagnosticPanel::summaryTitle(const QList<GeneralDiagnosticStepResult> &steps, bool finished) {
    // Before the end only the number of steps is shown, so 3 steps give "3 etapa(s) concluída(s)".
    if (!finished)
        return QStringLiteral("%1 etapa(s) concluída(s)").arg(steps.size());
    const Counts counts = countsOf(steps);
    // Critical results decide the title before warnings, so 1 failed and 2 attention steps give
    // the failures title.
    if (counts.criticals > 0)
        return QStringLiteral("Teste geral concluído com falhas");
    if (counts.warnings > 0)
        return QStringLiteral("Teste geral concluído com observações");
    return QStringLiteral("Teste geral aprovado");
}

QString GeneralDiagnosticPanel::summaryText(const QList<GeneralDiagnosticStepResult> &steps, bool finished) {
    if (!finished)
        return QStringLiteral("A próxima operação só começa depois que a atual termina.");
    const Counts counts = countsOf(steps);
    // With 7 steps, 1 critical and 2 warnings this reads "7 etapas registradas · 1
    // crítica(s)/falha(s) · 2 aviso(s) ou indisponível(is).".
    return QStringLiteral("%1 etapas registradas · %2 crítica(s)/falha(s) · %3 aviso(s) ou indisponível(is).")
        .arg(steps.size())
        .arg(counts.criticals)
        .arg(counts.warnings);
}

GeneralDiagnosticPanel::GeneralDiagnosticPanel(GeneralDiagnosticPanelOptions options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options)) {
    setObjectName(QStringLiteral("general-diagnostic-panel"));
    // Without a hook, the default ends the application's event loop with the given exit code.
    if (!options_.exitProgram)
        options_.exitProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };

    // The module: header texts and the run button, then the progress while running.
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    textColumn->addWidget(new VynLabel(QStringLiteral("ANALISADOR GERAL · EXECUÇÃO SEQUENCIAL"),
                                       VynTheme::color(generalOrange)));
    // Starts empty. render() at the end of the constructor sets this title and the run button's
    // text and icon.
    title_ = plainText({}, 20, 800, VynTheme::text);
    title_->setObjectName(QStringLiteral("general-diagnostic-title"));
    textColumn->addWidget(title_);
    textColumn->addWidget(plainText(
        QStringLiteral("Inventário, Windows, drivers, discos, RAM e proteção são verificados em ordem. O teste de "
                       "internet fica por último e nenhuma falha interrompe o restante da sequência."),
        13, 500, VynTheme::secondaryText));
    runButton_ = filledButton(QStringLiteral("run-general-diagnostic"), {}, QStringLiteral("checklist"));
    connect(runButton_, &QPushButton::clicked, this, [this] { run(); });
    auto *header = new ResponsiveRow(texts, 1, runButton_, 0, 720, 16);

    progressBlock_ = new VynProgressBlock(
        QStringLiteral("general-diagnostic-progress"),
        VynProgressLook{6, VynTheme::secondaryText, VynEstimateMark::afterPercent});
    progressBlock_->setContentsMargins(0, 16, 0, 0);

    auto *moduleBody = new QWidget;
    auto *moduleColumn = new QVBoxLayout(moduleBody);
    moduleColumn->setContentsMargins(0, 0, 0, 0);
    moduleColumn->setSpacing(0);
    moduleColumn->addWidget(header);
    moduleColumn->addWidget(progressBlock_);

    // The identity panel: the business name beside the export button.
    businessName_ = new QLineEdit;
    businessName_->setObjectName(QStringLiteral("technical-business-name"));
    businessName_->setPlaceholderText(QStringLiteral("Ex.: VYN Informática"));
    // Names are limited to 60 characters at input.
    businessName_->setMaxLength(60);
    // The helper is parented to the field, so it needs no owner here.
    new WordCapitals(businessName_);
    businessName_->addAction(QIcon(vynIconPixmap(vynIcon(QStringLiteral("store")), 18,
                                                 VynTheme::color(VynTheme::mutedText), devicePixelRatioF())),
                             QLineEdit::LeadingPosition);
    businessName_->setAccessibleName(QStringLiteral("Nome da assistência / marca"));
    auto *field = new QWidget;
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    fieldColumn->addWidget(plainText(QStringLiteral("Nome da assistência / marca"), 12, 600, VynTheme::secondaryText));
    fieldColumn->addWidget(businessName_);
    exportButton_ = filledButton(QStringLiteral("export-general-diagnostic-pdf"), {}, QStringLiteral("pdf_document"));
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportPdf(); });
    auto *identityBody = new QWidget;
    auto *identityColumn = new QVBoxLayout(identityBody);
    identityColumn->setContentsMargins(0, 0, 0, 0);
    identityColumn->setSpacing(10);
    identityColumn->addWidget(
        new VynSectionTitle(QStringLiteral("Identidade no laudo"), QStringLiteral("PDF personalizado para sua assistência")));
    identityColumn->addWidget(plainText(
        QStringLiteral("Digite o nome comercial que deve aparecer como marca no topo do documento. Ele ficará salvo "
                       "neste computador para os próximos atendimentos."),
        13, 500, VynTheme::secondaryText));
    identityColumn->addWidget(new ResponsiveRow(field, 1, exportButton_, 0, 680, 12));
    VynPanelOptions identityOptions;
    identityOptions.borderColor = VynTheme::withOpacity(identityBlue, 0.42);
    identity_ = new VynPanel(identityBody, identityOptions);
    identity_->setObjectName(QStringLiteral("general-diagnostic-identity"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new VynBrandModule(moduleBody, VynTheme::color(generalOrange)));
    results_ = new QVBoxLayout;
    results_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(results_);
    layout->addWidget(identity_);

    // render() comes first so the panel shows its idle texts at once. loadIdentity() then runs
    // until its first await and fills the name later.
    render();
    loadIdentity();
}

GeneralDiagnosticPanel::~GeneralDiagnosticPanel() = default;

void GeneralDiagnosticPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show counts, so hiding and showing the panel again does not start a second
    // run.
    if (firstFrameDone_)
        return;
    firstFrameDone_ = true;
    if (options_.autoStart)
        QTimer::singleShot(0, this, [this] { run(true); });
}

QCoro::Task<void> GeneralDiagnosticPanel::loadIdentity() {
    QPointer<GeneralDiagnosticPanel> self(this);
    // The service is copied into a shared pointer that the coroutine holds, so it stays alive
    // across the await even if the panel goes.
    const auto service = std::make_shared<TechnicalReportService>(options_.reportService);
    const QString name = co_await service->loadBusinessName();
    // A saved name is filled in only while the field is still blank, so text the user typed
    // meanwhile is kept.
    if (self && businessName_->text().trimmed().isEmpty())
        businessName_->setText(name);
}

QCoro::Task<void> GeneralDiagnosticPanel::run(bool startedByFlag) {
    // A call during an active run returns at once; running_ is set before the first await, so a
    // second click can't slip in.
    if (running_)
        co_return;
    QPointer<GeneralDiagnosticPanel> self(this);
    // The run keeps its own copies of the services; the diagnosis itself is tied to the panel and ends, its
    // scripts killed, when the panel goes.
    const auto service = std::make_shared<GeneralDiagnosticService>(options_.service);
    const auto integrity = std::make_shared<SystemIntegrityService>(service->parts().integrityService);
    // The exit hook is copied so the relaunch branch does not read it through the panel.
    const std::function<void(int)> exitProgram = options_.exitProgram;
    running_ = true;
    error_.reset();
    progress_ = checkingProgress();
    render();
    Q_EMIT runningChanged(true);
    try {
        const bool elevated = co_await integrity->isAdministrator();
        // Three outcomes follow: the user must act and an error notice shows, the program
        // relaunches elevated, or the diagnosis runs here.
        const ElevationStep step = elevationStep(elevated, startedByFlag);
        if (step == ElevationStep::waitForUser) {
            if (self)
                self->error_ = stillWithoutRights();
        } else if (step == ElevationStep::relaunch) {
            if (self) {
                progress_ = waitingProgress();
                renderProgress();
            }
            const QStringList arguments = relaunchArguments();
            // The elevated copy gets the general diagnostic flag. Once this call returns, this
            // copy exits with code 0 if the panel still exists.
            co_await integrity->relaunchAsAdministrator(arguments);
            // The hook belongs to the screens' owner, gone with the panel.
            if (self)
                exitProgram(0);
        } else {
            if (self) {
                // The old report and steps are cleared only when a real run begins, so a refused
                // or relaunching attempt leaves earlier results on screen.
                report_.reset();
                steps_.clear();
                progress_ = preparingProgress();
                render();
            }
            // Progress callbacks redraw only the progress block. Step callbacks append and rebuild
            // the results, so cards appear as each step finishes.
            const GeneralDiagnosticService::ProgressCallback onProgress = progressSink();
            const GeneralDiagnosticService::StepCallback onStep = stepSink();
            // The panel is passed as the cancel object, so the service can tie the run's end to
            // the panel's destruction.
            const QPointer<const QObject> cancelWith(this);
            GeneralDiagnosticReport report = co_await service->run(onProgress, onStep, cancelWith);
            if (self)
                self->report_ = std::move(report);
        }
    } catch (...) {
        // Any exception, whether from the rights check, the relaunch or the run, becomes the
        // panel's error text.
        if (self)
            self->error_ = failureText(std::current_exception(), FailureTextForm::typed);
    }
    // running_ is cleared after every branch, including the error one, so the run button is
    // enabled again.
    if (self) {
        self->running_ = false;
        self->render();
        Q_EMIT self->runningChanged(false);
    }
}

QCoro::Task<void> GeneralDiagnosticPanel::exportPdf() {
    // Export needs a finished report and no export already in progress.
    if (!report_ || exporting_)
        co_return;
    const QString name = TechnicalReportService::normalizeBusinessName(businessName_->text());
    // A name that normalises to empty shows the missing-name message and writes nothing.
    if (name.isEmpty()) {
        setError(nameMissingText());
        co_return;
    }
    QPointer<GeneralDiagnosticPanel> self(this);
    const auto service = std::make_shared<TechnicalReportService>(options_.reportService);
    // The report is copied before the first await, so a new run started meanwhile does not change
    // what is exported.
    const GeneralDiagnosticReport report = *report_;
    exporting_ = true;
    error_.reset();
    render();
    QString file;
    try {
        // The name is saved before the export, so it is kept for later use even if writing the PDF
        // fails.
        co_await service->saveBusinessName(name);
        file = co_await service->exportReport(name, report);
        co_await service->open(file);
        if (self)
            self->notifySaved(file);
    } catch (...) {
        // Only the opening failed: the report was written, and the user is told where it is.
        if (self && !file.isEmpty())
            self->notifySaved(file, false);
        else if (self)
            self->error_ = pdfFailure(std::current_exception());
    }
    if (self) {
        self->exporting_ = false;
        self->render();
    }
}

GeneralDiagnosticService::ProgressCallback GeneralDiagnosticPanel::progressSink() {
    // The callback holds only a guarded pointer, so progress that arrives after the panel is gone
    // is dropped.
    return [self = QPointer<GeneralDiagnosticPanel>(this)](const GeneralDiagnosticProgress &value) {
        if (!self)
            return;
        self->progress_ = value;
        // Only the progress block is updated, not the result cards, which keeps frequent progress
        // updates cheap.
        self->renderProgress();
    };
}

GeneralDiagnosticService::StepCallback GeneralDiagnosticPanel::stepSink() {
    return [self = QPointer<GeneralDiagnosticPanel>(this)](const GeneralDiagnosticStepResult &step) {
        if (!self)
            return;
        self->steps_.append(step);
        // A full render rebuilds the summary and every card, including the new step.
        self->render();
    };
}

void GeneralDiagnosticPanel::setError(const QString &text) {
    error_ = text;
    render();
}

void GeneralDiagnosticPanel::notifySaved(const QString &file, bool opened) {
    VynNotificationHost::of(this)->showMessage(QStringLiteral("Laudo salvo em ") + file +
                                               (opened ? QString() : QStringLiteral(". Não foi possível abri-lo.")));
}

void GeneralDiagnosticPanel::renderProgress() {
    // The progress block is shown only while a run is active, whatever progress_ holds.
    progressBlock_->setVisible(running_);
    progressBlock_->setProgress(progress_.percent, progress_.stage, progress_.estimated);
}

void GeneralDiagnosticPanel::render() {
    // The texts follow one precedence: running first, then no report, then a finished report.
    title_->setText(running_   ? QStringLiteral("Testando cada área, uma de cada vez.")
                    : !report_ ? QStringLiteral("Faça um diagnóstico completo para entregar ao cliente.")
                               : QStringLiteral("Diagnóstico geral concluído."));
    runButton_->setText(running_   ? QStringLiteral("EXECUTANDO…")
                        : !report_ ? QStringLiteral("INICIAR TESTE GERAL")
                                   : QStringLiteral("TESTAR NOVAMENTE"));
    const QColor onFilled = VynTheme::color(VynTheme::background);
    runButton_->setIcon(QIcon(vynIconPixmap(vynIcon(running_ ? QStringLiteral("hourglass") : QStringLiteral("checklist")),
                                            18, onFilled, devicePixelRatioF())));
    runButton_->setEnabled(!running_);
    exportButton_->setText(exporting_ ? QStringLiteral("GERANDO…") : QStringLiteral("GERAR LAUDO PDF"));
    exportButton_->setIcon(QIcon(vynIconPixmap(
        vynIcon(exporting_ ? QStringLiteral("hourglass") : QStringLiteral("pdf_document")), 18, onFilled,
        devicePixelRatioF())));
    exportButton_->setEnabled(!exporting_);
    renderProgress();

    // The previous results widget is taken out of the layout and hidden at once, then deleted when
    // control returns to the event loop.
    if (resultsBody_) {
        results_->removeWidget(resultsBody_);
        resultsBody_->hide();
        resultsBody_->deleteLater();
    }
    resultsBody_ = new QWidget;
    auto *column = new QVBoxLayout(resultsBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The error message comes before the summary and the cards.
    if (error_)
        column->addWidget(generalMessage(QStringLiteral("general-diagnostic-error"), QStringLiteral("error_circle"),
                                         VynTheme::error, QStringLiteral("Atenção"), *error_));
    if (!steps_.isEmpty()) {
        // A run counts as finished only once a report exists. A failed run keeps its steps without
        // a report and shows the unfinished summary.
        const bool finished = report_.has_value();
        const Counts counts = countsOf(steps_);
        // The colour takes warnings into account but the finished icon does not: with warnings and
        // no criticals, the icon is the check in the warning colour.
        const QRgb color = counts.criticals > 0 ? VynTheme::error
                           : counts.warnings > 0 ? VynTheme::warning
                                                 : VynTheme::success;
        const QString icon = !finished              ? QStringLiteral("pending_actions")
                             : counts.criticals == 0 ? QStringLiteral("check_circle")
                                                     : QStringLiteral("report_problem");
        column->addWidget(generalMessage(QStringLiteral("general-diagnostic-summary"), icon, color,
                                         summaryTitle(steps_, finished), summaryText(steps_, finished)));
        for (const GeneralDiagnosticStepResult &step : steps_)
            column->addWidget(stepCard(step));
    }
    results_->addWidget(resultsBody_);
    // With no error and no steps, the empty results area is hidden so it adds no spacing.
    resultsBody_->setVisible(column->count() > 0);
    // The identity panel with the export button appears only once a report exists.
    identity_->setVisible(report_.has_value());
}

} // namespace vyn
