#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The real program under the offscreen platform, on the stand-in PowerShell's sample machine, with its own
// home and temporary folders; the test reads the state lines it prints on request and ends it.
class VynCoreProcess {
public:
    explicit VynCoreProcess(const QStringList &arguments = {}, const QStringList &extraEnvironment = {}) {
        const QString home = folder_.path();
        for (const char *name : {"home", "temp", "local", "roaming", "cache"})
            QDir(home).mkpath(QString::fromLatin1(name));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VYN_POWERSHELL"), QStringLiteral(VYN_TOOLS_DIR "/vyn-powershell"));
        environment.insert(QStringLiteral("VYN_REPORT_STATE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("VYN_AUTOMATIC_UPDATE_CHECK"), QStringLiteral("0"));
        environment.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
        environment.insert(QStringLiteral("USERPROFILE"), home + QStringLiteral("/home"));
        environment.insert(QStringLiteral("TEMP"), home + QStringLiteral("/temp"));
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/temp"));
        environment.insert(QStringLiteral("LOCALAPPDATA"), home + QStringLiteral("/local"));
        environment.insert(QStringLiteral("APPDATA"), home + QStringLiteral("/roaming"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        // Nothing it might try to reach leaves the machine.
        environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("VYN_STANDIN_LOG"), folder_.filePath(QStringLiteral("standin-log.jsonl")));
        for (const QString &entry : extraEnvironment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(environment);
        process_.setProgram(QStringLiteral(VYN_APP_PATH));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { output_ += QString::fromUtf8(process_.readAllStandardOutput()); });
        process_.start();
    }

    ~VynCoreProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool started() { return process_.waitForStarted(10000); }
    bool waitForLine(const QString &line, int timeoutMs = 60000) {
        return QTest::qWaitFor(
                   [&] { return output_.split(QLatin1Char('\n')).contains(line) || !isRunning(); },
                   timeoutMs) &&
               output_.split(QLatin1Char('\n')).contains(line);
    }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    QString output() const { return output_; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    bool waitForExit(int timeoutMs = 30000) {
        return QTest::qWaitFor([&] { return !isRunning(); }, timeoutMs);
    }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    // What the stand-in PowerShell was asked to run, one JSON line per run.
    QString standInLog() const {
        QFile file(folder_.filePath(QStringLiteral("standin-log.jsonl")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    QString output_;
};

TEST(VynCoreProcessTest, OpensTheWindowAndScansTheStandInMachine) {
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(VYN_TOOLS_DIR "/vyn-powershell")));
    VynCoreProcess program;
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine(QStringLiteral("vyn-core: first-frame")))
        << program.output().toStdString() << program.errors().toStdString();
    EXPECT_TRUE(program.waitForLine(QStringLiteral("vyn-core: scan success")))
        << program.output().toStdString() << program.errors().toStdString();
    const QStringList lines = program.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Its version first, the one the updater compares.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("vyn-core: version " VYN_VERSION));
    // One scan, started by the first frame: scanning, then success.
    EXPECT_EQ(
        lines.filter(QStringLiteral("vyn-core: scan ")),
        QStringList({QStringLiteral("vyn-core: scan scanning"), QStringLiteral("vyn-core: scan success")}));
    EXPECT_TRUE(program.isRunning());
}

// Asked to search the stores after its scan, the program reads the stores' pages with the readers on their
// threads and reports the end: curl is a script that answers every store with KaBuM's search page.
TEST(VynCoreProcessTest, SearchesTheStoresOnRequestOnceTheScanSucceeded) {
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString curl = tools.filePath(QStringLiteral("curl"));
    {
        QFile script(curl);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec cat '" VYN_TEST_FIXTURES "/store/kabum_search.html'\n");
    }
    QFile::setPermissions(curl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    VynCoreProcess program({}, {QStringLiteral("VYN_REPORT_STORE_SEARCH=Ryzen 5 5600"),
                                QStringLiteral("VYN_CURL=") + curl});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.output().contains(QStringLiteral("vyn-core: store-search ")) || !program.isRunning(); },
        60000))
        << program.output().toStdString() << program.errors().toStdString();
    const QStringList lines = program.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList reported = lines.filter(QStringLiteral("vyn-core: store-search "));
    ASSERT_EQ(reported.size(), 1) << program.output().toStdString();
    // The search comes after the scan's analysis, and KaBuM's page gives its five offers.
    EXPECT_GT(lines.indexOf(reported.first()), lines.indexOf(QStringLiteral("vyn-core: scan success")));
    EXPECT_EQ(reported.first(), QStringLiteral("vyn-core: store-search 6 stores, 5 offers"));
    EXPECT_TRUE(program.isRunning());
}

// "--open-system-repair" on the stand-in's elevated machine: the integrity screen tests the rights and
// repairs by itself after the first frame, without a dialog and without starting another copy.
TEST(VynCoreProcessTest, TheRepairFlagRepairsInAnElevatedCopy) {
    VynCoreProcess program({QStringLiteral("--open-system-repair")}, {QStringLiteral("VYN_STANDIN_MACHINE=administrator")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine(QStringLiteral("vyn-core: first-frame"))) << program.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.standInLog().contains(QStringLiteral("# vyn-script: system-repair")); }, 30000))
        << program.standInLog().toStdString();
    EXPECT_TRUE(program.standInLog().contains(QStringLiteral("# vyn-script: is-administrator")));
    EXPECT_FALSE(program.standInLog().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
    EXPECT_TRUE(program.isRunning());
}

// The real program started with either flag on the stand-in's machine without administrator rights (a copy
// whose elevated start came up before Windows granted them): it tests the rights once, starts no second copy
// and keeps running with the administrator notice on screen.
class VynCoreWithoutRights : public ::testing::TestWithParam<const char *> {};

TEST_P(VynCoreWithoutRights, AFlaggedCopyStartsNoSecondOne) {
    VynCoreProcess program({QString::fromLatin1(GetParam())});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine(QStringLiteral("vyn-core: first-frame"))) << program.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.standInLog().contains(QStringLiteral("# vyn-script: is-administrator")); }, 30000))
        << program.standInLog().toStdString();
    // A second copy would be started as soon as the administrator test answered, and this one would end.
    EXPECT_FALSE(program.waitForExit(5000)) << program.errors().toStdString();
    EXPECT_FALSE(program.standInLog().contains(QStringLiteral("# vyn-script: relaunch-as-administrator")));
    EXPECT_TRUE(program.isRunning());
}

INSTANTIATE_TEST_SUITE_P(BothFlags, VynCoreWithoutRights,
                         ::testing::Values("--open-general-diagnostic", "--open-system-repair"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "GeneralDiagnostic" : "SystemRepair");
                         });

} // namespace
