/*
 * These tests drive GeneralDiagnosticService through StandInSession, whose script answers come
 * from fixture files, and through its static mappers, which turn single part reports into step
 * results. The GeneralDiagnostic fixture copies the default machine's answers into a private
 * folder, so one test can replace a single answer with answerScript or triageWithVolumes before
 * calling run. run builds the service from parts, feeds every progress value and every step result
 * into a shared Recording, and blocks in runTask until the report arrives. bandsOf, stepIds and
 * shared then rebuild each step's percent band from the recorded values, so the checks on step
 * order and band edges read only what the listeners were told.
 */
#include "services/technician/general_diagnostic_service.h"

#include "domain/errors.h"
#include "services/technician/standin_session.h"
#include "support/living_processes.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace vyn;
using Status = vyn::GeneralDiagnosticStatus;
using vyn::test::runTask;

namespace {

// What one run told its listeners, in the order it told them.
struct Recording {
    // Every progress value in arrival order, including the final "complete" value that bandsOf
    // skips.
    QList<GeneralDiagnosticProgress> progress;
    // Each step result as the step listener received it, which is before that step's closing
    // progress value.
    QList<GeneralDiagnosticStepResult> steps;
    // Per step, how many progress values had arrived when it ended.
    QList<qsizetype> progressAtStep;
};

// Start and end of each step's band, read from the progress values that open and close it.
struct Band {
    QString stepId;
    // Percent of the step's first progress value; end becomes the percent of its last value, and
    // both stay -1 only for a Band built by hand.
    int start = -1;
    int end = -1;
};

// Reads a file from the default machine's technician fixtures. EXPECT_TRUE rather than ASSERT_TRUE
// is used because ASSERT needs a void function, so a missing file is reported and an empty array
// is returned.
QByteArray readFixture(const QString &name) {
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/machines/default/technician/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Groups runs of consecutive values that share a stepId into one band, taking the first value as
// start and the last as end. Example: machine 0, machine 12, integrity 12, integrity 22, integrity
// 32 gives {machine 0–12} and {integrity 12–32}. A step id that came back after another step would
// open a second band.
QList<Band> bandsOf(const Recording &recording) {
    QList<Band> bands;
    for (const GeneralDiagnosticProgress &value : recording.progress) {
        if (value.stepId == "complete")
            continue;
        if (bands.isEmpty() || bands.last().stepId != value.stepId)
            bands.append({value.stepId, value.percent, value.percent});
        else
            bands.last().end = value.percent;
    }
    return bands;
}

// Band ids in run order, so a whole step sequence can be compared in one expectation.
QStringList stepIds(const QList<Band> &bands) {
    QStringList ids;
    for (const Band &band : bands)
        ids.append(band.stepId);
    return ids;
}

// Skips the four fixed-band steps and lists the edges of the shared ones: the first start, then
// each end. It also expects each band to start where the one before ended. Example: bands 60–68
// and 68–76 give {60, 68, 76}. With four bands or fewer the list is empty.
QList<int> shared(const QList<Band> &bands) {
    QList<int> edges;
    for (const Band &band : bands.mid(4)) {
        if (edges.isEmpty())
            edges.append(band.start);
        EXPECT_EQ(edges.last(), band.start) << band.stepId.toStdString();
        edges.append(band.end);
    }
    return edges;
}

class GeneralDiagnostic : public vyn::test::StandInSession {
protected:
    // ASSERT in a void SetUp stops the test at once if the private machine cannot be built, so no
    // later step runs against a half-copied machine.
    void SetUp() override {
        StandInSession::SetUp();
        // A private copy of the default machine, so single answers can be changed.
        const QDir source(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/machines/default/technician"));
        // The copy lives under the session's own folder dir_, so changing one answer never touches
        // the fixtures in the source tree.
        const QString target = dir_.filePath("machine/technician");
        ASSERT_TRUE(QDir().mkpath(target));
        for (const QString &name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), QDir(target).filePath(name)));
        // The session reads its answers from the copy's parent folder; a 1 ms delay per answer
        // line keeps the runs short.
        environment_.set("VYN_STANDIN_MACHINE", dir_.filePath("machine").toLocal8Bit());
        environment_.set("VYN_STANDIN_LINE_DELAY_MS", "1");
    }

    // Gives every part a 20 s limit so only the tests that swap in a 1 ms part ever reach a
    // time-out. The memory test reports progress every 5 ms.
    GeneralDiagnosticParts parts() const {
        TechnicianToolkitSettings toolkit;
        toolkit.scanTimeout = toolkit.longTimeout = toolkit.networkTimeout = toolkit.diskReadTimeout = 20s;
        toolkit.memoryProgressPeriod = 5ms;
        return {TechnicalMachineService(20s), SystemIntegrityService(20s, 20s, 5s),
                DriverDiagnosticsService(20s, 10ms), TechnicianToolkitService(toolkit)};
    }

    std::pair<GeneralDiagnosticReport, Recording> run(GeneralDiagnosticParts withParts) {
        // The Recording is shared between the two listeners and this function, and the lambdas
        // copy the pointer, so the Recording stays alive for as long as the service keeps them.
        auto recording = std::make_shared<Recording>();
        const GeneralDiagnosticService service(std::move(withParts));
        // Waits at most 120 s for the whole run; the report and a copy of the Recording are
        // returned together.
        GeneralDiagnosticReport report = runTask(
            service.run([recording](const GeneralDiagnosticProgress &value) { recording->progress.append(value); },
                        [recording](const GeneralDiagnosticStepResult &step) {
                            recording->steps.append(step);
                            // The count taken here is the index of the next progress value, the
                            // step's closing value, which the tests read through progressAtStep.
                            recording->progressAtStep.append(recording->progress.size());
                        }),
            120s);
        return {report, *recording};
    }

    // Rewrites the copied triage answer so it lists one NTFS volume per drive letter given, each
    // 500 GB with 250 GB free, and keeps every other field of the answer.
    void triageWithVolumes(const QStringList &drives) {
        QFile file(dir_.filePath("machine/technician/toolkit-triage.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject answer = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray volumes;
        for (const QString &drive : drives)
            volumes.append(QJsonObject{{"driveLetter", drive}, {"label", "Dados"}, {"fileSystem", "NTFS"},
                                       {"sizeBytes", 500000000000.0}, {"freeBytes", 250000000000.0}});
        answer["volumes"] = volumes;
        // The rewritten answer replaces the triage script's answer in the session for the rest of
        // the test.
        answerScript("toolkit-triage", QJsonDocument(answer).toJson());
    }
};

// The default machine has one volume, so nine steps run: four with fixed bands, then five that
// share 60–100.
TEST_F(GeneralDiagnostic, OneVolumeRunsEveryStepInOrderWithItsBandThroughTheStandIn) {
    // The integrity scan reports 50 % with its own stage text before its JSON answer, so the
    // step's mapping of a part's progress can be seen.
    answerScript("system-integrity-scan", readFixture("system-integrity-scan.json"),
                 "VYN_PROGRESS:50:Verificando componentes\n");
    const auto [report, recording] = run(parts());

    const QList<Band> bands = bandsOf(recording);
    EXPECT_EQ(stepIds(bands), QStringList({"machine", "integrity", "drivers", "triage", "disk-scan-C:",
                                           "disk-read-C:", "memory-quick", "security-quick", "network"}));
    // The loop stops at the shorter list, so a run with fewer bands fails its expectations instead
    // of reading past the end of bands.
    const QList<std::pair<int, int>> fixed = {{0, 12}, {12, 32}, {32, 52}, {52, 60}};
    for (qsizetype i = 0; i < fixed.size() && i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].start, fixed[i].first) << bands[i].stepId.toStdString();
        EXPECT_EQ(bands[i].end, fixed[i].second) << bands[i].stepId.toStdString();
    }
    // Five shared steps split 40 points into five bands of 8 each.
    EXPECT_EQ(shared(bands), QList<int>({60, 68, 76, 84, 92, 100}));

    // Every value lies in its own step's band; the run ends on "complete".
    for (const GeneralDiagnosticProgress &value : recording.progress) {
        // Compares each value only with bands of its own step id; the "complete" value has no band
        // and is not checked here.
        for (const Band &band : bands) {
            if (band.stepId == value.stepId) {
                EXPECT_TRUE(value.percent >= band.start && value.percent <= band.end) << value.stage.toStdString();
            }
        }
    }
    // The guard stops the test before last() and first() are called on an empty list.
    ASSERT_FALSE(recording.progress.isEmpty());
    EXPECT_EQ(recording.progress.last(),
              (GeneralDiagnosticProgress{100, "Análise geral concluída", "complete", false}));
    EXPECT_EQ(recording.progress.first(), (GeneralDiagnosticProgress{0, "Inventário completo da máquina", "machine", false}));

    // The integrity scan at 50 % stands at 22 % of the whole run, its stage behind the step title.
    const auto half = std::find_if(recording.progress.begin(), recording.progress.end(), [](const auto &value) {
        return value.stage == "Integridade do Windows · Verificando componentes";
    });
    ASSERT_NE(half, recording.progress.end());
    // 50 % of the integrity band 12–32 is 12 + 20 × 50 / 100 = 22. The stage is the step title, "
    // · " and the part's own text.
    EXPECT_EQ(half->percent, 22);
    EXPECT_EQ(half->stepId, "integrity");

    // Each step is handed on as it ends, before its end value, and the report keeps them in run order.
    ASSERT_EQ(report.steps().size(), 9);
    ASSERT_EQ(recording.steps.size(), 9);
    for (qsizetype i = 0; i < recording.steps.size(); ++i) {
        EXPECT_EQ(recording.steps[i].title, report.steps()[i].title);
        // The value told right after step i was handed on closes that step: it sits at the band's
        // end and reads " concluído".
        const GeneralDiagnosticProgress &after = recording.progress[recording.progressAtStep[i]];
        EXPECT_EQ(after.percent, bands[i].end);
        EXPECT_TRUE(after.stage.endsWith(" concluído")) << after.stage.toStdString();
    }
    EXPECT_EQ(report.steps()[0].title, "Inventário completo da máquina");
    EXPECT_EQ(report.steps()[1].title, "Integridade do Windows");
    EXPECT_EQ(report.steps()[2].title, "Drivers e dispositivos");
    EXPECT_EQ(report.steps()[3].title, "Triagem da bancada");
    for (const GeneralDiagnosticStepResult &step : report.steps())
        EXPECT_NE(step.status, Status::failed) << step.title.toStdString() << ": " << step.details.toStdString();
    ASSERT_TRUE(report.machineReport().has_value());
    EXPECT_FALSE(report.machineReport()->groups.isEmpty());

    // The driver step never searches Windows Update.
    const auto &driverStep = report.steps()[2];
    // The step writes into its details and metrics that the online search was left out.
    EXPECT_TRUE(driverStep.details.contains("Windows Update: consulta online não incluída na análise geral rápida."));
    EXPECT_TRUE(std::find(driverStep.metrics.begin(), driverStep.metrics.end(),
                          std::make_pair(QString("Consulta online"), QString("não incluída"))) !=
                driverStep.metrics.end());
    // The session logs each script it ran; the driver script is found by its header line and must
    // have set the online switch off.
    bool driverScriptSeen = false;
    for (const QJsonObject &entry : logEntries()) {
        const QString script = entry.value("script").toString();
        if (script.contains("# vyn-script: driver-diagnostics")) {
            driverScriptSeen = true;
            EXPECT_TRUE(script.contains("$includeOnlineUpdates = $false"));
        }
    }
    EXPECT_TRUE(driverScriptSeen);
}

// Both scan steps run before both read steps, so 4 fixed steps and 7 shared ones give 11 results.
TEST_F(GeneralDiagnostic, TwoVolumesScanBothBeforeReadingBothAndSplitTheSharedBand) {
    triageWithVolumes({"C:", "D:"});
    const auto [report, recording] = run(parts());
    const QList<Band> bands = bandsOf(recording);
    EXPECT_EQ(stepIds(bands).mid(4), QStringList({"disk-scan-C:", "disk-scan-D:", "disk-read-C:", "disk-read-D:",
                                                  "memory-quick", "security-quick", "network"}));
    // Seven bands over 40 points match 60 + 40·i/7 rounded: 65.7→66, 71.4→71, 77.1→77, 82.9→83,
    // 88.6→89, 94.3→94.
    EXPECT_EQ(shared(bands), QList<int>({60, 66, 71, 77, 83, 89, 94, 100}));
    EXPECT_EQ(report.steps().size(), 11);
}

TEST_F(GeneralDiagnostic, AFailingStepInTheMiddleIsRecordedAndTheRunGoesOn) {
    // An answer that is not JSON fails only the integrity step.
    answerScript("system-integrity-scan", "isto não é JSON");
    const auto [report, recording] = run(parts());

    ASSERT_EQ(report.steps().size(), 9);
    const GeneralDiagnosticStepResult &failed = report.steps()[1];
    EXPECT_EQ(failed.title, "Integridade do Windows");
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.summary, "Esta etapa falhou, mas as próximas foram mantidas.");
    EXPECT_EQ(failed.details, "Não foi possível interpretar o diagnóstico retornado pelo Windows.");
    EXPECT_TRUE(failed.metrics.isEmpty());

