#pragma once

// What the benchmark programs share: a sample machine read from the test fixtures, and the main of a
// benchmark that draws widgets offscreen.

#include "domain/hardware_inventory.h"
#include "theme/vyn_theme.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace vyn::bench {

// The inventory of a fixture under tests/fixtures/ ("machines/default/hardware_scan.json"); a missing file
// ends the program, since a benchmark of an empty machine would measure nothing.
inline HardwareInventory fixtureInventory(const char *path) {
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/") + QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "missing sample machine " << path << '\n';
        std::exit(1);
    }
    return HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

// Runs the program's benchmarks in a widget application with the dark theme, offscreen unless a platform is
// named.
inline int runWidgetBenchmarks(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VynTheme::dark().apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vyn::bench
