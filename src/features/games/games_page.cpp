/*
 * Builds the game launcher screen: a header with the install status and a check button, a settings
 * panel with the old-log switch, a launch panel, and an expandable limits explanation. GamesPage
 * reads everything from the controller and rebuilds its whole body on each controller change and
 * on each switch change; only the explanation widget is carried across rebuilds. The switch value
 * lives in the page and is handed to the controller when a launch starts, and the launch coroutine
 * reports its outcome in a notification. SafetyExplanation animates the height fraction of its
 * Reveal and the turn of its arrow together on each tap.
 */
#include "features/games/games_page.h"

#include "controllers/roblox_controller.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace vyn {

namespace {

// Colours of the art panel's grid lines, its turned square and the square's centre hole.
constexpr QRgb artGrid = 0xFF282D34;
constexpr QRgb artMark = 0xFFA9AFB8;
constexpr QRgb artHole = 0xFF0E1014;

// Both states disable the check button, the switch and the launch button, and they add the busy
// bar under the header.
bool isBusy(RobloxState state) {
    return state == RobloxState::checking || state == RobloxState::launching;
}

// The art panel of the header: a grid of 30-px lines and a turned square with a hole.
class RobloxArt : public QWidget {
public:
    RobloxArt() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); }

protected:
    // Repainted whole each time: a diagonal gradient, then grid lines every 30 px from the
    // top-left corner (a 100 px wide panel gets vertical lines at 0, 30, 60 and 90), then the mark
    // at the centre.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, QColor::fromRgba(0xFF1A1E23));
        fill.setColorAt(1, QColor::fromRgba(0xFF1B1A18));
        painter.fillRect(rect(), fill);
        painter.setPen(QPen(QColor::fromRgba(artGrid), 1));
        for (int x = 0; x < width(); x += 30)
            painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        for (int y = 0; y < height(); y += 30)
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.translate(width() / 2.0, height() / 2.0);
        // Qt rotates in degrees, so 0.22 radians is converted here, about 12.6 degrees clockwise
        // around the centre set by the translate above.
        painter.rotate(0.22 * 180.0 / 3.14159265358979323846);
        painter.setPen(Qt::NoPen);
        // The 90 px square and its 32 px hole are both centred on the origin, so the hole sits in
        // the middle of the mark.
        painter.fillRect(QRectF(-45, -45, 90, 90), QColor::fromRgba(artMark));
        painter.fillRect(QRectF(-16, -16, 32, 32), QColor::fromRgba(artHole));
    }
};

// Hands the new layout back through the reference parameter so the caller can fill it, and returns
// the widget that owns it; the layout has zero margins.
QWidget *column(QVBoxLayout *&layout, int spacing = 0) {
    auto *widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// Icon tile, title over text, and an optional trailing part.
QWidget *settingRow(QWidget *tile, const QString &title, const QString &text, QWidget *trailing) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    line->addWidget(tile, 0, Qt::AlignTop);
    QVBoxLayout *copy = nullptr;
    QWidget *copyBox = column(copy, 3);
    copy->addWidget(plainText(title, 14, 800, VynTheme::text));
    copy->addWidget(plainText(text, 12, 500, VynTheme::mutedText));
    line->addWidget(copyBox, 1);
    // The trailing widget is optional. With null, the title and the text take the whole remaining
    // width.
    if (trailing)
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// Every safety row uses the success colour and ends with a check icon; it only informs and has no
// control.
QWidget *safetyRow(const QString &iconName, const QString &title, const QString &text) {
    return settingRow(iconTile(iconName, 38, 20, VynTheme::success, VynTheme::activeSurface), title, text,
                      iconLabel(QStringLiteral("check_circle"), 20, VynTheme::success));
}

QWidget *launchStep(const QString &text) {
    auto *step = new QWidget;
    auto *line = new QHBoxLayout(step);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(iconLabel(QStringLiteral("check"), 17, VynTheme::success), 0, Qt::AlignTop);
    line->addWidget(plainText(text, 12, 500, VynTheme::secondaryText), 1);
    return step;
}

} // namespace

