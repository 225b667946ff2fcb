#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <chrono>

namespace vyn {

class RobloxController;
class ScrollPage;
class SafetyExplanation;

// Destination 5, the Roblox launcher: the installation status, the check, the choice to delete old logs
// first, and the launch, all from the Roblox controller and rebuilt on each of its notifications. Nothing
// runs when the screen opens.
class GamesPage : public QWidget {
    Q_OBJECT

public:
    // Binds the process-wide controller.
    explicit GamesPage(QWidget *parent = nullptr);
    explicit GamesPage(RobloxController &controller, QWidget *parent = nullptr);

    bool cleanOldLogs() const { return cleanOldLogs_; }

private:
    void render();
    QWidget *buildHero(bool busy);
    QWidget *buildSettings(bool busy);
    QWidget *buildLaunch(bool busy);
    QCoro::Task<void> launch();

    RobloxController &controller_;
    ScrollPage *page_;
    SafetyExplanation *explanation_;
    bool cleanOldLogs_ = true;
};

// The limits panel: a tap shows or hides the full explanation, with the height and the arrow animated.
class SafetyExplanation : public QWidget {
    Q_OBJECT

public:
    explicit SafetyExplanation(std::chrono::milliseconds expandDuration = std::chrono::milliseconds(240),
                               std::chrono::milliseconds arrowDuration = std::chrono::milliseconds(220),
                               QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void toggle();

private:
    class Arrow;
    class Reveal;
    Reveal *details_;
    Arrow *arrow_;
    std::chrono::milliseconds expandDuration_;
    std::chrono::milliseconds arrowDuration_;
    bool expanded_ = false;
};

} // namespace vyn