    // The failed step's closing value stays at its band end, 32, and says that the run continues.
    // The drivers step then opens at that same 32.
    const qsizetype end = recording.progressAtStep[1];
    EXPECT_EQ(recording.progress[end],
              (GeneralDiagnosticProgress{32, "Integridade do Windows não concluído; continuando", "integrity", false}));
    EXPECT_EQ(recording.progress[end + 1], (GeneralDiagnosticProgress{32, "Drivers e dispositivos", "drivers", false}));
    EXPECT_NE(report.steps()[2].status, Status::failed);
    // One failed step is enough to make the whole report critical, in line with the report test
    // further down.
    EXPECT_EQ(report.overallStatus(), Status::critical);
    EXPECT_EQ(report.count(Status::failed), 1);
}

// Only the integrity scan gets a 1 ms limit; its repair limit and the other parts keep the values
// from parts().
TEST_F(GeneralDiagnostic, AnIntegrityScanThatTimesOutIsAFailedStepWithItsOwnMessageAndTheDriversFollow) {
    GeneralDiagnosticParts withParts = parts();
    withParts.integrityService = SystemIntegrityService(1ms, 20s, 5s);
    const auto [report, recording] = run(withParts);

    ASSERT_EQ(report.steps().size(), 9);
    const GeneralDiagnosticStepResult &failed = report.steps()[1];
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.summary, "Esta etapa falhou, mas as próximas foram mantidas.");
    // The expected text quotes 25 minutes, which matches the default scan limit of 1500 s, not the
    // 1 ms limit set in this test.
    EXPECT_EQ(failed.details, "O diagnóstico ultrapassou o limite de 25 minutos.");
    const qsizetype end = recording.progressAtStep[1];
    // The guard makes sure a value after the closing one exists before index end + 1 is read.
    ASSERT_LT(end + 1, recording.progress.size());
    EXPECT_EQ(recording.progress[end],
              (GeneralDiagnosticProgress{32, "Integridade do Windows não concluído; continuando", "integrity", false}));
    EXPECT_EQ(recording.progress[end + 1], (GeneralDiagnosticProgress{32, "Drivers e dispositivos", "drivers", false}));
    EXPECT_NE(report.steps()[2].status, Status::failed);
}

