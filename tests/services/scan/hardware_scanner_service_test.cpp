#include "services/scan/hardware_scanner_service.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "services/analysis/bottleneck_service.h"
#include "services/technician/technician_script_protocol.h"
#include "support/powershell_errors.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>

using namespace std::chrono_literals;
using vyn::HardwareInventory;
using vyn::HardwareScannerService;
using vyn::test::runTask;

namespace {

QString readSource(const char *relativePath) {
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/") + QString::fromLatin1(relativePath));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath;
    return QString::fromUtf8(file.readAll());
}

// Scans through the PowerShell stand-in, whose faults each test sets.
class HardwareScan : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        for (const char *name : {"VYN_STANDIN_MACHINE", "VYN_STANDIN_EXIT_CODE", "VYN_STANDIN_STDERR",
                                 "VYN_STANDIN_SLEEP_MS", "VYN_STANDIN_FLOOD_BYTES", "VYN_STANDIN_MALFORMED",
                                 "VYN_STANDIN_GRANDCHILD", "VYN_STANDIN_ANSWER"})
            environment_.unset(name);
    }

    // Makes the stand-in print `contents` as its answer.
    void answerWith(const QByteArray &contents) {
        const QString path = dir_.filePath(QStringLiteral("answer.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        environment_.set("VYN_STANDIN_ANSWER", path.toLocal8Bit());
    }

    static HardwareInventory scan(std::chrono::milliseconds timeout = 25s) {
        return runTask(HardwareScannerService(timeout).scan(), 40s);
    }

    static QString scanFailure(std::chrono::milliseconds timeout = 25s) {
        try {
            scan(timeout);
        } catch (const vyn::HardwareScanException &error) {
            return error.message();
        }
        return QStringLiteral("(no HardwareScanException)");
    }

    QTemporaryDir dir_;
    vyn::test::ScopedEnvironment environment_;
};

} // namespace

TEST(HardwareScanScript, IsAsciiAndOpensWithItsTwoSettings) {
    const QString &script = HardwareScannerService::scanScript();
    const QStringList lines = script.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("$ErrorActionPreference = 'Stop'"));
    EXPECT_EQ(lines[1], QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8"));
    for (const QChar c : script)
        ASSERT_LT(c.unicode(), 128) << "non-ASCII character in the scan script";
    EXPECT_TRUE(script.contains(QLatin1String("ConvertTo-Json -Depth 6 -Compress")));
}

TEST(HardwareScanScript, WritesEveryKeyTheRecordReads) {
    // The record reads each key as member(object, "key"); a key the script never writes would silently read
    // as its fallback.
    const QString reader = readSource("src/domain/hardware_inventory.cpp");
    static const QRegularExpression read(QStringLiteral(R"re(member\(\s*\w+\s*,\s*"(\w+)"\s*\))re"));
    QSet<QString> keys;
    for (const QRegularExpressionMatch &match : read.globalMatch(reader))
        keys.insert(match.captured(1));
    ASSERT_GE(keys.size(), 40) << "the reader's keys were not found";

    const QString &script = HardwareScannerService::scanScript();
    for (const QString &key : keys) {
        const QRegularExpression written(QStringLiteral(R"((^|[\s{;])%1 = )").arg(key),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(written.match(script).hasMatch()) << key.toStdString();
    }
}

TEST(HardwareScanScript, IsPassedAsAnEncodedCommandOfItsUtf16LittleEndianBytes) {
    const QByteArray bytes = HardwareScannerService::utf16LittleEndian();
    const QString &script = HardwareScannerService::scanScript();
    ASSERT_EQ(bytes.size(), script.size() * 2);
    EXPECT_EQ(bytes.left(4), QByteArray("$\0E\0", 4));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), script.size()),
              script);

    const QStringList arguments = HardwareScannerService::arguments();
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                           QStringLiteral("-NonInteractive"), QStringLiteral("-EncodedCommand")}));
    EXPECT_EQ(QByteArray::fromBase64(arguments[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors),
              bytes);
    EXPECT_EQ(arguments[4].size() % 4, 0);
}

