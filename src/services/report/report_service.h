#pragma once

#include "domain/hardware_inventory.h"
#include "services/report/pdf_document.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vyn {

// Writes the hardware report of one inventory as an A4 PDF into USERPROFILE\Documents\VYN Core and opens a
// written file with the system's viewer. Keeps nothing between calls.
class ReportService {
public:
    ReportService() = default;
    explicit ReportService(ReportServiceSeams seams)
        : seams_(std::move(seams)) {}

    // Writes the report and returns the file's full path. Fails with FileSystemError when the user folder is
    // missing or the folder or file cannot be made, and with the error of a font file that cannot be read.
    QCoro::Task<QString> exportReport(HardwareInventory inventory) const;
    // Starts the default viewer on the file, detached. Fails with platform::ProcessStartError when it cannot
    // start.
    QCoro::Task<void> open(QString file) const;

    // The Segoe UI faces of WINDIR\Fonts when all three files exist; none otherwise.
    QCoro::Task<std::optional<ReportFontTheme>> windowsFontTheme() const;

    // The document's bytes for an inventory and its recommendations, in the given faces or the default ones.
    QByteArray buildDocument(const HardwareInventory &inventory,
                             const QList<UpgradeRecommendation> &recommendations,
                             const std::optional<ReportFontTheme> &fonts) const;

    // The configuration rows of the report's table: label and value.
    static QList<std::pair<QString, QString>> configurationRows(const HardwareInventory &inventory);
    // "03/02/2026", local time.
    static QString date(const QDateTime &time);
    // "20260203-0905", local time.
    static QString fileDate(const QDateTime &time);

private:
    QDateTime now() const;
    QString environment(const QString &name) const;
    platform::LinkOpener &opener() const;

    ReportServiceSeams seams_;
};

} // namespace vyn
