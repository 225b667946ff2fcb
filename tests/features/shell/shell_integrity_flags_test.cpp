/*
 * Feeds command-line start flags through readStartFlags into the shell rig, then watches the
 * system-integrity screen's controller and a JSON-lines log written by the program that
 * VYN_POWERSHELL names. Each test sets the VYN_STANDIN_ variables that shape the machine that
 * program reports, starts the shell, and then checks two things: whether an elevated relaunch was
 * asked for, by its marker in the log, and whether the program tried to end, by the exit codes
 * captured in place of a real exit.
 */
#include "features/feature_test_helpers.h"
#include "features/integrity/system_integrity_page.h"
#include "features/shell/vyn_core_app.h"
#include "shell_test_rig.h"
#include "support/scoped_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The repair flag read from the command line, through the shell, to the integrity screen and the real
// integrity service on the PowerShell stand-in.
class ShellIntegrityFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log file lives inside this temporary folder, so without a valid folder no test has a
        // place for the log.
        ASSERT_TRUE(folder.isValid());
        environment.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        environment.set("VYN_STANDIN_LOG", log().toLocal8Bit());
        // Clears the six settings so that a value left in the process environment cannot reach a
        // test that does not set it itself.
        for (const char *name : {"VYN_STANDIN_MACHINE", "VYN_STANDIN_ELEVATION", "VYN_STANDIN_EXIT_CODE",
                                 "VYN_STANDIN_STDERR", "VYN_STANDIN_SLEEP_MS", "VYN_STANDIN_ANSWER"})
            environment.unset(name);
        // Exiting is replaced by recording the code, so a test can check whether and with which
        // code the program would have ended; an empty list means no exit was asked for.
        rig.options.exitProgram = [this](int code) { exitCodes.append(code); };
    }

    // Reads the arguments the way the program does and hands the two booleans to the rig's build.
    // It uses EXPECT, not ASSERT, for the first frame because a fatal assertion cannot return from
    // a function that returns a reference.
    SystemIntegrityPage &start(const QStringList &arguments) {
        const VynStartFlags flags = readStartFlags(arguments);
        rig.build(flags.openGeneralDiagnostic, flags.openSystemRepair);
        rig.shell->show();
        EXPECT_TRUE(rig.waitForFirstFrame());
        return *qobject_cast<SystemIntegrityPage *>(rig.shell->screen(destination::systemIntegrity));
    }

    QString log() const { return folder.filePath(QStringLiteral("standin.jsonl")); }
    // Gives an empty string while the program has not yet created the log, so each contains()
    // check reads false until something was written.
    QString logText() const {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder;
    test::ScopedEnvironment environment;
    test::ShellRig rig;
    // Every code passed to exitProgram, in the order the calls came.
    QList<int> exitCodes;
};

// With the machine set to "administrator", the repair flag makes the copy run the repair by
// itself: a report arrives, the controller is idle again, and there is no relaunch and no exit.
TEST_F(ShellIntegrityFlagsTest, AnElevatedCopyRepairsByItself) {
    environment.set("VYN_STANDIN_MACHINE", "administrator");
    SystemIntegrityPage &page = start({QStringLiteral("--open-system-repair")});
    EXPECT_EQ(rig.shell->selectedIndex(), destination::systemIntegrity);
    ASSERT_TRUE(test::waitUntil([&] { return page.controller().repairReport().has_value(); }))
        << page.controller().errorMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(page.controller().isBusy());
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(logText().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
}

// Only the elevation answer is set, so the machine keeps its rights-less default. The repair
// started by the flag ends in an error message instead of a relaunch, and only the explicit
// page.repair(true) leads to the relaunch marker and an exit with code 0.
TEST_F(ShellIntegrityFlagsTest, ACopyStillWithoutRightsWaitsForTheUser) {
    environment.set("VYN_STANDIN_ELEVATION", "accept");
    SystemIntegrityPage &page = start({QStringLiteral("--open-system-repair")});
    ASSERT_TRUE(test::waitUntil([&] { return page.controller().errorMessage().has_value(); }));
    EXPECT_FALSE(page.controller().isBusy());
    EXPECT_FALSE(logText().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
    EXPECT_TRUE(exitCodes.isEmpty());

    // The user's own confirmed repair does start the elevated copy, and the program then ends.
    page.repair(true);
    ASSERT_TRUE(test::waitUntil([&] { return !exitCodes.isEmpty(); }))
        << page.controller().errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(logText().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
}

// The general flag selects the integrity screen with the general view showing, and auto-starts the
// general run but not the repair.
TEST_F(ShellIntegrityFlagsTest, TheGeneralFlagOpensTheGeneralView) {
    SystemIntegrityPage &page = start({QStringLiteral("--open-general-diagnostic")});
    EXPECT_EQ(rig.shell->selectedIndex(), destination::systemIntegrity);
    EXPECT_TRUE(page.isShowingGeneral());
    EXPECT_TRUE(page.options().autoStartGeneralDiagnostic);
    EXPECT_FALSE(page.options().autoStartRepair);
    // The run it started by itself ends at the administrator test (the sample machine has no administrator
    // rights), and the program goes on.
    EXPECT_TRUE(test::waitUntil([&] { return logText().contains(QStringLiteral("# vyn-script: is-administrator")); }));
    EXPECT_TRUE(test::waitUntil([&] { return !page.isGeneralRunning(); }));
    EXPECT_TRUE(exitCodes.isEmpty());
}

// A copy started with either flag that still has no administrator rights (its elevated start came up before
// Windows granted them) never starts another copy: it shows the administrator notice and waits for the user.
struct StillWithoutRights {
    // Suffix gtest adds to each instance's test name.
    const char *name;
    // The single command-line argument passed to start().
    const char *flag;
    // Text the page must come to show.
    const char *notice;
};

// Lets gtest print the flag for a failing case instead of the struct's raw bytes.
void PrintTo(const StillWithoutRights &c, std::ostream *out) {
    *out << c.flag;
}

class ShellIntegrityFlagWithoutRights : public ShellIntegrityFlagsTest,
                                         public ::testing::WithParamInterface<StillWithoutRights> {};

// No VYN_STANDIN_ value is set, so the administrator check is logged but no relaunch follows. The
// shell stays visible, with neither the repair nor the general run still busy.
TEST_P(ShellIntegrityFlagWithoutRights, ShowsTheNoticeAndStartsNoSecondCopy) {
    SystemIntegrityPage &page = start({QString::fromUtf8(GetParam().flag)});
    const QString notice = QString::fromUtf8(GetParam().notice);
    ASSERT_TRUE(test::waitUntil([&] { return test::showsText(&page, notice); })) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("# vyn-script: is-administrator")));
    EXPECT_FALSE(logText().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(page.controller().isBusy());
    EXPECT_FALSE(page.isGeneralRunning());
    EXPECT_TRUE(rig.shell->isVisible());
}

// The name lambda yields instance names such as
// BothFlags/ShellIntegrityFlagWithoutRights.ShowsTheNoticeAndStartsNoSecondCopy/SystemRepair.
INSTANTIATE_TEST_SUITE_P(
    BothFlags, ShellIntegrityFlagWithoutRights,
    ::testing::Values(
        StillWithoutRights{"GeneralDiagnostic", "--open-general-diagnostic",
                           "O teste geral exige permissão de administrador. Reabra o VYN Core pelo botão do teste "
                           "geral."},
        StillWithoutRights{"SystemRepair", "--open-system-repair",
                           "O reparo exige permissão de administrador. Reabra o VYN Core pelo botão de reparo."}),
    [](const ::testing::TestParamInfo<StillWithoutRights> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn
