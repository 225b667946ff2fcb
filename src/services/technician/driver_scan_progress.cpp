#include "services/technician/driver_scan_progress.h"

#include "domain/regular_expression_view.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

const QString estimateStage = QStringLiteral("Consultando catálogo do Windows Update");

} // namespace

DriverScanProgressReader::DriverScanProgressReader(TechnicalProgressCallback onProgress,
                                                   std::chrono::milliseconds estimatePeriod)
    : onProgress_(std::move(onProgress))
    , estimatePeriod_(estimatePeriod) {}

DriverScanProgressReader::~DriverScanProgressReader() = default;

void DriverScanProgressReader::read(const QString &chunk) {
    buffer_ += chunk;
    qsizetype start = 0;
    for (qsizetype end = buffer_.indexOf(QLatin1Char('\n')); end >= 0;
         end = buffer_.indexOf(QLatin1Char('\n'), start)) {
        QStringView line = QStringView(buffer_).mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        consumeLine(line);
        start = end + 1;
    }
    buffer_.remove(0, start);
}

void DriverScanProgressReader::finish() {
    if (!buffer_.isEmpty()) {
        const QString last = std::exchange(buffer_, QString());
        consumeLine(last);
    }
    stopEstimate();
    estimateEnded_ = true;
}

void DriverScanProgressReader::consumeLine(QStringView line) {
    static const QRegularExpression progress(QStringLiteral(R"(VYN_PROGRESS:(\d{1,3}):([^\r\n<]+))"));
    const QRegularExpressionMatch match = matchView(progress, line);
    if (!match.hasMatch())
        return;
    const int percent = std::clamp(match.capturedView(1).toInt(), 0, 100);
    report(percent, match.captured(2).trimmed());
    if (percent >= 48 && percent <= 95 && !estimate_ && !estimateEnded_)
        startEstimate();
    else if (percent >= 96)
        stopEstimate();
}

void DriverScanProgressReader::report(int percent, const QString &stage, bool estimated) {
    lastPercent_ = std::clamp(percent, lastPercent_, 100);
    if (onProgress_)
        onProgress_(TechnicalScanProgress{lastPercent_, stage, estimated});
}

void DriverScanProgressReader::startEstimate() {
    estimate_ = std::make_unique<QTimer>();
    estimate_->setInterval(estimatePeriod_);
    QObject::connect(estimate_.get(), &QTimer::timeout, [this] {
        if (lastPercent_ < 90)
            report(lastPercent_ + 1, estimateStage, true);
    });
    estimate_->start();
}

void DriverScanProgressReader::stopEstimate() {
    if (!estimate_)
        return;
    estimate_->stop();
    estimateEnded_ = true;
}

} // namespace vyn