TEST_F(HardwareScan, ReadsTheSampleMachineThroughTheStandIn) {
    const HardwareInventory inventory = scan();
    EXPECT_EQ(inventory.cpuName, QStringLiteral("AMD Ryzen 5 5600 6-Core Processor"));
    EXPECT_EQ(inventory.cpuCores, 6);
    EXPECT_EQ(inventory.cpuThreads, 12);
    EXPECT_EQ(inventory.cpuSocket, QStringLiteral("AM4"));
    EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("NVIDIA GeForce RTX 3060"));
    EXPECT_TRUE(inventory.hasDedicatedGpu());
    ASSERT_EQ(inventory.gpus.size(), 1);
    EXPECT_EQ(inventory.gpus[0].adapterRamBytes, 12LL << 30);
    EXPECT_EQ(inventory.memoryTotalBytes, 16LL << 30);
    EXPECT_EQ(inventory.memoryModules, 2);
    EXPECT_EQ(inventory.memorySlotsTotal, 4);
    EXPECT_EQ(inventory.memorySpeedMhz, 3200);
    EXPECT_EQ(inventory.memoryType, QStringLiteral("DDR4"));
    EXPECT_TRUE(inventory.motherboard.contains(QLatin1String("B550")));
    ASSERT_TRUE(inventory.systemStorage().has_value());
    EXPECT_TRUE(inventory.systemStorage()->isSystem);
    EXPECT_EQ(inventory.systemStorage()->technologyLabel(), QStringLiteral("SSD NVMe"));
    EXPECT_EQ(inventory.systemStorage()->displayCapacity(), QStringLiteral("1.0 TB"));
    EXPECT_EQ(inventory.systemStorage()->brand(), QStringLiteral("KINGSTON"));
    EXPECT_EQ(inventory.systemDrive, QStringLiteral("C:"));
    EXPECT_GT(inventory.systemDriveFreeBytes, 0);
    EXPECT_LT(inventory.systemDriveFreeBytes, inventory.systemDriveTotalBytes);
    EXPECT_TRUE(inventory.osCaption.contains(QLatin1String("Windows 11")));
    EXPECT_FALSE(inventory.biosVersion.isEmpty());
    EXPECT_EQ(inventory.biosDate.size(), 10);
    EXPECT_FALSE(inventory.systemSlots.isEmpty());
}

