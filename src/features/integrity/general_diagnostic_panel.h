#pragma once

#include "services/report/technical_report_service.h"
#include "services/technician/general_diagnostic_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vyn {

class VynProgressBlock;
class VynText;

struct GeneralDiagnosticPanelOptions {
    GeneralDiagnosticService service;     // its integrity service also tests and gains administrator rights
    TechnicalReportService reportService; // the business name and the PDF
    // Start a run right after the first frame: this copy was started with "--open-general-diagnostic".
    bool autoStart = false;
    // Ends the program after the elevated copy has started; QCoreApplication::exit when empty.
    std::function<void(int exitCode)> exitProgram;
};

// The general view of the integrity screen: one button makes sure the program has administrator rights
// (restarting it elevated with "--open-general-diagnostic" when not), runs the general diagnosis under one
// progress bar, shows every step as it ends, sums the run up and turns it into the technician's PDF report
// under the business name typed in, which is remembered on this computer.
class GeneralDiagnosticPanel : public QWidget {
    Q_OBJECT

public:
    explicit GeneralDiagnosticPanel(GeneralDiagnosticPanelOptions options, QWidget *parent = nullptr);
    ~GeneralDiagnosticPanel() override;

    // The diagnosis this panel runs, with its technician services.
    const GeneralDiagnosticService &service() const { return options_.service; }
    bool isRunning() const { return running_; }
    bool isExporting() const { return exporting_; }
    const std::optional<GeneralDiagnosticReport> &report() const { return report_; }
    const QList<GeneralDiagnosticStepResult> &steps() const { return steps_; }
    const GeneralDiagnosticProgress &progress() const { return progress_; }
    const std::optional<QString> &errorMessage() const { return error_; }

    // The administrator test, then the run; ignored while running. Never fails. Without administrator rights
    // the program restarts elevated with "--open-general-diagnostic", unless `startedByFlag` (the run this
    // copy, started with that flag, begins by itself): then it shows the administrator notice and waits.
    QCoro::Task<void> run(bool startedByFlag = false);
    // Saves the name, writes and opens the PDF; ignored without a report or while exporting. Never fails.
    QCoro::Task<void> exportPdf();

    // The summary's title and text for these steps, finished or not.
    static QString summaryTitle(const QList<GeneralDiagnosticStepResult> &steps, bool finished);
    static QString summaryText(const QList<GeneralDiagnosticStepResult> &steps, bool finished);
    // The card of one ended step: the status's icon, colour and badge, the summary, one chip per metric and
    // the collapsed technical details when there are any.
    static QWidget *stepCard(const GeneralDiagnosticStepResult &step);

Q_SIGNALS:
    // A run started (the administrator test first) or ended.
    void runningChanged(bool running);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadIdentity();
    void render();
    void renderProgress();
    GeneralDiagnosticService::ProgressCallback progressSink();
    GeneralDiagnosticService::StepCallback stepSink();
    void setError(const QString &text);
    // "Laudo salvo em <file>", and that it could not be opened unless `opened`.
    void notifySaved(const QString &file, bool opened = true);

    GeneralDiagnosticPanelOptions options_;
    std::optional<GeneralDiagnosticReport> report_;
    QList<GeneralDiagnosticStepResult> steps_;
    GeneralDiagnosticProgress progress_{0, QStringLiteral("Aguardando início"), QStringLiteral("idle"), false};
    bool running_ = false;
    bool exporting_ = false;
    std::optional<QString> error_;
    bool firstFrameDone_ = false;

    VynText *title_;
    QPushButton *runButton_;
    VynProgressBlock *progressBlock_;
    QVBoxLayout *results_;
    QWidget *resultsBody_ = nullptr;
    QWidget *identity_;
    QLineEdit *businessName_;
    QPushButton *exportButton_;
};

} // namespace vyn
