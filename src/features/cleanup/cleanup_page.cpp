/*
 * Builds the safe-cleanup screen entirely from the cleanup controller's state. render makes a new
 * body from the report, the selection, the last run and the error, and hands it to the scroll
 * page. It runs once at construction and again on every `changed` signal. The widgets keep no
 * state of their own: taps go straight to the controller (scan, select, toggle all, clean), and
 * the next `changed` signal redraws the page. A cleanup run starts only through confirmAndClean's
 * dialog.
 */
#include "features/cleanup/cleanup_page.h"

#include "controllers/cleanup_controller.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace vyn {

namespace {

// Used only as the accent of the brand module that wraps the summary in buildSummary.
const QColor summaryAccent = QColor::fromRgba(0xFFE58D36);

// Both scanning and cleaning count as busy. While busy, the scan button, the select-all toggle,
// the rows and the clean button are disabled, and a busy bar is shown.
bool isBusy(CleanupState state) {
    return state == CleanupState::scanning || state == CleanupState::cleaning;
}

// Maps the known category ids to icon names. Any other id gets the generic folder_delete icon.
QString categoryIcon(const QString &id) {
    if (id == QLatin1String("browser"))
        return QStringLiteral("globe");
    if (id == QLatin1String("crash_reports"))
        return QStringLiteral("beetle");
    if (id == QLatin1String("roblox_cache"))
        return QStringLiteral("gamepad");
    if (id == QLatin1String("shader_cache"))
        return QStringLiteral("blur");
    return QStringLiteral("folder_delete");
}

// A panel with an icon and one line, and under it a second one when `detail` is given, its border in `color`
// at 40 % opacity.
QWidget *noticePanel(const QString &iconName, int iconSize, QRgb color, const QString &line,
                     const QString &detail = {}) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon is top-aligned so it stays beside the first line when the text wraps or a detail
    // line follows.
    row->addWidget(iconLabel(iconName, iconSize, color), 0, Qt::AlignTop);
    // Without a detail the single line takes the stretch. With one, both lines stack in a vertical
    // layout that takes the stretch instead.
    if (detail.isEmpty()) {
        row->addWidget(plainText(line, 13, 600, VynTheme::text), 1);
    } else {
        auto *lines = new QVBoxLayout;
        lines->setSpacing(4);
        lines->addWidget(plainText(line, 13, 600, VynTheme::text));
        lines->addWidget(plainText(detail, 13, 500, VynTheme::text));
        row->addLayout(lines, 1);
    }
    VynPanelOptions options;
    options.borderColor = VynTheme::withOpacity(color, 0.40);
    options.padding = QMargins(16, 14, 16, 14);
    return new VynPanel(content, options);
}

// A category row that flips its selection when tapped anywhere.
class CleanupRow : public QWidget {
public:
    // A disabled row keeps the normal cursor. Because the widget is disabled, Qt delivers it no
    // mouse events, so onTap never runs.
    CleanupRow(std::function<void()> onTap, bool enabled)
        : onTap_(std::move(onTap)) {
        setEnabled(enabled);
        if (enabled)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Fires only on a left-button release inside the row, so a press dragged out and released
        // elsewhere does nothing. An empty callback is ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// The label takes the spare width. The value is right-aligned and kept unwrapped so it stays on
// one line.
QWidget *summaryLine(const QString &label, const QString &value, QRgb valueColor) {
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainText(label, 13, 500, VynTheme::mutedText), 1);
    auto *shown = plainText(value, 13, 800, valueColor);
    shown->setWordWrap(false);
    row->addWidget(shown, 0, Qt::AlignRight);
    return line;
}

} // namespace

// Delegates to the main constructor with the process-wide controller.
CleanupPage::CleanupPage(QWidget *parent)
    : CleanupPage(CleanupController::instance(), parent) {}