// Shows the top `fraction` of its child's height; the limits panel animates the fraction.
class SafetyExplanation::Reveal : public QWidget {
public:
    explicit Reveal(QWidget *child)
        : child_(child) {
        // The child is reparented here, so it is drawn and clipped inside this widget and deleted
        // with it.
        child_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setFraction(double fraction) {
        fraction_ = fraction;
        // Hidden at zero so the collapsed details take no space and add no layout spacing in the
        // column.
        setVisible(fraction_ > 0);
        updateGeometry();
    }
    double fraction() const { return fraction_; }
    bool hasHeightForWidth() const override { return true; }
    // The visible height is the fraction of the child's full height for that width, rounded. At
    // 0.5 with an 81 px child, lround(40.5) gives 41 px.
    int heightForWidth(int width) const override { return std::lround(fraction_ * fullHeight(width)); }
    // Uses at least width 1, so a hint asked before the first layout still goes through the
    // child's height for a width.
    QSize sizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // The child always gets its full height. The part below this widget's own height is clipped
    // away, which gives the reveal effect.
    void resizeEvent(QResizeEvent *) override { child_->setGeometry(0, 0, width(), fullHeight(width())); }

private:
    int fullHeight(int width) const {
        // Falls back to the size hint for children that do not support height-for-width.
        return child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
    }
    QWidget *child_;
    double fraction_ = 0;
};

// The downward arrow of the limits panel.
class SafetyExplanation::Arrow : public TurningChevron {
public:
    Arrow()
        : TurningChevron(24) {}
};

SafetyExplanation::SafetyExplanation(std::chrono::milliseconds expandDuration,
                                     std::chrono::milliseconds arrowDuration, QWidget *parent)
    : QWidget(parent)
    , arrow_(new Arrow)
    , expandDuration_(expandDuration)
    , arrowDuration_(arrowDuration) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(iconLabel(QStringLiteral("shield"), 24, VynTheme::secondaryText), 0, Qt::AlignTop);
    QVBoxLayout *copy = nullptr;
    QWidget *copyBox = column(copy, 4);
    copy->addWidget(new VynLabel(QStringLiteral("Limites da otimização")));
    copy->addWidget(plainText(QStringLiteral("Cliente oficial preservado; toque para ver os limites."), 13,
                              600, VynTheme::text));
    auto *more = plainText(
        QStringLiteral(
            "O Roblox proíbe software que modifique o cliente ou interfira no funcionamento do jogo. "
            "Por isso o VYN Core não aplica flags, patches, DLLs, injeções nem ajustes no processo. A "
            "limpeza opcional fica restrita a logs antigos e não promete aumento fixo de FPS."),
        13, 500, VynTheme::secondaryText);
    more->setContentsMargins(0, 7, 0, 0);
    details_ = new Reveal(more);
    // Starts collapsed, to match expanded_ being false.
    details_->setFraction(0);
    copy->addWidget(details_);
    row->addWidget(copyBox, 1);
    row->addWidget(arrow_, 0, Qt::AlignTop);

