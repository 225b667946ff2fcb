#pragma once

#include "services/technician/technician_script_protocol.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>

class QTimer;

namespace vyn {

// The progress reader of one driver scan: reads the driver script's standard error as it arrives, line by
// line, and reports rising percents only, with an estimate while Windows Update is searched.
//
// - Chunks are joined in a line buffer and split at "\r\n" or "\n" (a lone "\r" ends no line), so a progress
//   line cut across two chunks is read once, whole; `finish` reads what is left as one last line.
// - A line holding "VYN_PROGRESS:<1 to 3 digits>:<stage>" (first match; the stage stops before any "<") is
//   reported with its percent clamped to 0..100 and not below the last reported one (the last one starts at
//   1, the service's own first report).
// - A percent from 48 to 95 starts a periodic estimate (every `estimatePeriod`, 2 s in the program) that
//   adds one point, marked estimated, with the stage "Consultando catálogo do Windows Update", while the last
//   percent is below 90; a percent of 96 or more stops it for good, and so does `finish`.
//
// Lives on the event loop; `onProgress` is called synchronously from `read` and from the timer.
class DriverScanProgressReader {
public:
    DriverScanProgressReader(TechnicalProgressCallback onProgress, std::chrono::milliseconds estimatePeriod);
    ~DriverScanProgressReader();
    DriverScanProgressReader(const DriverScanProgressReader &) = delete;
    DriverScanProgressReader &operator=(const DriverScanProgressReader &) = delete;

    // One decoded chunk of standard error.
    void read(const QString &chunk);
    // The run has ended: reads an unfinished last line and stops the estimate. Nothing is reported after it.
    void finish();

private:
    void consumeLine(QStringView line);
    void report(int percent, const QString &stage, bool estimated = false);
    void startEstimate();
    void stopEstimate();

    TechnicalProgressCallback onProgress_;
    std::chrono::milliseconds estimatePeriod_;
    QString buffer_;
    int lastPercent_ = 1;
    std::unique_ptr<QTimer> estimate_;
    bool estimateEnded_ = false;
};

} // namespace vyn