// The default constructor's limits in minutes: inventory 35 s, scan 25, repair 45, drivers 10,
// toolkit long 30.
TEST(GeneralDiagnosticParts, TheDefaultServiceRunsThePartsWithTheProgramsTimeOuts) {
    const GeneralDiagnosticService service;
    EXPECT_EQ(service.machineService().timeout(), 35s);
    EXPECT_EQ(service.integrityService().scanTimeout(), 1500s);
    EXPECT_EQ(service.integrityService().repairTimeout(), 2700s);
    EXPECT_EQ(service.driverService().timeout(), 600s);
    EXPECT_EQ(service.toolkitService().scanTimeout(), 25s);
    EXPECT_EQ(service.toolkitService().longTimeout(), 1800s);
    EXPECT_EQ(service.memoryTestMegabytes(), 128);
}

// When the inventory fails there is no machine report; a time-out's details carry the exception
// name before the runner's own text.
TEST_F(GeneralDiagnostic, AFailedInventoryLeavesNoMachineReportAndATimeOutKeepsTheRunnersText) {
    GeneralDiagnosticParts withParts = parts();
    withParts.machineService = TechnicalMachineService(1ms);
    const auto [report, recording] = run(withParts);
    ASSERT_EQ(report.steps().size(), 9);
    EXPECT_EQ(report.steps()[0].status, Status::failed);
    EXPECT_EQ(report.steps()[0].details, "TimeoutException: Processo técnico excedeu o tempo limite.");
    EXPECT_FALSE(report.machineReport().has_value());
}

