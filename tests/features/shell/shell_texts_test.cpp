// Everything the program shows, copies or prints, read as a user would after a scan: no raw boolean, empty
// value or English word reaches the user, and a memory size reads the same everywhere.
#include "features/feature_test_helpers.h"
#include "features/drivers/driver_diagnostics_page.h"
#include "features/shell/shell_destinations.h"
#include "features/stress/stress_test_page.h"
#include "features/technical_centre/technical_center_page.h"
#include "features/technical_centre/technical_centre_controller.h"
#include "services/report/pdf_tools.h"
#include "services/report/report_service.h"
#include "services/report/technical_report_service.h"
#include "services/technician/general_diagnostic_service.h"
#include "shell_test_rig.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"
#include "theme/vyn_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::ShellRig;

// The technician scripts answered by the stand-ins from the default machine, with live sensors of a desktop.
class StandInMachine {
public:
    // Points the technician scripts at the tools in VYN_TOOLS_DIR, the sensors at the
    // desktop-k10temp fixture tree and the machine named default, with no delay between answered
    // lines; the variables are set through environment_, so each test creates this object before
    // its rig to have them in place when the shell starts.
    StandInMachine() {
        environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/vyn-nvidia-smi"));
        environment_.set("VYN_SYSFS_ROOT", QByteArray(VYN_TEST_FIXTURES "/machines/desktop-k10temp"));
        environment_.set("VYN_STANDIN_MACHINE", "default");
        environment_.set("VYN_STANDIN_LINE_DELAY_MS", "0");
    }

private:
    test::ScopedEnvironment environment_;
};

// Joins the flagged texts one per line, so a failed expectation lists every offending text at
// once.
QString failures(const QStringList &found) {
    return found.join(u'\n');
}

// Finds the button by object name; the fatal ASSERT_NE only returns from this helper, so a caller
// keeps running after a missing button while the failure is still recorded.
void clickNamed(QWidget *root, const QString &name) {
    auto *button = root->findChild<QAbstractButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Parameterised by window size, each value running the whole walk below.
class ShownTexts : public testing::TestWithParam<QSize> {};

// At each screen size, and a grab of every look in VYN_SCREENSHOT_DIR when set.
TEST_P(ShownTexts, EveryDestinationAfterAScanSpeaksPortugueseAndShowsNoRawValue) {
    const QSize size = GetParam();
    VynTheme::dark().apply(*qApp);
    StandInMachine machine;
    ShellRig rig;
    VynCoreShell &shell = rig.show(false, false, size.width(), size.height());
    ASSERT_TRUE(rig.waitForFirstFrame());
    // The gate is opened with success only after the first frame, and the walk then waits until
    // the startup view is gone so none of its text is read.
    rig.gate.succeed();
    ASSERT_TRUE(test::waitUntil([&] { return !shell.isStartupVisible(); }));

    QStringList texts;
    const QString folder = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
    int shots = 0;
    // Each look drains pending events, gathers what the shell shows and requires it non-empty;
    // with a screenshot folder it also saves a grab named by size, a two-digit shot count and the
    // place, such as texts-1366x768-03-destination3.png, and shots only grows when a grab is
    // taken.
    const auto look = [&](const QString &where) {
        QCoreApplication::processEvents();
        const QStringList shown = test::shownTexts(&shell);
        EXPECT_FALSE(shown.isEmpty()) << where.toStdString();
        texts << shown;
        if (!folder.isEmpty()) {
            EXPECT_TRUE(shell.grab().save(QDir(folder).filePath(QStringLiteral("texts-%1x%2-%3-%4.png")
                                                                    .arg(size.width())
                                                                    .arg(size.height())
                                                                    .arg(shots++, 2, 10, QLatin1Char('0'))
                                                                    .arg(where))));
        }
    };
    // Every destination in turn; the transition must reach 1.0 so the texts read belong to the
    // page fully shown, not one sliding out.
    for (int index = 0; index < destination::count; ++index) {
        shell.goTo(index);
        ASSERT_TRUE(test::waitUntil([&] { return shell.pageTransitionValue() >= 1.0; }));
        look(QStringLiteral("destination%1").arg(index));
    }

    // The technical centre after its reading, in each of its four views, and the report it copies.
    shell.goTo(destination::technicalCenter);
    auto *centre = qobject_cast<TechnicalCenterPage *>(shell.screen(destination::technicalCenter));
    ASSERT_NE(centre, nullptr);
    // The views are clicked only once the controller holds a report, so every view is read after
    // the reading.
    ASSERT_TRUE(test::waitUntil([&] { return centre->controller().report().has_value(); }));
    for (const char *view : {"sensors", "workbench", "stability", "overview"}) {
        clickNamed(centre, QStringLiteral("technical-view-") + QLatin1String(view));
        ASSERT_TRUE(test::waitUntilStill(centre));
        look(QLatin1String(view));
    }
    // The clipboard is emptied first so the wait below ends on the newly copied report, never on
    // an older text.
    QApplication::clipboard()->clear();
    clickNamed(centre, QStringLiteral("copy-technical-report"));
    ASSERT_TRUE(test::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }));
    const QString copied = QApplication::clipboard()->text();
    // The copied report joins the shown texts line by line, so it passes through the same word
    // check.
    texts << copied.split(u'\n');

    // The workbench after its triage, in each of its sections, and the report it copies.
    clickNamed(centre, QStringLiteral("technical-view-workbench"));
    clickNamed(centre, QStringLiteral("scan-technical-workbench"));
    // The workbench scan starts after the view switch, and its sections are read only once its
    // report exists.
    ASSERT_TRUE(test::waitUntil([&] { return centre->workbench().report().has_value(); }));
    for (const char *section : {"disks", "memory", "security", "network", "manufacturer", "overview"}) {
        test::settle();
        clickNamed(centre, QStringLiteral("workbench-section-") + QLatin1String(section));
        ASSERT_TRUE(test::waitUntilStill(centre));
        look(QStringLiteral("workbench-") + QLatin1String(section));
    }
    QApplication::clipboard()->clear();
    test::settle();
    clickNamed(centre, QStringLiteral("copy-workbench-report"));
    ASSERT_TRUE(test::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }));
    const QString workbenchCopy = QApplication::clipboard()->text();
    texts << workbenchCopy.split(u'\n');

    // The stress screen with each duration chosen.
    shell.goTo(destination::stress);
    ASSERT_TRUE(test::waitUntil([&] { return shell.pageTransitionValue() >= 1.0; }));
    auto *stress = shell.screen(destination::stress);
    // Each duration is looked at straight after its click, without a transition wait.
    for (const int seconds : {15, 30, 60}) {
        clickNamed(stress, QStringLiteral("stress-duration-") + QString::number(seconds));
        look(QStringLiteral("stress%1").arg(seconds));
    }

    // The drivers after their scan.
    shell.goTo(destination::drivers);
    ASSERT_TRUE(test::waitUntil([&] { return shell.pageTransitionValue() >= 1.0; }));
    auto *drivers = qobject_cast<DriverDiagnosticsPage *>(shell.screen(destination::drivers));
    ASSERT_NE(drivers, nullptr);
    clickNamed(drivers, QStringLiteral("scan-drivers"));
    // Both the report and a still page are awaited, so the look below reads the finished result.
    ASSERT_TRUE(test::waitUntil([&] { return drivers->controller().report().has_value(); }));
    ASSERT_TRUE(test::waitUntilStill(drivers));
    look(QStringLiteral("drivers"));

    // All gathered texts, shown and copied, go through one check, and every flagged text is listed
    // in the failure message.
    const QStringList found = test::foreignWords(texts);
    EXPECT_TRUE(found.isEmpty()) << failures(found).toStdString();

    // The TPM line of the copied report must give each of its three states as a word.
    EXPECT_TRUE(copied.contains(QStringLiteral("TPM: Presente sim · pronto sim · ativo sim"))) << copied.toStdString();
}

