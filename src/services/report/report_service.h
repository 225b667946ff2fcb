#pragma once

#include "domain/hardware_inventory.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vyn {

namespace platform {
class LinkOpener;
}

// The three TrueType faces a report is set in, read whole from their files.
struct ReportFontTheme {
    QByteArray regular;
    QByteArray bold;
    QByteArray italic;
};

// What the report service reaches outside the process: the clock, the environment and the opener of
// files. Empty members take the system's own.
struct ReportServiceSeams {
    std::function<QDateTime()> now;
    std::function<QString(const QString &name)> environment;
    platform::LinkOpener *opener = nullptr;
};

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

// Adds author, subject and title to a PDF by an incremental update: a new information dictionary and a
// cross-reference section for it appended after the file's end. Throws FormatError when the file has no
// classic trailer to update.
QByteArray withPdfInformation(const QByteArray &pdf, const QString &title, const QString &author,
                              const QString &subject);

} // namespace vyn
