/*
 * Builds the shell's update widgets: the top-bar control that mirrors the update service's state,
 * the content of the dialog that offers a release, and the content of the dialog that follows its
 * download, check and installer launch. The control and the progress content each hold a reference
 * to the service, connect to its changed signal and redraw from its current state. The control
 * does this by deleting and recreating its one child, and the progress content by updating fixed
 * children in place. Clicks leave through callbacks or signals, so the owner decides what install,
 * later, retry and close do.
 */
#include "features/shell/shell_update_prompts.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vyn {

namespace {

// Short form of the theme colour lookup that the widgets below use.
QColor role(QRgb argb) {
    return VynTheme::color(argb);
}

// The orange of the update icon in the dialog title rows and of the control's progress badge.
constexpr QRgb updateOrange = 0xFFE58D36;

// The small circular progress indicator of a running check: 17 × 17 px, stroke 2.
class UpdateSpinner : public QWidget {
public:
    explicit UpdateSpinner(QWidget *parent = nullptr)
        : QWidget(parent)
        , timer_(new QTimer(this)) {
        setObjectName(QStringLiteral("app-update-checking"));
        // 41 px wide: the 17-px square of the circle plus 12 px on each side, so the spinner takes
        // more room in the row than the circle alone.
        setFixedSize(17 + 24, 17);
        // At 16 ms per tick and 8 degrees per tick, one full turn takes 45 ticks, 720 ms.
        timer_->setInterval(16);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 8) % 360;
            update();
        });
        timer_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 15-px circle inset 1 px inside the 17-px square, so the 2-px stroke is not clipped at
        // the edge.
        const QRectF circle(12 + 1, 1, 15, 15);
        painter.setPen(QPen(role(VynTheme::accent), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree and run counter-clockwise, so the negated start
        // angle moves the 270-degree arc clockwise as angle_ grows, leaving a 90-degree gap.
        painter.drawArc(circle, -angle_ * 16, 270 * 16);
    }

private:
    QTimer *timer_;
    int angle_ = 0;
};