// Names each instance by its size, such as 1366x768.
INSTANTIATE_TEST_SUITE_P(Sizes, ShownTexts,
                         testing::Values(QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)),
                         [](const testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// Before any run the remaining label reads 60s whichever of 15, 30 or 60 is picked, and it still
// reads 60s right after a start with 15 chosen.
TEST(StressReview, BeforeTheFirstRunTheTimeLeftIsTheEnginesDefaultWhateverIsChosen) {
    StandInMachine machine;
    ShellRig rig;
    VynCoreShell &shell = rig.show(false, false, 1366, 768);
    ASSERT_TRUE(rig.waitForFirstFrame());
    shell.goTo(destination::stress);
    QWidget *stress = shell.screen(destination::stress);
    auto *remaining = stress->findChild<QLabel *>(QStringLiteral("stress-remaining"));
    ASSERT_NE(remaining, nullptr);
    for (const int seconds : {15, 30, 60}) {
        clickNamed(stress, QStringLiteral("stress-duration-") + QString::number(seconds));
        EXPECT_EQ(remaining->text(), QStringLiteral("60s"));
    }
    // The review before the start too.
    clickNamed(stress, QStringLiteral("stress-duration-15"));
    clickNamed(stress, QStringLiteral("start-stress-test"));
    // The cancel button appearing is taken as the sign that the run has begun, and the last click
    // cancels that run.
    ASSERT_TRUE(test::waitUntil([&] { return shell.findChild<QPushButton *>("cancel-stress-test"); }));
    EXPECT_EQ(remaining->text(), QStringLiteral("60s"));
    QTest::mouseClick(shell.findChild<QPushButton *>("cancel-stress-test"), Qt::LeftButton);
}

// The laudo of a general diagnosis run on the stand-in machine, and the hardware report of the scanned PC.
TEST(PrintedTexts, BothReportsSpeakPortugueseAndShowNoRawValue) {
    StandInMachine machine;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes the document bytes to a file in the temporary folder and returns its PDF text; the
    // open check is an EXPECT because a fatal assertion cannot return from a lambda that yields a
    // QString.
    const auto textOf = [&](const QString &name, const QByteArray &document) {
        const QString file = folder.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document);
        out.close();
        return test::pdfText(file, 0, false);
    };

    const GeneralDiagnosticService diagnosis;
    // The general diagnosis runs with empty arguments under a 120 second limit and must yield a
    // machine report before its laudo is built.
    const GeneralDiagnosticReport report = test::runTask(diagnosis.run({}, {}), 120s);
    ASSERT_TRUE(report.machineReport().has_value());
    const QString laudo = textOf(QStringLiteral("laudo.pdf"),
                                 TechnicalReportService::buildDocument(QStringLiteral("Loja"), report,
                                                                       QDateTime::currentDateTime(), std::nullopt));
    // The hardware report is built from test::sampleMachine, not from the diagnosis.
    const QString hardware =
        textOf(QStringLiteral("hardware.pdf"), ReportService().buildDocument(test::sampleMachine(), {}, std::nullopt));

    // Both PDFs are checked line by line with the same word check as the shell texts.
    const QStringList found = test::foreignWords(laudo.split(u'\n') + hardware.split(u'\n'));
    EXPECT_TRUE(found.isEmpty()) << failures(found).toStdString();
    // The laudo carries the same TPM wording as the copied technical report, searched in its
    // flattened text.
    EXPECT_TRUE(test::flat(laudo).contains(QStringLiteral("Presente sim · pronto sim · ativo sim"))) << laudo.toStdString();
}

} // namespace
} // namespace vyn