CleanupPage::CleanupPage(CleanupController &controller, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , page_(new ScrollPage(22, 1180)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Later rebuilds come only from this signal. The direct render call below draws the state the
    // controller already has.
    connect(&controller_, &CleanupController::changed, this, &CleanupPage::render);
    render();
}

// Sums bytes only over categories present in the current report, so selected ids missing from the
// report add nothing. With no report the result is 0. Example: a selected at 100 bytes plus b
// unselected at 50 gives 100.
qint64 CleanupPage::selectedBytes() const {
    qint64 bytes = 0;
    if (const auto &report = controller_.report())
        for (const CleanupCategoryResult &category : report->categories)
            if (controller_.selectedIds().contains(category.id))
                bytes += category.bytes;
    return bytes;
}

// Nothing is patched in place. Each call builds a whole new body from the controller's current
// state and passes it to page_->setBody.
void CleanupPage::render() {
    const CleanupState state = controller_.state();
    const bool busy = isBusy(state);
    const auto &report = controller_.report();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // While scanning, the button shows an hourglass and muted text. Otherwise its label depends on
    // whether a report already exists.
    QPushButton *scanButton =
        state == CleanupState::scanning
            ? iconButton(QStringLiteral("ANALISANDO..."), QStringLiteral("hourglass"),
                         VynButtonKind::outlined, 18, VynTheme::color(VynTheme::mutedText))
            : iconButton(report ? QStringLiteral("ANALISAR NOVAMENTE") : QStringLiteral("ANALISAR ESPAÇO"),
                         QStringLiteral("magnifier"), VynButtonKind::outlined, 18,
                         VynTheme::color(VynTheme::text));
    scanButton->setObjectName(QStringLiteral("scan-cleanup-button"));
    // Disabled during cleaning as well, so a scan cannot be started while a run is in progress.
    scanButton->setEnabled(!busy);
    connect(scanButton, &QPushButton::clicked, this, &CleanupPage::scan);
    column->addWidget(new VynPageIntro(
        QStringLiteral("Limpeza segura"),
        report ? formatBytes(report->totalBytes()) + QStringLiteral(" encontrados.")
               : QStringLiteral("Encontre arquivos que podem sair."),
        QStringLiteral(
            "A análise considera somente caches, temporários, relatórios de falha e logs antigos em "
            "diretórios permitidos do usuário."),
        scanButton));

    if (busy) {
        addGap(column, 12);
        column->addWidget(busyBar(4));
    }
    // When the controller has no message, the panel falls back to "Falha desconhecida".
    if (state == CleanupState::error) {
        addGap(column, 12);
        column->addWidget(
            noticePanel(QStringLiteral("error_circle"), 22, VynTheme::error,
                        controller_.errorMessage().value_or(QStringLiteral("Falha desconhecida"))));
    }
    // The run panel depends only on a last execution existing, not on the current state. It
    // therefore stays visible across later scans.
    if (const auto &run = controller_.lastExecution()) {
        addGap(column, 12);
        const QString totals = formatBytes(run->freedBytes) + QStringLiteral(" liberados · ") +
                               QString::number(run->deletedFiles) + QStringLiteral(" arquivo(s) removido(s) · ") +
                               QString::number(run->skippedFiles) + QStringLiteral(" ignorado(s)");
        QWidget *panel = nullptr;
        // The warning variant is chosen when the controller reports at least one unreadable
        // folder. Its detail lists that count and run->unreadableFolders joined by "; ". Example:
        // count 2 with folders A and B gives "... 2 pasta(s): A; B".
        if (const qsizetype unreadable = controller_.unreadableFolderCount(); unreadable > 0)
            panel = noticePanel(QStringLiteral("warning_amber"), 24, VynTheme::warning, totals,
                                QStringLiteral("Limpeza incompleta: não foi possível abrir ou listar ") +
                                    QString::number(unreadable) + QStringLiteral(" pasta(s): ") +
                                    run->unreadableFolders.join(QStringLiteral("; ")));
        else
            panel = noticePanel(QStringLiteral("check_circle"), 24, VynTheme::success, totals);
        // The object name lets the panel be found by name.
        panel->setObjectName(QStringLiteral("cleanup-execution-panel"));
        column->addWidget(panel);
    }
    addGap(column, 16);
    // Both halves are built with the same busy flag, so their enabled states always agree.
    column->addWidget(new ResponsiveRow(buildList(busy), 3, buildSummary(busy), 2, 840, 16));
    column->addStretch(1);
    page_->setBody(body);
}

QWidget *CleanupPage::buildList(bool busy) {
    const auto &report = controller_.report();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QPushButton *toggle = nullptr;
    // The select-all toggle exists only when there is a report with at least one category.
    if (report && !report->categories.isEmpty()) {
        bool anyWithBytes = false;
        bool allSelected = true;
        // Zero-byte categories are skipped. They can be neither selected from a row nor block "all
        // selected". Example: a at 10 bytes selected and b at 0 bytes unselected gives "DESMARCAR
        // TUDO". If every category is 0 bytes, anyWithBytes stays false and the label is
        // "SELECIONAR TUDO".
        for (const CleanupCategoryResult &category : report->categories)
            if (category.bytes > 0) {
                anyWithBytes = true;
                allSelected = allSelected && controller_.selectedIds().contains(category.id);
            }
        toggle = iconButton(anyWithBytes && allSelected ? QStringLiteral("DESMARCAR TUDO")
                                                        : QStringLiteral("SELECIONAR TUDO"),
                            {}, VynButtonKind::text, 0, {});
        toggle->setEnabled(!busy);
        // The page only asks the controller to toggle. Which ids change is decided there, and the
        // redraw follows from `changed`.
        connect(toggle, &QPushButton::clicked, this, [this] { controller_.toggleAllCategories(); });
    }
    column->addWidget(new VynSectionTitle(QStringLiteral("Resultado local"),
                                          QStringLiteral("Arquivos encontrados"), toggle));

    // The empty hint is shown both before any scan and when a report has no categories.
    if (!report || report->categories.isEmpty()) {
        addGap(column, 38);
        column->addWidget(iconLabel(QStringLiteral("magnifier"), 38, VynTheme::mutedText), 0,
                          Qt::AlignHCenter);
        addGap(column, 10);
        auto *hint = plainText(QStringLiteral("Clique em “Analisar espaço” para começar."), 13, 500,
                               VynTheme::mutedText);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        addGap(column, 38);
    } else {
        addGap(column, 8);
        // A divider goes between rows, never before the first one.
        for (int i = 0; i < report->categories.size(); ++i) {
            if (i > 0)
                column->addWidget(dividerLine());
            column->addWidget(buildRow(i, busy));
        }
    }
    return new VynPanel(content);
}

QWidget *CleanupPage::buildRow(int index, bool busy) {
    // Precondition: a report exists and index is in range. Only buildList's loop calls this, after
    // checking both. The category is copied by value.
    const CleanupCategoryResult category = controller_.report()->categories[index];
    const bool selected = controller_.selectedIds().contains(category.id);
    // Zero-byte categories stay disabled even when idle, so they can never be selected from the
    // row or its box.
    const bool enabled = !busy && category.bytes > 0;
    const QString id = category.id;

    // `selected` is captured at build time, so a tap asks for the opposite of what was drawn. This
    // stays correct because every change rebuilds the rows.
    auto *row =
        new CleanupRow([this, id, selected] { controller_.setCategorySelected(id, !selected); }, enabled);
    // The id is exposed as a dynamic property so a row can be matched to its category from
    // outside.
    row->setProperty("categoryId", id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);

    auto *box = new QCheckBox;
    // The state is set before the toggled connection exists, so building the row never sends a
    // selection change.
    box->setChecked(selected);
    box->setEnabled(enabled);
    // A two-state box: toggled says all that its check state would.
    connect(box, &QCheckBox::toggled, this, [this, id](bool checked) { controller_.setCategorySelected(id, checked); });
    line->addWidget(box);
    // The tile uses the accent colour only for enabled rows. Disabled rows use the muted colour.
    line->addWidget(iconTile(categoryIcon(id), 38, 20, enabled ? VynTheme::accent : VynTheme::mutedText,
                             VynTheme::activeSurface));

    auto *copy = new QVBoxLayout;
    copy->setSpacing(3);
    copy->addWidget(plainText(category.title, 14, 800, VynTheme::text));
    copy->addWidget(plainText(category.description + QStringLiteral(" · ") +
                                  QString::number(category.fileCount) + QStringLiteral(" arquivo(s)"),
                              12, 500, VynTheme::mutedText));
    line->addLayout(copy, 1);

    // The size is muted for an empty category.
    auto *size = plainText(category.formattedSize(), 14, 800,
                           category.bytes != 0 ? VynTheme::text : VynTheme::mutedText);
    size->setWordWrap(false);
    line->addWidget(size, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget *CleanupPage::buildSummary(bool busy) {
    const auto &report = controller_.report();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VynLabel(QStringLiteral("Resumo da limpeza")));
    addGap(column, 10);
    // Recomputed on every render, so it follows each selection change.
    column->addWidget(plainText(formatBytes(selectedBytes()), 34, 900, VynTheme::text));
    addGap(column, 2);
    column->addWidget(new VynLabel(QStringLiteral("SELECIONADOS PARA REMOVER")));
    addGap(column, 16);

    // With no report the total is 0. The line reads selectedIds().size() of total, for example "2
    // de 5".
    const qsizetype total = report ? report->categories.size() : 0;
    column->addWidget(summaryLine(QStringLiteral("Categorias"),
                                  QString::number(controller_.selectedIds().size()) + QStringLiteral(" de ") +
                                      QString::number(total),
                                  VynTheme::text));
    addGap(column, 8);
    // These three lines are fixed text and read no controller state.
    column->addWidget(summaryLine(QStringLiteral("Arquivos recentes"), QStringLiteral("Preservados"),
                                  VynTheme::secondaryText));
    addGap(column, 8);
    column->addWidget(
        summaryLine(QStringLiteral("Arquivos em uso"), QStringLiteral("Ignorados"), VynTheme::text));
    addGap(column, 8);
    column->addWidget(
        summaryLine(QStringLiteral("Confirmação"), QStringLiteral("Obrigatória"), VynTheme::text));
    addGap(column, 18);

    QPushButton *clean = busy ? iconButton(QStringLiteral("PROCESSANDO..."), QStringLiteral("hourglass"),
                                           VynButtonKind::filled, 18, VynTheme::color(VynTheme::mutedText))
                              : iconButton(QStringLiteral("LIMPAR SELECIONADOS"), QStringLiteral("broom"),
                                           VynButtonKind::filled, 18, VynTheme::color(VynTheme::background));
    // Enabled only when idle and something is selected. confirmAndClean repeats the selection
    // check, together with a check for a missing report.
    clean->setEnabled(!busy && !controller_.selectedIds().isEmpty());
    connect(clean, &QPushButton::clicked, this, &CleanupPage::confirmAndClean);
    column->addWidget(clean);
    addGap(column, 12);
    auto *footnote = plainText(QStringLiteral("Downloads, documentos e fotos não fazem parte da limpeza."),
                               12, 500, VynTheme::mutedText);
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);
    return new VynBrandModule(content, summaryAccent);
}

void CleanupPage::scan() {
    // Only forwards to the controller. The busy look appears when the controller signals its new
    // state.
    controller_.scan();
}

void CleanupPage::confirmAndClean() {
    // With no report or an empty selection, no dialog opens.
    if (!controller_.report() || controller_.selectedIds().isEmpty())
        return;
    // Computed once when the dialog opens. The amount in the text does not follow selection
    // changes made while it is open.
    const qint64 bytes = selectedBytes();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    column->addWidget(plainText(QStringLiteral("Confirmar limpeza"), 20, 800, VynTheme::text));
    addGap(column, 12);
    column->addWidget(
        plainText(QStringLiteral("O VYN Core tentará remover ") + formatBytes(bytes) +
                      QStringLiteral(" de arquivos antigos nas categorias selecionadas. Arquivos em uso "
                                     "serão ignorados. Esta ação não pode ser desfeita."),
                  14, 500, VynTheme::secondaryText));
    addGap(column, 20);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *cancel = iconButton(QStringLiteral("CANCELAR"), {}, VynButtonKind::text, 0, {});
    QPushButton *confirm = iconButton(QStringLiteral("CONFIRMAR LIMPEZA"), {}, VynButtonKind::filled, 0, {});
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);

    // Cleaning needs result 1, which the confirm button sets. Cancel sets 0.
    auto *dialog = new VynDialog(content, VynDialog::Kind::closesOnOutsideClick, this);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    // The QPointer makes the finished handler do nothing if the page is gone by the time the
    // dialog closes.
    const QPointer<CleanupPage> self(this);
    connect(dialog, &VynDialog::finished, this, [self](int result) {
        if (!self || result != 1)
            return;
        // Passes the selection as it stands when the dialog finishes, not as it was when it
        // opened.
        self->controller_.clean(self->controller_.selectedIds());
    });
    // open() does not block. The outcome arrives only through the finished handler above.
    dialog->open();
}

} // namespace vyn