// Builds a flat text-kind button; a named icon is tinted in the light accent and sized iconSize
// square.
QPushButton *textButton(const QString &label, const QString &icon = {}, int iconSize = 16) {
    auto *button = new QPushButton(label);
    VynTheme::setButtonKind(button, VynButtonKind::text);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(vynIconPixmap(vynIcon(icon), iconSize, role(VynTheme::lightAccent), 2.0)));
        button->setIconSize(QSize(iconSize, iconSize));
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *filledButton(const QString &label, const QString &icon) {
    auto *button = new QPushButton(label);
    VynTheme::setButtonKind(button, VynButtonKind::filled);
    // The icon takes the background colour so it stands out on the filled button.
    button->setIcon(QIcon(vynIconPixmap(vynIcon(icon), 16, role(VynTheme::background), 2.0)));
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The dialog's title row: the update icon in orange, 10 px, the title text.
QWidget *titleRow(VynText **title) {
    // Returns an unparented row for the caller's layout and hands back the title text through the
    // pointer, so the caller sets the title afterwards.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(
        vynIconPixmap(vynIcon(QStringLiteral("system_update_rounded")), 22, role(updateOrange), 2.0));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    *title = new VynText({}, VynTheme::font(18, 800));
    (*title)->setTextColor(role(VynTheme::text));
    layout->addWidget(*title, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

QString updateSizeText(qint64 bytes) {
    // Zero and negative sizes give the not-informed text.
    if (bytes < 1)
        return QStringLiteral("TAMANHO NÃO INFORMADO");
    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    // The decimal count is chosen before rounding: 10,485,759 bytes is 9.99999 MB, which is below
    // 10, so it shows as "10.0 MB", while 10,485,760 bytes shows as "10 MB".
    return QString::number(megabytes, 'f', megabytes < 10 ? 1 : 0) + QStringLiteral(" MB");
}

// Update control.

ShellUpdateControl::ShellUpdateControl(AppUpdateService &service, std::function<void()> onUpdateAction,
                                       QWidget *parent)
    : QWidget(parent)
    , service_(service)
    , onUpdateAction_(std::move(onUpdateAction)) {
    // Zero margins and spacing, so the one shown widget fills the control.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&service_, &AppUpdateService::changed, this, &ShellUpdateControl::rebuild);
    // First build from the current state; after this, every changed signal rebuilds.
    rebuild();
}

void ShellUpdateControl::rebuild() {
    // Deleting the old widget also takes it out of the layout, so the layout holds only the newest
    // one.
    delete shown_;
    shown_ = nullptr;
    // Every clickable form runs the same action callback, which is skipped when empty.
    const auto press = [this] {
        if (onUpdateAction_)
            onUpdateAction_();
    };
    // The progress badges sit in a box with 8-px side margins; shown_ is the box, while the object
    // name goes on the inner badge.
    const auto badge = [](const QString &text) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(8, 0, 8, 0);
        auto *shown =
            new VynStatusBadge(text, role(updateOrange), vynIcon(QStringLiteral("downloading_rounded")));
        shown->setObjectName(QStringLiteral("app-update-progress"));
        row->addWidget(shown);
        return box;
    };
    switch (service_.state()) {
    case AppUpdateState::checking:
        shown_ = new UpdateSpinner;
        break;
    case AppUpdateState::available: {
        // With no update info the version is empty and the label reads just "ATUALIZAR ".
        const QString version = service_.availableUpdate() ? service_.availableUpdate()->version : QString();
        QPushButton *button =
            textButton(QStringLiteral("ATUALIZAR ") + version, QStringLiteral("system_update_rounded"), 17);
        button->setObjectName(QStringLiteral("app-update-available"));
        connect(button, &QPushButton::clicked, this, press);
        shown_ = button;
        break;
    }
    case AppUpdateState::downloading: {
        // A missing progress value counts as 0; 0.437 becomes lround(43.7) = 44, shown as
        // "BAIXANDO 44%".
        const double progress = service_.downloadProgress().value_or(0.0);
        shown_ = badge(QStringLiteral("BAIXANDO ") + QString::number(std::lround(progress * 100)) +
                       QStringLiteral("%"));
        break;
    }
    case AppUpdateState::verifying:
        shown_ = badge(QStringLiteral("VERIFICANDO"));
        break;
    case AppUpdateState::launchingInstaller:
        shown_ = badge(QStringLiteral("ABRINDO INSTALADOR"));
        break;
    case AppUpdateState::error:
    case AppUpdateState::idle:
    case AppUpdateState::upToDate: {
        // The three resting states share one check button; after an error only its icon, colour
        // and tool tip change.
        const bool failed = service_.state() == AppUpdateState::error;
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("check-app-updates"));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        const QString icon =
            failed ? QStringLiteral("sync_problem_rounded") : QStringLiteral("system_update_rounded");
        button->setIcon(QIcon(
            vynIconPixmap(vynIcon(icon), 20, role(failed ? VynTheme::warning : VynTheme::mutedText), 2.0)));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(failed ? QStringLiteral("Falha na atualização. Tentar novamente")
                                  : QStringLiteral("Verificar atualizações"));
        connect(button, &QToolButton::clicked, this, press);
        shown_ = button;
        break;
    }
    }
    // Adding the new widget to the control's layout reparents it to the control.
    layout()->addWidget(shown_);
}

// Update-available dialog.

