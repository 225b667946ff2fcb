/*
 * Builds the stress screen's controls card once, then refreshes it in place on every present()
 * call from a StressRunController. Chip clicks and the start and stop buttons only emit signals.
 * After a click, a chip's checked state is put back to what present() last stored in shownTarget_
 * and shownSeconds_, so a new choice shows as checked only after the controller reports it through
 * the next present(). present() must store those two fields before it calls showChoices().
 */
#include "features/stress/stress_controls_panel.h"

#include "controllers/stress_run_controller.h"
#include "features/shared/page_parts.h"
#include "features/stress/stress_texts.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

constexpr QRgb screenAccent = 0xFFE58D36;
// Chip i of durationChips_ is built from entry i here, and showChoices() relies on that shared
// index. A controller duration that matches no entry, such as 45 s, leaves every duration chip
// unchecked.
constexpr int durationsInSeconds[] = {15, 30, 60};

// Makes a checkable chip whose object name is the given key, so it can be found by name.
QPushButton *chip(const QString &text, const QString &key) {
    auto *button = new QPushButton(text);
    VynTheme::setButtonKind(button, VynButtonKind::chip);
    button->setCheckable(true);
    button->setObjectName(key);
    return button;
}

// A small muted caption above a large heavy value.
QWidget *metricBox(const QString &caption, VynText *&captionLabel, VynText *&value) {
    // The caption and value widgets are handed back through the reference parameters so the caller
    // can update them later; the returned box holds both in its layout.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    captionLabel = plainText(caption, 10, 900, VynTheme::mutedText);
    value = plainText({}, 20, 900, VynTheme::text);
    column->addWidget(captionLabel);
    column->addWidget(value);
    return box;
}

// Any target other than gpu gets the CPU caption.
QString loadCaption(StressTarget target) {
    return target == StressTarget::gpu ? QStringLiteral("CARGA DE GPU") : QStringLiteral("CARGA DE CPU");
}

} // namespace

StressControlsPanel::StressControlsPanel(QWidget *parent)
    : QWidget(parent) {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->addWidget(new VynLabel(QStringLiteral("Componente")));
    head->addStretch(1);
    // The badge starts with an empty label; present() fills it in.
    badge_ = new VynStatusBadge({}, VynTheme::color(screenAccent), vynIcon(QStringLiteral("auto_graph")));
    badge_->setObjectName(QStringLiteral("stress-load-profile"));
    head->addWidget(badge_);
    column->addLayout(head);
    addGap(column, 12);

    auto *targets = new QHBoxLayout;
    targets->setSpacing(8);
    // showChoices() checks chip i when static_cast<int>(shownTarget_) equals i, so this order must
    // follow the numeric values of StressTarget.
    const std::pair<StressTarget, QString> choices[] = {{StressTarget::cpu, QStringLiteral("CPU")},
                                                        {StressTarget::gpu, QStringLiteral("GPU (D3D11)")}};
    for (const auto &[target, text] : choices) {
        auto *button = chip(text, target == StressTarget::cpu ? QStringLiteral("stress-target-cpu")
                                                              : QStringLiteral("stress-target-gpu"));
        // The chip's own toggle is undone at once by showChoices(); it comes back checked only if
        // the controller adopts the target and present() runs again.
        connect(button, &QPushButton::clicked, this, [this, target] {
            Q_EMIT targetChosen(target);
            showChoices();
        });
        targets->addWidget(button, 1);
        targetChips_.append(button);
    }
    column->addLayout(targets);
    addGap(column, 16);

    column->addWidget(new VynLabel(QStringLiteral("Duração máxima")));
    addGap(column, 8);
    auto *durations = new QWidget;
    auto *flow = new FlowLayout(8, 8, durations);
    for (int seconds : durationsInSeconds) {
        auto *button = chip(QString::number(seconds) + QStringLiteral(" s"),
                            QStringLiteral("stress-duration-") + QString::number(seconds));
        connect(button, &QPushButton::clicked, this, [this, seconds] {
            // The seconds value converts to the signal's milliseconds, for example 30 becomes
            // 30000 ms.
            Q_EMIT durationChosen(std::chrono::seconds(seconds));
            showChoices();
        });
        flow->addWidget(button);
        durationChips_.append(button);
    }
    column->addWidget(durations);
    addGap(column, 18);

    auto *figures = new QHBoxLayout;
    VynText *remainingCaption = nullptr;
    // The remaining-time caption never changes, so its pointer is dropped; only the load caption
    // is kept, because present() relabels it per target.
    figures->addWidget(metricBox(QStringLiteral("TEMPO RESTANTE"), remainingCaption, remaining_), 1);
    figures->addWidget(metricBox(loadCaption(StressTarget::cpu), loadCaption_, load_), 1);
    remaining_->setObjectName(QStringLiteral("stress-remaining"));
    load_->setObjectName(QStringLiteral("stress-load"));
    column->addLayout(figures);
    addGap(column, 14);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("stress-progress"));
    // Progress is kept in thousandths, and present() scales the engine's fraction to match: 0.4567
    // gives 457.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(7);
    column->addWidget(progress_);
    addGap(column, 10);

    status_ = plainText({}, 12, 500, VynTheme::secondaryText);
    status_->setObjectName(QStringLiteral("stress-status"));
    column->addWidget(status_);
    addGap(column, 16);

    start_ = iconButton(QStringLiteral("REVISAR E INICIAR"), QStringLiteral("speed_rounded"), VynButtonKind::filled,
                        18, VynTheme::color(VynTheme::background));
    start_->setObjectName(QStringLiteral("start-stress-test"));
    stop_ = iconButton(QStringLiteral("PARAR AGORA"), QStringLiteral("stop_rounded"), VynButtonKind::outlined, 18,
                       VynTheme::color(VynTheme::text));
    stop_->setObjectName(QStringLiteral("stop-stress-test"));
    connect(start_, &QPushButton::clicked, this, &StressControlsPanel::startClicked);
    connect(stop_, &QPushButton::clicked, this, &StressControlsPanel::stopClicked);
    column->addWidget(start_);
    column->addWidget(stop_);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VynBrandModule(body, VynTheme::color(screenAccent)));
}

