#pragma once

#include <QString>

namespace vyn {

// One game's frame-rate estimate for the scanned PC; lowFps <= averageFps <= highFps <= the game's cap.
struct GamePerformanceEstimate {
    QString name;
    QString imageUrl; // the game's header picture
    int highFps = 0;
    int averageFps = 0;
    int lowFps = 0;
    QString limitingComponent; // "RAM", "GPU" or "CPU"

    friend bool operator==(const GamePerformanceEstimate &, const GamePerformanceEstimate &) = default;
};

// The PC's rating band from its estimates.
struct PcGameRating {
    QString label; // "MUITO LIMITADO" ... "ENTUSIASTA"
    int score = 0; // trimmed mean of the typical frame rates, 0 to 240
    QString description;

    friend bool operator==(const PcGameRating &, const PcGameRating &) = default;
};

} // namespace vyn