TEST_F(GeneralDiagnostic, APowerShellThatCannotStartFailsEachScriptStepWithItsOwnTextForm) {
    // Points the session at a PowerShell path that does not exist, so each script step fails when
    // its process is started.
    environment_.set("VYN_POWERSHELL", dir_.filePath("nao-existe").toLocal8Bit());
    const auto [report, recording] = run(parts());
    // Triage fails too, so the volume tests are dropped; the memory test needs no PowerShell.
    ASSERT_EQ(report.steps().size(), 7);
    // Integrity and drivers put their own text in front of the start error, while the other script
    // steps keep the exception's form. Step 4, the memory test, is not listed because it does not
    // fail.
    const struct {
        qsizetype step;
        const char *detailsStart;
    } cases[] = {{0, "ProcessException: "},
                 {1, "Não foi possível iniciar o diagnóstico: "},
                 {2, "Não foi possível consultar os drivers: "},
                 {3, "ProcessException: "},
                 {5, "ProcessException: "},
                 {6, "ProcessException: "}};
    for (const auto &c : cases) {
        const GeneralDiagnosticStepResult &step = report.steps()[c.step];
        SCOPED_TRACE(step.title.toStdString());
        EXPECT_EQ(step.status, Status::failed);
        EXPECT_TRUE(step.details.startsWith(QString::fromUtf8(c.detailsStart))) << step.details.toStdString();
        // Each message must also carry text after its fixed start, meaning the start error itself
        // is included.
        EXPECT_GT(step.details.size(), QString::fromUtf8(c.detailsStart).size());
    }
    // The memory step still succeeds, and its first metric gives the size it tested, 128 MB.
    EXPECT_NE(report.steps()[4].status, Status::failed);
    EXPECT_EQ(GeneralDiagnosticService::memoryTestMegabytes(), 128);
    EXPECT_EQ(report.steps()[4].metrics.value(0).second,
              QString::number(GeneralDiagnosticService::memoryTestMegabytes()) + " MB");
}