void StressControlsPanel::showChoices() {
    // A tap toggles a checkable chip by itself; the chosen one is put back whether or not the choice changed.
    for (int i = 0; i < targetChips_.size(); ++i)
        targetChips_[i]->setChecked(static_cast<int>(shownTarget_) == i);
    // The duration chips were appended in the same order as durationsInSeconds, so index i refers
    // to the same entry in both.
    for (int i = 0; i < durationChips_.size(); ++i)
        durationChips_[i]->setChecked(durationsInSeconds[i] == shownSeconds_);
}

void StressControlsPanel::present(const StressRunController &run) {
    const StressTestService &engine = run.engine();
    const bool running = run.isRunning();
    // Choosing is allowed only when the run is neither preparing nor running, so the chips and the
    // start button lock as soon as preparation begins.
    const bool choosing = !running && !run.isPreparing();
    const StressTarget target = run.target();
    const StressLoadProfile profile = run.shownProfile();

    // For a CPU target with cpuTargetPercent 75, the label reads the profile label followed by " ·
    // ALVO CPU 75%".
    badge_->setLabel(target == StressTarget::gpu
                         ? QString(profile.label + QStringLiteral(" · DIRECT3D 11 NATIVO"))
                         : QString(profile.label + QStringLiteral(" · ALVO CPU ") +
                               QString::number(profile.cpuTargetPercent) + QStringLiteral("%")));
    shownTarget_ = target;
    // duration_cast truncates, so 29 900 ms becomes 29 and no chip is checked.
    shownSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(run.selectedDuration()).count();
    showChoices();
    for (QPushButton *button : targetChips_ + durationChips_)
        button->setEnabled(choosing);

    remaining_->setText(QString::number(stressRemainingSeconds(engine)) + QStringLiteral("s"));
    loadCaption_->setText(loadCaption(target));
    if (target == StressTarget::gpu) {
        load_->setText(QStringLiteral("70–92% Direct3D · progressiva"));
    } else {
        const int m = engine.maxCpuWorkers();
        // While running, the figures are the engine's live active workers and current limit.
        // Otherwise they are the profile's planned starting and maximum counts for the machine's
        // maximum worker count m.
        const int a = running ? engine.activeCpuWorkers() : profile.initialCpuWorkers(m);
        const int b = running ? engine.cpuWorkerLimit() : profile.maximumCpuWorkers(m);
        load_->setText(QString::number(a) + QStringLiteral("/") + QString::number(b) +
                       QStringLiteral(" workers · rampa estável"));
    }
    // lround rounds to the nearest thousandth, so a fraction of 0.9996 still fills the bar.
    progress_->setValue(static_cast<int>(std::lround(engine.progress() * 1000)));

    // A safety message wins. Without one, preparation has its own note, a restricted run gets its
    // note only while running, and every other case falls back to the engine's status text.
    std::optional<QString> message = run.safetyMessage();
    if (!message && run.isPreparing())
        message = QStringLiteral("Verificando temperatura, carga e alimentação antes de iniciar…");
    else if (!message && running && run.isRestricted())
        message = QStringLiteral("Modo restrito: sem leitura térmica confiável, com duração e carga reduzidas.");
    status_->setText(message.value_or(stressStatusText(engine, target)));

    // During preparation the start button stays visible but disabled; only a running test swaps it
    // for the stop button.
    start_->setVisible(!running);
    start_->setEnabled(choosing);
    stop_->setVisible(running);
}

} // namespace vyn