UpdateAvailableContent::UpdateAvailableContent(const QString &currentVersion, const AppUpdateInfo &info,
                                               std::function<void()> onOpenSite, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("app-update-dialog"));
    // Caps the dialog at 560 × 430; the notes scroll area below takes the spare height.
    setMaximumSize(560, 430);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    VynText *title = nullptr;
    column->addWidget(titleRow(&title));
    // titleRow fills the title pointer, so the text can only be set after that call.
    title->setText(QStringLiteral("Atualização disponível"));
    column->addSpacing(16);

    auto *badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(8);
    // Three badges in order: installed version, new version and download size; badges() returns
    // them in that order.
    badges_ = {new VynStatusBadge(QStringLiteral("INSTALADA ") + currentVersion, role(VynTheme::mutedText)),
               new VynStatusBadge(QStringLiteral("NOVA ") + info.version, role(VynTheme::success),
                                  vynIcon(QStringLiteral("new_releases_outlined"))),
               new VynStatusBadge(updateSizeText(info.size), role(VynTheme::secondaryText),
                                  vynIcon(QStringLiteral("download_rounded")))};
    for (VynStatusBadge *badge : std::as_const(badges_))
        badgeRow->addWidget(badge);
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);
    column->addSpacing(16);
    column->addWidget(new VynLabel(QStringLiteral("NOVIDADES")));
    column->addSpacing(8);

    // The release notes are outside text: plain, selectable, never rendered as markup.
    auto *notes = new VynText(info.notes, VynTheme::font(11, 400));
    notes->setObjectName(QStringLiteral("app-update-notes"));
    notes->setTextColor(role(VynTheme::secondaryText));
    notes->setLineHeight(1.5);
    notes->setWordWrap(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Resizable content makes the notes follow the viewport width, and with no horizontal scroll
    // bar, long lines wrap instead of scrolling sideways.
    auto *scroll = new QScrollArea;
    scroll->setWidget(notes);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the notes fill a background, so the dialog's own surface shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    notes->setAutoFillBackground(false);
    // At least 80 px of notes stay visible, and stretch factor 1 gives the scroll area the height
    // the other rows leave free.
    scroll->setMinimumHeight(80);
    column->addWidget(scroll, 1);
    column->addSpacing(14);
    auto *note =
        new VynText(QStringLiteral("O instalador será validado por SHA-256 antes de abrir. O aplicativo "
                                   "fechará e voltará automaticamente ao terminar."),
                    VynTheme::font(9, 400));
    note->setTextColor(role(VynTheme::mutedText));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(18);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *site = textButton(QStringLiteral("VER NO SITE"), QStringLiteral("open_in_new_rounded"));
    site->setObjectName(QStringLiteral("open-app-update-site"));
    // The lambda keeps its own copy of the callback and ignores clicks when it is empty.
    connect(site, &QPushButton::clicked, this, [onOpenSite] {
        if (onOpenSite)
            onOpenSite();
    });
    QPushButton *later = textButton(QStringLiteral("DEPOIS"));
    later->setObjectName(QStringLiteral("postpone-app-update"));
    // Later and install only emit signals; what happens next is up to the dialog's owner.
    connect(later, &QPushButton::clicked, this, &UpdateAvailableContent::laterChosen);
    QPushButton *install =
        filledButton(QStringLiteral("ATUALIZAR AGORA"), QStringLiteral("download_rounded"));
    install->setObjectName(QStringLiteral("install-app-update"));
    connect(install, &QPushButton::clicked, this, &UpdateAvailableContent::installChosen);
    actions->addWidget(site);
    actions->addWidget(later);
    actions->addWidget(install);
    column->addLayout(actions);
}

// Progress dialog.