TEST_F(GeneralDiagnostic, AFailedTriageDropsTheVolumeTestsAndSplitsTheBandInThree) {
    // An empty triage answer fails triage, so the volume tests are dropped and only memory,
    // security and network share the band.
    answerScript("toolkit-triage", "");
    const auto [report, recording] = run(parts());
    const QList<Band> bands = bandsOf(recording);
    EXPECT_EQ(stepIds(bands).mid(3), QStringList({"triage", "memory-quick", "security-quick", "network"}));
    // Three bands over 40 points: 60 + 13.3 = 73.3 → 73 and 60 + 26.7 = 86.7 → 87.
    EXPECT_EQ(shared(bands), QList<int>({60, 73, 87, 100}));
    ASSERT_EQ(report.steps().size(), 7);
    EXPECT_EQ(report.steps()[3].status, Status::failed);
    EXPECT_EQ(report.steps()[3].title, "Triagem da bancada");
}

// The asker goes while one step's part is at work (on its first progress of its own): that part ends at once,
// its script killed, no later step starts, nothing more is told and the run fails as cancelled.
TEST_F(GeneralDiagnostic, AnAskerThatGoesEndsTheRunningStepAndTheRun) {
    // Cancels once at each step in turn, from inventory to network, with a fresh service,
    // recording and asker for every step.
    const QStringList stepsInOrder = {"machine",      "integrity",    "drivers",        "triage", "disk-scan-C:",
                                      "disk-read-C:", "memory-quick", "security-quick", "network"};
    for (qsizetype index = 0; index < stepsInOrder.size(); ++index) {
        const QString stepId = stepsInOrder[index];
        SCOPED_TRACE(stepId.toStdString());
        // A marker that is unique to this step and this process tags every process the run starts,
        // so leftover processes can be found afterwards.
        const QByteArray marker = "general-asker-" + stepId.toLatin1() + '-' + vyn::test::uniqueProcessMarker();
        environment_.set("VYN_TEST_TREE", marker);
        auto asker = std::make_unique<QObject>();
        Recording recording;
        qsizetype toldAtCancel = -1;
        const GeneralDiagnosticService service(parts());
        auto running = service.run(
            [&](const GeneralDiagnosticProgress &value) {
                recording.progress.append(value);
                // Only a stage that carries " · " comes from the part itself, which shows that the
                // part is already at work.
                const bool partSpeaks = value.stepId == stepId && value.stage.contains(QStringLiteral(" · "));
                if (partSpeaks && toldAtCancel < 0) {
                    toldAtCancel = 0;
                    // Setting toldAtCancel to 0 keeps a second timer from being queued. The
                    // zero-delay timer destroys the asker from the event loop after this listener
                    // has returned, and counts the values told up to that moment.
                    QTimer::singleShot(0, [&] {
                        toldAtCancel = recording.progress.size();
                        asker.reset();
                    });
                }
            },
            [&](const GeneralDiagnosticStepResult &step) { recording.steps.append(step); }, asker.get());

        // References captured by the listeners stay valid, since runTask blocks until the run ends
        // within this loop pass.
        EXPECT_THROW(runTask(std::move(running), 60s), vyn::CancelledError);
        // Steps before the cancelled one were all handed on; neither the cancelled step nor any
        // later step was handed on.
        EXPECT_EQ(recording.steps.size(), index);
        EXPECT_EQ(recording.progress.size(), toldAtCancel);
        // The cancelled part's script, with any processes it started, must be gone, and the
        // session's temporary folder must be empty.
        EXPECT_TRUE(vyn::test::livingProcessesMarked(marker).isEmpty());
        EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
    }
}

// Destroying the asker only after the run has finished must not change the report when it is
// compared with a run that had no asker.
TEST_F(GeneralDiagnostic, AnAskerThatOutlivesTheRunChangesNothing) {
    auto asker = std::make_unique<QObject>();
    const GeneralDiagnosticService service(parts());
    // Empty listeners are passed, so the run works without anyone listening.
    const GeneralDiagnosticReport report = runTask(service.run({}, {}, asker.get()), 120s);
    asker.reset();
    const auto [unbound, recording] = run(parts());
    ASSERT_EQ(report.steps().size(), unbound.steps().size());
    for (qsizetype k = 0; k < report.steps().size(); ++k) {
        EXPECT_EQ(report.steps()[k].status, unbound.steps()[k].status) << k;
        EXPECT_EQ(report.steps()[k].summary, unbound.steps()[k].summary) << k;
    }
    EXPECT_EQ(report.count(Status::failed), 0);
}