    VynPanelOptions options;
    options.hoverable = true;
    // A tap anywhere on the hoverable panel toggles it, not only a tap on the arrow.
    options.onTap = [this] {
        toggle();
    };
    auto *panel = new VynPanel(content, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

void SafetyExplanation::toggle() {
    // The flag flips at once, so the end value of each new animation follows the latest tap.
    expanded_ = !expanded_;
    auto *height = new QVariantAnimation(this);
    height->setDuration(static_cast<int>(expandDuration_.count()));
    height->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the current fraction rather than from 0 or 1 lets a tap during an animation
    // reverse from where the panel stands.
    height->setStartValue(details_->fraction());
    height->setEndValue(expanded_ ? 1.0 : 0.0);
    connect(height, &QVariantAnimation::valueChanged, details_,
            [this](const QVariant &value) { details_->setFraction(value.toDouble()); });
    // Each animation deletes itself when it stops. The panel is its parent, so the animation also
    // goes if the panel is destroyed first.
    height->start(QAbstractAnimation::DeleteWhenStopped);

    auto *turn = new QVariantAnimation(this);
    turn->setDuration(static_cast<int>(arrowDuration_.count()));
    turn->setEasingCurve(QEasingCurve::OutCubic);
    // The arrow has its own duration but the same curve and end value, so both settle on the same
    // state.
    turn->setStartValue(arrow_->turn());
    turn->setEndValue(expanded_ ? 1.0 : 0.0);
    connect(turn, &QVariantAnimation::valueChanged, arrow_,
            [this](const QVariant &value) { arrow_->setTurn(value.toDouble()); });
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

GamesPage::GamesPage(QWidget *parent)
    : GamesPage(RobloxController::instance(), parent) {}

GamesPage::GamesPage(RobloxController &controller, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , page_(new ScrollPage(22, 1200))
    , explanation_(new SafetyExplanation) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Each controller change rebuilds the whole body. The first render runs here so the page is
    // filled before any change, and nothing is asked of the controller.
    connect(&controller_, &RobloxController::changed, this, &GamesPage::render);
    render();
}

void GamesPage::render() {
    // Busy is read once, so every part of this build agrees on it.
    const bool busy = isBusy(controller_.state());
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHero(busy));
    if (busy) {
        addGap(layout, 12);
        layout->addWidget(busyBar(4));
    }
    addGap(layout, 16);
    layout->addWidget(new ResponsiveRow(buildSettings(busy), 3, buildLaunch(busy), 2, 880, 16));
    addGap(layout, 16);
    // Adding it to the new body's layout reparents it there, out of the body being replaced.
    layout->addWidget(explanation_); // kept across rebuilds with its expanded state
    layout->addStretch(1);
    page_->setBody(body);
}

QWidget *GamesPage::buildHero(bool busy) {
    const RobloxState state = controller_.state();
    const auto &installation = controller_.installation();
    // A missing installation record and a record with installed set to false both count as not
    // installed.
    const bool installed = installation && installation->installed;

    QVBoxLayout *copy = nullptr;
    QWidget *text = column(copy);
    copy->addWidget(new VynLabel(QStringLiteral("Otimização segura de jogos")));
    addGap(copy, 8);
    copy->addWidget(plainText(QStringLiteral("Roblox"), 34, 900, VynTheme::text));
    addGap(copy, 8);
    copy->addWidget(
        plainText(QStringLiteral("Abra o cliente oficial e, se quiser, remova apenas logs antigos. Sem "
                                 "FastFlags, injeção, arquivos modificados ou mudança de prioridade."),
                  14, 500, VynTheme::secondaryText));
    addGap(copy, 14);

    auto *badges = new QWidget;
    auto *flow = new FlowLayout(8, 8, badges);
    const QIcon statusIcon = vynIcon(installed ? QStringLiteral("check") : QStringLiteral("magnifier"));
    // The checking state wins over a stored installed result, so the badge reads as verifying
    // during each check.
    if (state == RobloxState::checking)
        flow->addWidget(new VynStatusBadge(QStringLiteral("Verificando instalação"),
                                           VynTheme::color(VynTheme::secondaryText), statusIcon));
    else if (installed)
        flow->addWidget(
            new VynStatusBadge(QStringLiteral("Instalado"), VynTheme::color(VynTheme::success), statusIcon));
    else
        flow->addWidget(new VynStatusBadge(QStringLiteral("Não verificado"),
                                           VynTheme::color(VynTheme::warning), statusIcon));
    flow->addWidget(new VynStatusBadge(QStringLiteral("CLIENTE INTACTO"), VynTheme::color(VynTheme::success),
                                       vynIcon(QStringLiteral("shield"))));
    // The version badge needs both an installation record and a version inside it.
    if (installation && installation->version)
        flow->addWidget(new VynStatusBadge(*installation->version, VynTheme::color(VynTheme::secondaryText)));
    copy->addWidget(badges);
    addGap(copy, 16);

    QPushButton *check = iconButton(QStringLiteral("VERIFICAR INSTALAÇÃO"), QStringLiteral("magnifier"),
                                    VynButtonKind::outlined, 16, VynTheme::color(VynTheme::text));
    check->setEnabled(!busy);
    // This only asks the controller to inspect. The result arrives through its change
    // notification, which rebuilds this header.
    connect(check, &QPushButton::clicked, this, [this] { controller_.inspect(); });
    copy->addWidget(check, 0, Qt::AlignLeft);

    auto *art = new RobloxArt;
    auto *row = new ResponsiveRow(text, 3, art, 2, 680, 0);
    // Called with whether the row is in its wide arrangement. Wide gives 28 px margins and a 210
    // px minimum art height; narrow gives 20 px and 150 px.
    row->setOnArrange([copy, art](bool wide) {
        const int margin = wide ? 28 : 20;
        copy->setContentsMargins(margin, margin, margin, margin);
        art->setMinimumHeight(wide ? 210 : 150);
    });
    return new VynBrandModule(row, VynTheme::color(VynTheme::accent), QMargins(0, 0, 0, 0));
}

QWidget *GamesPage::buildSettings(bool busy) {
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);
    layout->addWidget(new VynSectionTitle(QStringLiteral("Preparação conservadora"),
                                          QStringLiteral("O que o VYN Core pode fazer")));
    addGap(layout, 6);

    auto *toggle = new VynSwitch;
    toggle->setChecked(cleanOldLogs_);
    toggle->setEnabled(!busy);
    // The choice is kept on the page, not in the switch. The whole page is rebuilt so the launch
    // panel's log step shows the new choice, and the rebuilt switch is set again from
    // cleanOldLogs_.
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        cleanOldLogs_ = on;
        render();
    });
    layout->addWidget(settingRow(
        iconTile(QStringLiteral("broom"), 38, 20, VynTheme::secondaryText, VynTheme::activeSurface),
        QStringLiteral("Limpar logs antigos antes de abrir"),
        QStringLiteral("Remove somente arquivos da pasta de logs sem alteração há 7 dias ou "
                       "mais"),
        toggle));
    layout->addWidget(dividerLine());
    layout->addWidget(safetyRow(QStringLiteral("open_in_new_rounded"),
                                QStringLiteral("Inicialização oficial"),
                                QStringLiteral("Usa o protocolo roblox:// registrado no Windows")));
    layout->addWidget(dividerLine());
    layout->addWidget(
        safetyRow(QStringLiteral("shield"), QStringLiteral("Cliente preservado"),
                  QStringLiteral("Não altera FastFlags, DLLs, arquivos, memória ou prioridade do "
                                 "processo")));
    return new VynPanel(content);
}