UpdateProgressContent::UpdateProgressContent(AppUpdateService &service, QWidget *parent)
    : QWidget(parent)
    , service_(service) {
    setObjectName(QStringLiteral("app-update-progress-dialog"));
    // A fixed 440-px width, so long status or error text wraps and the dialog grows downwards.
    setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleRow(&title_));
    column->addSpacing(16);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("app-update-progress-bar"));
    // A 7-px bar without text; render switches it between determinate and busy mode.
    bar_->setFixedHeight(7);
    bar_->setTextVisible(false);
    column->addWidget(bar_);
    column->addSpacing(13);
    status_ = new VynText({}, VynTheme::font(11, 400));
    status_->setObjectName(QStringLiteral("app-update-status"));
    status_->setTextColor(role(VynTheme::secondaryText));
    status_->setLineHeight(1.5);
    status_->setWordWrap(true);
    column->addWidget(status_);
    bytes_ = new VynText({}, VynTheme::font(9, 400));
    bytes_->setObjectName(QStringLiteral("app-update-bytes"));
    bytes_->setTextColor(role(VynTheme::mutedText));
    bytes_->setContentsMargins(0, 7, 0, 0);
    column->addWidget(bytes_);

    // Close and retry share one container, so render shows or hides them together.
    actions_ = new QWidget;
    auto *actions = new QHBoxLayout(actions_);
    actions->setContentsMargins(0, 18, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton *close = textButton(QStringLiteral("FECHAR"));
    close->setObjectName(QStringLiteral("close-app-update"));
    connect(close, &QPushButton::clicked, this, &UpdateProgressContent::closeChosen);
    QPushButton *retry = filledButton(QStringLiteral("TENTAR NOVAMENTE"), QStringLiteral("refresh_rounded"));
    retry->setObjectName(QStringLiteral("retry-app-update"));
    connect(retry, &QPushButton::clicked, this, &UpdateProgressContent::retryChosen);
    actions->addWidget(close);
    actions->addWidget(retry);
    column->addWidget(actions_);
    // Every service change renders into the same children; render also runs once here for the
    // initial state.
    connect(&service_, &AppUpdateService::changed, this, &UpdateProgressContent::render);
    render();
}

bool UpdateProgressContent::isFailed() const {
    return service_.state() == AppUpdateState::error;
}

QString UpdateProgressContent::titleText() const {
    return title_->text();
}

QString UpdateProgressContent::statusText() const {
    return status_->text();
}

QString UpdateProgressContent::bytesText() const {
    // Reads empty whenever the bytes line is hidden.
    return bytes_->isHidden() ? QString() : bytes_->text();
}

void UpdateProgressContent::render() {
    const bool failed = isFailed();
    const AppUpdateState state = service_.state();
    title_->setText(failed ? QStringLiteral("Atualização não concluída")
                           : QStringLiteral("Atualizando VYN Core"));
    // The bar is hidden after a failure and shown in every other state.
    bar_->setVisible(!failed);
    if (state == AppUpdateState::downloading && service_.downloadProgress()) {
        // A per-mille range gives tenth-of-a-percent steps: progress 0.4376 gives lround(437.6) =
        // 438 of 1000.
        bar_->setRange(0, 1000);
        bar_->setValue(static_cast<int>(std::lround(*service_.downloadProgress() * 1000)));
    } else {
        // The busy mode covers checking, verifying, launching and a download whose progress is
        // unknown.
        bar_->setRange(0, 0); // runs without a value
    }
    QString status;
    switch (state) {
    case AppUpdateState::error:
        // An error without a message falls back to a generic failure line.
        status = service_.errorMessage().value_or(QStringLiteral("Não foi possível instalar a atualização."));
        break;
    case AppUpdateState::downloading:
        status = QStringLiteral("Baixando o instalador pelo site oficial…");
        break;
    case AppUpdateState::verifying:
        status = QStringLiteral("Conferindo a integridade SHA-256…");
        break;
    case AppUpdateState::launchingInstaller:
        status = QStringLiteral("Abrindo o instalador seguro…");
        break;
    // Any other state, such as checking or idle, reads as preparing.
    default:
        status = QStringLiteral("Preparando a atualização…");
        break;
    }
    status_->setText(status);
    // The bytes line appears only during a download once some bytes have arrived. For example,
    // 12,582,912 of 89,128,960 bytes reads "12 MB de 85 MB", and a total below 1 byte reads as the
    // not-informed text.
    const bool showBytes = !failed && state == AppUpdateState::downloading && service_.receivedBytes() > 0;
    bytes_->setText(showBytes ? updateSizeText(service_.receivedBytes()) + QStringLiteral(" de ") +
                                    updateSizeText(service_.totalBytes())
                              : QString());
    bytes_->setVisible(showBytes);
    actions_->setVisible(failed);
    // failed_ starts false, and the signal fires only when the state moves into or out of error,
    // not on every render.
    if (failed != failed_) {
        failed_ = failed;
        Q_EMIT failedChanged(failed);
    }
}

} // namespace vyn