TEST(GeneralDiagnosticBands, SharedBandsAndPartProgressStayInTheirBand) {
    // sharedBands(n) splits 60–100 into n bands that meet at their edges, and the last band always
    // ends at 100.
    EXPECT_EQ(GeneralDiagnosticService::sharedBands(3), (QList<std::pair<int, int>>{{60, 73}, {73, 87}, {87, 100}}));
    EXPECT_EQ(GeneralDiagnosticService::sharedBands(5),
              (QList<std::pair<int, int>>{{60, 68}, {68, 76}, {76, 84}, {84, 92}, {92, 100}}));
    EXPECT_EQ(GeneralDiagnosticService::sharedBands(7),
              (QList<std::pair<int, int>>{{60, 66}, {66, 71}, {71, 77}, {77, 83}, {83, 89}, {89, 94}, {94, 100}}));
    // bandPercent maps a part's percent into a band: 50 in 60–73 gives 66.5 → 67, and 25 in 60–66
    // gives 61.5 → 62. A part percent above 100 is clamped to the band end and one below 0 to the
    // band start.
    const struct {
        int start, end, part, expected;
    } cases[] = {{12, 32, 50, 22}, {12, 32, 120, 32}, {12, 32, -5, 12}, {0, 12, 0, 0},
                 {52, 60, 100, 60}, {60, 73, 50, 67}, {60, 66, 25, 62}};
    for (const auto &c : cases)
        EXPECT_EQ(GeneralDiagnosticService::bandPercent(c.start, c.end, c.part), c.expected) << c.part;
}

TEST(GeneralDiagnosticReportTest, OverallStatusAndCounts) {
    // A step with a given status and placeholder texts.
    const auto step = [](Status status) { return GeneralDiagnosticStepResult{"t", status, "s", "", {}}; };
    // An empty report is healthy and counts zero for every status.
    EXPECT_EQ(GeneralDiagnosticReport().overallStatus(), Status::healthy);
    for (Status status : {Status::healthy, Status::attention, Status::critical, Status::unavailable, Status::failed})
        EXPECT_EQ(GeneralDiagnosticReport().count(status), 0);
    const struct {
        QList<Status> steps;
        Status overall;
    } cases[] = {
        {{Status::healthy, Status::healthy}, Status::healthy},
        {{Status::healthy, Status::failed, Status::healthy}, Status::critical},
        {{Status::healthy, Status::unavailable}, Status::attention},
        {{Status::attention, Status::critical}, Status::critical},
    };
    // The worst status wins: a failed step counts as critical and an unavailable one as attention.
    for (const auto &c : cases) {
        QList<GeneralDiagnosticStepResult> steps;
        for (Status status : c.steps)
            steps.append(step(status));
        const GeneralDiagnosticReport report(std::nullopt, steps);
        EXPECT_EQ(report.overallStatus(), c.overall);
        EXPECT_EQ(report.count(c.steps.first()), c.steps.count(c.steps.first()));
    }
}

// A triage that breaks no rule: administrator, one volume, two modules, Defender on with 1-day
// signatures, one adapter.
TechnicianToolkitReport healthyTriage() {
    TechnicianToolkitReport report;
    report.isAdministrator = true;
    report.volumes = {TechnicianVolume{"C:", "Windows", "NTFS", 1000, 500, true}};
    report.memory.moduleCount = 2;
    // 17179869184 bytes is 16 × 2^30, shown as the metric "16 GB".
    report.memory.totalBytes = 17179869184;
    report.security.defenderAvailable = true;
    report.security.antivirusEnabled = report.security.realTimeProtectionEnabled =
        report.security.behaviorMonitorEnabled = true;
    report.security.signatureAgeDays = 1;
    report.networkAdapters = {TechnicianNetworkAdapter{"Ethernet", 1000.0, {}, {}, {}}};
    report.manufacturer.manufacturer = "ASUS";
    report.manufacturer.model = "PRIME";
    return report;
}