QWidget *GamesPage::buildLaunch(bool busy) {
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);
    layout->addWidget(new VynLabel(QStringLiteral("MODO SEGURO"), VynTheme::color(VynTheme::success)));
    addGap(layout, 8);
    layout->addWidget(plainText(QStringLiteral("Abrir sem mexer no jogo"), 20, 800, VynTheme::text));
    addGap(layout, 14);
    layout->addWidget(launchStep(QStringLiteral("Cliente oficial pelo protocolo do Windows")));
    addGap(layout, 8);
    // This step mirrors the switch, which is why toggling the switch rebuilds the page.
    layout->addWidget(launchStep(cleanOldLogs_ ? QStringLiteral("Logs com 7 dias ou mais serão removidos")
                                               : QStringLiteral("Nenhum arquivo será removido")));
    addGap(layout, 8);
    layout->addWidget(launchStep(QStringLiteral("Sem FastFlags, injeção ou prioridade")));
    addGap(layout, 18);

    // While busy, the button shows a waiting label and icon and is disabled, so a second launch
    // can't be started from here.
    QPushButton *launchButton =
        busy ? iconButton(QStringLiteral("ABRINDO..."), QStringLiteral("hourglass"), VynButtonKind::filled,
                          18, VynTheme::color(VynTheme::mutedText))
             : iconButton(QStringLiteral("ABRIR ROBLOX"), QStringLiteral("play"), VynButtonKind::filled, 18,
                          VynTheme::color(VynTheme::background));
    launchButton->setObjectName(QStringLiteral("launch-roblox-button"));
    launchButton->setEnabled(!busy);
    connect(launchButton, &QPushButton::clicked, this, [this] { launch(); });
    layout->addWidget(launchButton);
    addGap(layout, 12);
    auto *footnote =
        plainText(QStringLiteral("Nenhum aplicativo pode prometer risco zero de moderação. As regras do "
                                 "Roblox podem mudar."),
                  12, 500, VynTheme::mutedText);
    footnote->setAlignment(Qt::AlignHCenter);
    layout->addWidget(footnote);

    VynPanelOptions options;
    options.borderColor = VynTheme::withOpacity(VynTheme::success, 0.38);
    return new VynPanel(content, options);
}

QCoro::Task<void> GamesPage::launch() {
    // The guard is checked after the await, since the page may be destroyed while the launch runs.
    // The controller reference is copied to a local so it is not read through the page.
    const QPointer<GamesPage> self(this);
    RobloxController &controller = controller_;
    // The switch value at the moment of the click is handed to the controller.
    QCoro::Task<void> launching = controller.launch(cleanOldLogs_);
    co_await std::move(launching);
    if (!self)
        co_return;
    // The message falls through in order: the last launch's message when the state is launched and
    // a result exists, else the controller's error text, else this generic line.
    QString message = QStringLiteral("Não foi possível abrir o Roblox.");
    if (controller.state() == RobloxState::launched && controller.lastLaunch())
        message = controller.lastLaunch()->message;
    else if (controller.errorMessage())
        message = *controller.errorMessage();
    VynNotificationHost::of(this)->showMessage(message);
}

} // namespace vyn
