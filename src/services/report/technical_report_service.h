#pragma once

#include "services/report/pdf_document.h"
#include "services/technician/general_diagnostic_report.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace vyn {

// The technician's PDF report ("laudo") of one general diagnosis, headed with the technician's business
// name, and the small identity file that keeps that name between runs:
// - identity: APPDATA\VYN Core\technician_identity.json, {"businessName": name} as compact UTF-8 JSON;
// - report: USERPROFILE\Documents\VYN Core\Laudos\Laudo-<name made safe>-<yyyyMMdd-HHmm>.pdf.
// Keeps nothing between calls.
class TechnicalReportService {
public:
    TechnicalReportService() = default;
    explicit TechnicalReportService(ReportServiceSeams seams)
        : seams_(std::move(seams)) {}

    // Trimmed, every run of white space one blank, at most the first 60 UTF-16 code units (a blank left at
    // the cut stays; a character made of two units is never cut in two).
    static QString normalizeBusinessName(const QString &name);
    // The name made safe for a file name: without < > : " / \ | ? * and control characters, every run of
    // white space one "-", runs of "-" collapsed, one "-" removed at each end.
    static QString fileNameSlug(const QString &name);

    // The saved name, normalized; "" when nothing is saved or anything on the way fails (no APPDATA, an
    // unreadable file, no JSON object).
    QCoro::Task<QString> loadBusinessName() const;
    // Saves the normalized name, replacing the whole file only once it was written and flushed. Throws
    // FormatError("Informe o nome da assistência técnica.") for a blank name,
    // FileSystemError("Pasta de configurações não encontrada.") without APPDATA, and FileSystemError when the
    // folder or file cannot be written.
    QCoro::Task<void> saveBusinessName(QString name) const;

    // Writes the report and returns the file's full native path. Throws FormatError("Informe o nome da
    // assistência técnica.") for a blank name, FileSystemError("Pasta do usuário não encontrada.") without
    // USERPROFILE (after the fonts were read, before anything is written), the error of a font file that
    // cannot be read or used, and FileSystemError when the folder or file cannot be made.
    QCoro::Task<QString> exportReport(QString businessName, GeneralDiagnosticReport report) const;
    // Starts the default PDF viewer on the file, detached. Throws platform::ProcessStartError when it cannot
    // start; the file stays as it was.
    QCoro::Task<void> open(QString file) const;

    // The Segoe UI faces of WINDIR\Fonts when all three files exist; none otherwise.
    QCoro::Task<std::optional<ReportFontTheme>> windowsFontTheme() const;

    // The document's bytes for the normalized name, the report and its issue time, in the given faces or the
    // default ones.
    static QByteArray buildDocument(const QString &businessName, const GeneralDiagnosticReport &report,
                                    const QDateTime &issuedAt, const std::optional<ReportFontTheme> &fonts);

    // "Equipamento não identificado" without inventory; else the value of the first item labelled "Nome do
    // computador" (in any case), else "Equipamento analisado".
    static QString machineName(const GeneralDiagnosticReport &report);
    // "05/03/2024 às 14:30", local time.
    static QString dateTime(const QDateTime &time);
    // "20240305-1430", local time.
    static QString fileDate(const QDateTime &time);

private:
    QString settingsFile() const;

    ReportServiceSeams seams_;
};

} // namespace vyn