TEST(GeneralDiagnosticSteps, TriageStatusFollowsItsRulesInOrder) {
    // Each case changes one thing in the healthy triage; a critical rule wins over attention, as
    // the threat with no volume shows.
    const struct {
        const char *name;
        std::function<void(TechnicianToolkitReport &)> change;
        Status expected;
    } cases[] = {
        {"everything present", [](auto &) {}, Status::healthy},
        {"active threat", [](auto &r) { r.security.activeThreats = 1; }, Status::critical},
        {"3 bad pages", [](auto &r) { r.memory.lastTestFound = true; r.memory.badPages = 3; }, Status::critical},
        {"threat beats missing volume", [](auto &r) { r.security.activeThreats = 2; r.volumes.clear(); },
         Status::critical},
        {"unknown bad pages", [](auto &r) { r.memory.lastTestFound = true; }, Status::attention},
        {"0 bad pages", [](auto &r) { r.memory.lastTestFound = true; r.memory.badPages = 0; }, Status::healthy},
        {"no volume", [](auto &r) { r.volumes.clear(); }, Status::attention},
        {"no module", [](auto &r) { r.memory.moduleCount = 0; }, Status::attention},
        {"no adapter", [](auto &r) { r.networkAdapters.clear(); }, Status::attention},
        {"real-time off", [](auto &r) { r.security.realTimeProtectionEnabled = false; }, Status::attention},
        {"old signatures", [](auto &r) { r.security.signatureAgeDays = 8; }, Status::attention},
        {"7-day signatures", [](auto &r) { r.security.signatureAgeDays = 7; }, Status::healthy},
        {"unknown signature age", [](auto &r) { r.security.signatureAgeDays.reset(); }, Status::attention},
        {"no Defender", [](auto &r) {
             r.security = {};
             // The signature age is cleared as well, so the healthy result does not rest on
             // whatever age the empty struct might hold.
             r.security.signatureAgeDays.reset();
         }, Status::healthy},
    };
    for (const auto &c : cases) {
        TechnicianToolkitReport report = healthyTriage();
        c.change(report);
        EXPECT_EQ(GeneralDiagnosticService::toolkitStep(report).status, c.expected) << c.name;
    }
    const GeneralDiagnosticStepResult step = GeneralDiagnosticService::toolkitStep(healthyTriage());
    // The summary counts the volumes, modules and adapters, and the details give the manufacturer
    // and model.
    EXPECT_EQ(step.summary, "1 volume(s), 2 módulo(s) de RAM e 1 rede(s) ativa(s).");
    EXPECT_EQ(step.details, "Fabricante: ASUS · modelo: PRIME");
    EXPECT_EQ(step.metrics, (TechnicianMetrics{{"Administrador", "sim"}, {"Volumes", "1"}, {"RAM", "16 GB"}}));
    TechnicianToolkitReport unknownMemory = healthyTriage();
    // With total memory at 0 the RAM metric, the last one, reads "não informado" instead of a
    // size.
    unknownMemory.memory.totalBytes = 0;
    EXPECT_EQ(GeneralDiagnosticService::toolkitStep(unknownMemory).metrics.last().second, "não informado");
}

// The stand-in's PC protected by another antivirus, Defender beside it in passive mode with its real-time
// protection off: nothing in its triage calls for attention.
TEST(GeneralDiagnosticSteps, ADefenderInPassiveModeBesideAnotherAntivirusLeavesTheTriageHealthy) {
    // Defender in passive mode with real-time protection off, beside another antivirus, must not
    // count as attention.
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/machines/defender-passive/technician/toolkit-triage.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TechnicianToolkitReport report =
        TechnicianToolkitReport::fromJson(QJsonDocument::fromJson(file.readAll()).object(), TechnicalInstant{0});
    // The precondition is checked first, so the healthy result really covers real-time protection
    // being off.
    ASSERT_FALSE(report.security.realTimeProtectionEnabled);
    EXPECT_EQ(GeneralDiagnosticService::toolkitStep(report).status, Status::healthy);
}

TEST(GeneralDiagnosticSteps, ADeviceWithoutDriverIsCriticalAndListed) {
    DriverDiagnosticReport report;
    InstalledDriverInfo ok;
    ok.deviceName = "Placa de rede";
    ok.deviceClass = "NET";
    ok.provider = "Intel";
    ok.version = "1.0";
    ok.infName = "oem1.inf";
    ok.isSigned = true;
    ok.date = QDateTime::currentDateTimeUtc();
    InstalledDriverInfo missing;
    missing.deviceName = "Dispositivo PCI";
    // Problem code 28 together with no installed driver makes this device count as having no
    // driver.
    missing.problemCode = 28;
    missing.hasInstalledDriver = false;
    report.drivers = {missing, ok};
    report.scannedAt = QDateTime::currentDateTime();
    // One device without a driver makes the step critical, and that device is listed in the
    // details.
    const GeneralDiagnosticStepResult step = GeneralDiagnosticService::driverStep(report);
    EXPECT_EQ(step.status, Status::critical);
    EXPECT_EQ(step.summary, "1 dispositivo(s) estão sem driver instalado.");
    const QStringList lines = step.details.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Drivers inventariados: 2");
    EXPECT_EQ(lines[1], "Dispositivos sem driver: 1");
    // The device has no class, so its entry reads "classe não informada".
    EXPECT_EQ(lines[2], "  • Dispositivo PCI · classe não informada · Driver não instalado");
    EXPECT_EQ(lines[3], "Windows Update: consulta online não incluída na análise geral rápida.");
    ASSERT_EQ(step.metrics.size(), 7);
    EXPECT_EQ(step.metrics[2], std::make_pair(QString("Sem driver"), QString("1")));

    // With only the healthy driver and a failed online search that was asked for: attention.
    report.drivers = {ok};
    // Once the online search was asked for and failed, its error replaces the "not included" note
    // and the status drops to attention.
    report.includeOnlineUpdates = true;
    report.updateError = "Serviço indisponível";
    const GeneralDiagnosticStepResult online = GeneralDiagnosticService::driverStep(report);
    EXPECT_EQ(online.status, Status::attention);
    EXPECT_TRUE(online.details.endsWith("Windows Update: Serviço indisponível"));
    EXPECT_FALSE(online.details.contains("não incluída"));
}