TEST_F(HardwareScan, RunsTheScriptFromAFileAndDeletesItsFolder) {
    // As an encoded command the script would fill most of the command line Windows allows.
    const QString log = dir_.filePath(QStringLiteral("runs.jsonl"));
    const QString temporary = dir_.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    environment_.set("VYN_STANDIN_LOG", log.toLocal8Bit());
    environment_.set("TMPDIR", temporary.toLocal8Bit());
    EXPECT_EQ(scan().cpuCores, 6);

    QFile runs(log);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = runs.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject run = QJsonDocument::fromJson(lines[0]).object();
    const QString file = run.value(QLatin1String("scriptFile")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/vyn-core-scan-[^/]+/hardware-scan\\.ps1$")).match(file).hasMatch())
        << file.toStdString();
    EXPECT_TRUE(file.startsWith(QDir(temporary).absolutePath())) << file.toStdString();
    QStringList arguments;
    for (const QJsonValue &argument : run.value(QLatin1String("arguments")).toArray())
        arguments.append(argument.toString());
    EXPECT_EQ(arguments, vyn::scriptFileArguments(file));
    EXPECT_EQ(QByteArray::fromBase64(run.value(QLatin1String("scriptFileBytes")).toString().toLatin1()),
              QByteArray("\xEF\xBB\xBF") + HardwareScannerService::scanScript().toUtf8());
    EXPECT_TRUE(QDir(temporary).isEmpty());
}

TEST_F(HardwareScan, ReportsATimeoutInItsOwnWords) {
    environment_.set("VYN_STANDIN_SLEEP_MS", "10000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    EXPECT_EQ(scanFailure(400ms), QStringLiteral("A análise demorou mais de 25 segundos e foi cancelada."));
}

TEST_F(HardwareScan, ReportsAFailedQueryWithTheErrorText) {
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    environment_.set("VYN_STANDIN_STDERR", "  Get-CimInstance : Acesso negado.  ");
    EXPECT_EQ(scanFailure(), QStringLiteral("Falha ao consultar o Windows: Acesso negado."));
    for (const char *sample : {"encoded-command", "windows-powershell"}) {
        environment_.set("VYN_STANDIN_STDERR", vyn::test::powerShellErrorSample(sample));
        const QString failure = scanFailure();
        EXPECT_EQ(failure, QStringLiteral("Falha ao consultar o Windows: ") + vyn::test::powerShellSampleWords())
            << sample;
        EXPECT_TRUE(vyn::test::carriesOnlyTheWords(failure, vyn::test::powerShellSampleWords())) << sample;
    }

    environment_.unset("VYN_STANDIN_STDERR");
    EXPECT_EQ(scanFailure(), QStringLiteral("O Windows não retornou informações do hardware."));
}

TEST_F(HardwareScan, ReportsAnEmptyAnswer) {
    answerWith(" \r\n");
    EXPECT_EQ(scanFailure(), QStringLiteral("O Windows não retornou informações do hardware."));
    environment_.set("VYN_STANDIN_STDERR", "AVISO: contador indisponível");
    EXPECT_EQ(scanFailure(), QStringLiteral("Falha ao consultar o Windows: AVISO: contador indisponível"));
}

TEST_F(HardwareScan, ReportsAnAnswerThatIsNotJson) {
    environment_.set("VYN_STANDIN_MALFORMED", "1");
    const QString message = scanFailure();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Resposta inválida do Windows: ")))
        << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("Resposta inválida do Windows: ").size());
}

TEST_F(HardwareScan, RejectsJsonThatIsNotAnObject) {
    answerWith("[{\"cpu\":{}}]\r\n");
    EXPECT_THROW(scan(), vyn::FormatError);
}

// A lone number, text, truth value or null is well-formed JSON of the wrong kind, not an unreadable answer.
TEST_F(HardwareScan, RejectsAJsonValueOfAnotherKindAsTheWrongKind) {
    for (const char *answer : {"42\r\n", "null", " \"texto\" ", "true\n", "-1.5e3"}) {
        answerWith(answer);
        EXPECT_THROW(scan(), vyn::FormatError) << answer;
    }
}

TEST_F(HardwareScan, ReportsSeveralValuesInARowAsAnUnreadableAnswer) {
    for (const char *answer : {"1,2", "{} {}", "1],[2"}) {
        answerWith(answer);
        EXPECT_TRUE(scanFailure().startsWith(QStringLiteral("Resposta inválida do Windows: ")))
            << answer;
    }
}

TEST_F(HardwareScan, ReadsAnObjectFollowedByALineBreak) {
    answerWith("{\"cpu\":{\"name\":\"Intel(R) Core(TM) i5-12400F\"}}\r\n");
    EXPECT_EQ(scan().cpuName, QStringLiteral("Intel(R) Core(TM) i5-12400F"));
}

TEST_F(HardwareScan, PassesOnAPowerShellThatCannotStart) {
    environment_.set("VYN_POWERSHELL", dir_.filePath(QStringLiteral("missing")).toLocal8Bit());
    EXPECT_THROW(scan(), vyn::platform::ProcessStartError);
}

namespace {

// Scans with the script run in real PowerShell, with Windows' answers from a sample machine of
// tests/fixtures/windows.
class HardwareScanOnRealPowerShell : public testing::Test {
protected:
    void SetUp() override {
        environment_.set("VYN_POWERSHELL",
                         QByteArray(VYN_SOURCE_DIR "/tests/powershell/windows/vyn-windows-powershell"));
        for (const char *name : {"VYN_WINDOWS_REPLAY", "VYN_WINDOWS_CALLS"})
            environment_.unset(name);
    }

    HardwareInventory scanOf(const char *machine) {
        environment_.set("VYN_WINDOWS_MACHINE", QByteArray(VYN_TEST_FIXTURES "/windows/") + machine);
        // PowerShell's start-up alone can take longer than the program's limit on a busy machine.
        return runTask(HardwareScannerService(120s).scan(), 150s);
    }

    vyn::test::ScopedEnvironment environment_;
};

} // namespace

TEST_F(HardwareScanOnRealPowerShell, PairsEachDriveWithItsPhysicalDiskByDiskNumber) {
    // The AMD desktop lists its USB disk first; Windows names it otherwise in each class and works its size
    // out from the geometry in Win32_DiskDrive, so only the disk number pairs it.
    const HardwareInventory inventory = scanOf("desktop-amd");
    struct Expected {
        const char *name;
        const char *media;
        const char *bus;
        const char *label;
        bool system;
    };
    const Expected expected[] = {
        {"WD Elements 25A3 USB Device", "HDD", "USB", "HD USB", false},
        {"WD_BLACK SN770 1TB", "SSD", "NVMe", "SSD NVMe", true},
        {"KINGSTON SA400S37480G", "SSD", "SATA", "SSD SATA", false},
    };
    ASSERT_EQ(inventory.storageDevices.size(), std::size(expected));
    for (qsizetype i = 0; i < inventory.storageDevices.size(); ++i) {
        const vyn::StorageDevice &disk = inventory.storageDevices[i];
        const Expected &want = expected[i];
        EXPECT_EQ(disk.name, QString::fromLatin1(want.name));
        EXPECT_EQ(disk.mediaType, QString::fromLatin1(want.media)) << want.name;
        EXPECT_EQ(disk.busType, QString::fromLatin1(want.bus)) << want.name;
        EXPECT_EQ(disk.technologyLabel(), QString::fromLatin1(want.label)) << want.name;
        EXPECT_EQ(disk.isSystem, want.system) << want.name;
    }
}

TEST_F(HardwareScanOnRealPowerShell, ReadsTheGraphicsLoadAsTheBusiestEngineSummedOverItsProcesses) {
    struct Case {
        const char *machine;
        int load;
        const char *why;
    };
    const Case cases[] = {
        {"desktop-amd", 77, "the RX 6600's 3D engine: a game at 72 % and the compositor at 5 %"},
        {"desktop-amd-gpu-bound", 100, "the RX 6600's 3D engine at 91 + 6 + 4 %, at most 100"},
        {"laptop", 41, "the RTX's 3D engine at 31 + 10 %, not every row of both adapters"},
        {"hostile", 100, "a row past 100 %, and one without a name left out"},
    };
    for (const Case &each : cases) {
        const HardwareInventory inventory = scanOf(each.machine);
        EXPECT_EQ(inventory.gpuLoadPercent, each.load) << each.machine << ": " << each.why;
    }
}

TEST_F(HardwareScanOnRealPowerShell, FindsTheGraphicsBoardAtItsLimitWhenProcessesShareIt) {
    // No single process row reaches 95 %: the bottleneck shows only in the engine's sum.
    const HardwareInventory inventory = scanOf("desktop-amd-gpu-bound");
    EXPECT_EQ(vyn::BottleneckService().analyze(inventory).title, QStringLiteral("GPU no limite da amostra"));
    EXPECT_EQ(vyn::BottleneckService().analyze(scanOf("desktop-amd")).title,
              QStringLiteral("Nenhum gargalo evidente em repouso"));
}