TEST(GeneralDiagnosticSteps, IntegrityAndOperationSteps) {
    // An integrity check with the given status and fixed title and summary.
    const auto check = [](IntegrityCheckStatus status) {
        IntegrityCheckResult result;
        result.title = "DISM";
        result.summary = "ok";
        result.status = status;
        return result;
    };
    const struct {
        QList<IntegrityCheckStatus> checks;
        Status expected;
    } cases[] = {
        {{IntegrityCheckStatus::healthy}, Status::healthy},
        {{IntegrityCheckStatus::healthy, IntegrityCheckStatus::unavailable}, Status::attention},
        {{IntegrityCheckStatus::attention, IntegrityCheckStatus::error}, Status::critical},
    };
    for (const auto &c : cases) {
        SystemIntegrityReport report;
        for (IntegrityCheckStatus status : c.checks)
            report.checks.append(check(status));
        // An unavailable check gives attention and an error check gives critical.
        EXPECT_EQ(GeneralDiagnosticService::integrityStep(report).status, c.expected);
    }
    SystemIntegrityReport healthy;
    healthy.checks = {check(IntegrityCheckStatus::healthy), check(IntegrityCheckStatus::healthy)};
    const GeneralDiagnosticStepResult step = GeneralDiagnosticService::integrityStep(healthy);
    EXPECT_EQ(step.summary, "As verificações concluídas não encontraram corrupção.");
    EXPECT_EQ(step.details, "DISM: ok\nDISM: ok");
    // The details join each check as title: summary, one per line. The report's administrator flag
    // is left at its default, hence "não".
    EXPECT_EQ(step.metrics, (TechnicianMetrics{{"Verificações", "2"}, {"Administrador", "não"}}));

    TechnicianOperationResult operation;
    operation.status = TechnicianDiagnosticStatus::unavailable;
    operation.title = "Leitura do disco C:";
    operation.summary = "s";
    operation.metrics = {{"a", "b"}};
    // A toolkit operation keeps its status, title and metrics when it is turned into a step.
    const GeneralDiagnosticStepResult mapped = GeneralDiagnosticService::operationStep(operation);
    EXPECT_EQ(mapped.status, Status::unavailable);
    EXPECT_EQ(mapped.title, "Leitura do disco C:");
    EXPECT_EQ(mapped.metrics, operation.metrics);
}

} // namespace

// The machine step's event count is the five stability counters summed wide: counters read at the largest
// int never wrap to a negative count, and negative counters never take it below 0.
TEST(GeneralDiagnosticSteps, MachineStepSumsTheStabilityCountersWithoutOverflow) {
    // Sums of 2147483647 + 1, and five counters of 9e9 each, stop at the largest int; negative
    // counters stop at 0.
    const struct {
        const char *stability;
        const char *events;
    } cases[] = {
        {R"({"kernelPowerCount":2,"unexpectedShutdownCount":1,"wheaCount":0,"bugCheckCount":3,"storageErrorCount":4})",
         "10"},
        {R"({"kernelPowerCount":2147483647,"wheaCount":1})", "2147483647"},
        {R"({"kernelPowerCount":9000000000,"unexpectedShutdownCount":9000000000,"wheaCount":9000000000,)"
         R"("bugCheckCount":9000000000,"storageErrorCount":9000000000})",
         "2147483647"},
        {R"({"kernelPowerCount":-2147483648,"wheaCount":-5})", "0"},
    };
    for (const auto &c : cases) {
        // Only the stability object is given; the other fields of the machine answer are left out.
        const QJsonObject answer{{"stability", QJsonDocument::fromJson(QByteArray(c.stability)).object()}};
        const TechnicalMachineReport report =
            TechnicalMachineReport::fromJson(answer, TechnicalInstant::now());
        const GeneralDiagnosticStepResult step = GeneralDiagnosticService::machineStep(report);
        // The event count is the machine step's third metric.
        ASSERT_EQ(step.metrics.size(), 3) << c.stability;
        EXPECT_EQ(step.metrics[2], (std::pair<QString, QString>{"Eventos", c.events})) << c.stability;
    }
}
