#include "services/technician/memory_pattern_test.h"
#include "services/technician/technician_toolkit_service.h"

#include "domain/errors.h"
#include "platform/platform_tools.h"
#include "support/run_task.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

using namespace std::chrono_literals;
using vyn::MemoryPatternHook;
using vyn::TechnicalScanProgress;
using vyn::TechnicianOperationResult;
using vyn::TechnicianToolkitService;
using vyn::test::runTask;

namespace {

qint64 errorsOf(const QVariantMap &reply) { return reply.value(QStringLiteral("errors")).toLongLong(); }

// Flips `count` words of the last block under pattern `at`, as faulty memory would.
MemoryPatternHook flipping(int at, int count) {
    return [at, count](int pattern, std::span<const std::span<quint32>> blocks) {
        if (pattern != at)
            return;
        for (int i = 0; i < count; ++i)
            blocks.back()[static_cast<size_t>(i) * 997] ^= 0x00010000u;
    };
}

TechnicianToolkitService serviceWith(MemoryPatternHook hook, std::chrono::milliseconds period = 350ms) {
    vyn::TechnicianToolkitSettings settings;
    settings.memoryPatternHook = std::move(hook);
    settings.memoryProgressPeriod = period;
    return TechnicianToolkitService(settings);
}

QString failureOf(const TechnicianToolkitService &service, QList<TechnicalScanProgress> &seen) {
    try {
        runTask(service.runQuickMemoryTest([&seen](const TechnicalScanProgress &p) { seen.append(p); }), 60s);
    } catch (const vyn::TechnicianToolkitException &error) {
        return error.textForm();
    }
    return QStringLiteral("(no TechnicianToolkitException)");
}

} // namespace

TEST(MemoryPatternTest, CoversTheBufferWithFourPatternsInBlocksOfFourMebibytes) {
    EXPECT_EQ(std::vector<quint32>(vyn::memoryTestPatterns().begin(), vyn::memoryTestPatterns().end()),
              (std::vector<quint32>{0u, 4294967295u, 2863311530u, 1431655765u}));
    QList<int> patternsSeen;
    std::vector<size_t> blockSizes;
    bool everyWordHeldItsPattern = true;
    const QVariantMap reply = vyn::executeMemoryPatternTest(
        9, [&](int pattern, std::span<const std::span<quint32>> blocks) {
            patternsSeen.append(pattern);
            blockSizes.clear();
            for (const std::span<quint32> block : blocks) {
                blockSizes.push_back(block.size());
                for (const quint32 word : block)
                    everyWordHeldItsPattern &= word == vyn::memoryTestPatterns()[static_cast<size_t>(pattern)];
            }
        });
    EXPECT_EQ(reply, (QVariantMap{{QStringLiteral("errors"), qint64(0)}}));
    EXPECT_EQ(patternsSeen, (QList<int>{0, 1, 2, 3}));
    // 9 MB = 2,359,296 words: two full blocks and a quarter one.
    EXPECT_EQ(blockSizes, (std::vector<size_t>{1048576, 1048576, 262144}));
    EXPECT_TRUE(everyWordHeldItsPattern);
}

TEST(MemoryPatternTest, CountsEveryFaultyWordAcrossThePatterns) {
    const struct {
        MemoryPatternHook hook;
        qint64 errors;
    } cases[] = {
        {flipping(0, 5), 5},
        {flipping(3, 1), 1},
        {[](int pattern, std::span<const std::span<quint32>> blocks) {
             blocks.front()[7] = pattern == 1 ? 0u : blocks.front()[7]; // only under the all-ones pattern
             blocks[1][0] ^= 1u;                                          // under every pattern
         },
         5},
        {flipping(2, 99), 99},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorsOf(vyn::executeMemoryPatternTest(8, c.hook)), c.errors);
}

TEST(MemoryPatternTest, StopsAtOneHundredMismatches) {
    QList<int> patternsSeen;
    const QVariantMap reply = vyn::executeMemoryPatternTest(
        8, [&patternsSeen](int pattern, std::span<const std::span<quint32>> blocks) {
            patternsSeen.append(pattern);
            for (size_t i = 0; i < 60; ++i)
                blocks[0][i * 3] = ~blocks[0][i * 3];
        });
    // 60 under the first pattern, the hundredth under the second: the test ends there.
    EXPECT_EQ(reply, (QVariantMap{{QStringLiteral("errors"), qint64(100)}}));
    EXPECT_EQ(patternsSeen, (QList<int>{0, 1}));

    EXPECT_EQ(errorsOf(vyn::executeMemoryPatternTest(8, [](int, std::span<const std::span<quint32>> blocks) {
                  std::fill(blocks[1].begin(), blocks[1].end(), 0x12345678u);
              })),
              100);
}

TEST(QuickMemoryTest, HealthyMemoryGivesTheHealthyResultWithItsMetrics) {
    QList<TechnicalScanProgress> seen;
    std::atomic<bool> onItsOwnThread = false;
    const Qt::HANDLE interfaceThread = QThread::currentThreadId();
    const TechnicianOperationResult result =
        runTask(serviceWith([&](int, std::span<const std::span<quint32>>) {
                    onItsOwnThread = QThread::currentThreadId() != interfaceThread &&
                                     QThread::currentThread()->objectName() == QLatin1String("vyn-memory-pattern-test");
                }).runQuickMemoryTest([&seen](const TechnicalScanProgress &p) { seen.append(p); }),
                60s);
    EXPECT_TRUE(onItsOwnThread);
    EXPECT_EQ(result.status, vyn::TechnicianDiagnosticStatus::healthy);
    EXPECT_EQ(result.title, QStringLiteral("Teste rápido de memória"));
    EXPECT_EQ(result.summary, QStringLiteral("Nenhuma divergência apareceu na região de memória testada."));
    EXPECT_EQ(result.details,
              QStringLiteral("Foram aplicados quatro padrões em 128 MB. Este teste cobre apenas a memória reservada pelo "
                             "aplicativo; para validar toda a RAM, use o teste completo com reinicialização."));
    EXPECT_EQ(result.metrics, (vyn::TechnicianMetrics{{QStringLiteral("Memória testada"), QStringLiteral("128 MB")},
                                                      {QStringLiteral("Padrões"), QStringLiteral("4")},
                                                      {QStringLiteral("Divergências"), QStringLiteral("0")}}));
    EXPECT_GE(result.duration, 0ms);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first().percent, 3);
    EXPECT_EQ(seen.first().stage, QStringLiteral("Reservando 128 MB para o teste"));
    EXPECT_TRUE(seen.first().estimated);
    EXPECT_EQ(seen.last().percent, 100);
    EXPECT_EQ(seen.last().stage, QStringLiteral("Teste rápido de memória concluído"));
    EXPECT_FALSE(seen.last().estimated);
}

TEST(QuickMemoryTest, FaultyWordsMakeTheResultCritical) {
    const TechnicianOperationResult result = runTask(serviceWith(flipping(1, 5)).runQuickMemoryTest({}), 60s);
    EXPECT_EQ(result.status, vyn::TechnicianDiagnosticStatus::critical);
    EXPECT_EQ(result.summary, QStringLiteral("5 divergência(s) foram encontradas na memória testada."));
    EXPECT_EQ(result.metrics.last(), std::make_pair(QStringLiteral("Divergências"), QStringLiteral("5")));
}

TEST(QuickMemoryTest, TheEstimateClimbsByThreeUpToNinetyTwoWhileTheWorkerRuns) {
    // The worker holds on under its first pattern until the estimate has reached its ceiling for a while.
    auto release = std::make_shared<std::atomic<bool>>(false);
    QList<TechnicalScanProgress> seen;
    auto task = serviceWith(
                    [release](int pattern, std::span<const std::span<quint32>>) {
                        if (pattern == 0)
                            while (!release->load())
                                QThread::usleep(200);
                    },
                    1ms)
                    .runQuickMemoryTest([&seen, release](const TechnicalScanProgress &p) {
                        seen.append(p);
                        if (seen.size() == 40)
                            release->store(true);
                    });
    const TechnicianOperationResult result = runTask(std::move(task), 60s);
    EXPECT_EQ(result.status, vyn::TechnicianDiagnosticStatus::healthy);
    ASSERT_GE(seen.size(), 41);
    for (int i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].percent, std::min(3 + 3 * i, 92)) << i;
        EXPECT_EQ(seen[i].stage, QStringLiteral("Gravando e conferindo padrões na memória"));
        EXPECT_TRUE(seen[i].estimated);
    }
    EXPECT_EQ(seen[30].percent, 92);
    EXPECT_EQ(seen.last().percent, 100);
}

TEST(QuickMemoryTest, AWorkerFailureFailsTheTestAndStopsTheEstimate) {
    const struct {
        MemoryPatternHook hook;
        const char *message;
    } cases[] = {
        {[](int, std::span<const std::span<quint32>>) { throw std::bad_alloc(); },
         "O teste rápido de memória não foi concluído: memória insuficiente para reservar 128 MB"},
        {[](int, std::span<const std::span<quint32>>) { throw std::runtime_error("página protegida"); },
         "O teste rápido de memória não foi concluído: página protegida"},
    };
    for (const auto &c : cases) {
        QList<TechnicalScanProgress> seen;
        EXPECT_EQ(failureOf(serviceWith(c.hook, 1ms), seen), QString::fromUtf8(c.message));
        const qsizetype atFailure = seen.size();
        ASSERT_GE(atFailure, 1);
        EXPECT_NE(seen.last().percent, 100);
        // Nothing arrives after the failure, however long the event loop runs on.
        QEventLoop loop;
        QTimer::singleShot(30ms, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(seen.size(), atFailure);
    }
}

TEST(QuickMemoryTest, AWorkerThatCannotStartFailsTheTestInsteadOfWaitingForever) {
    // A stack of one byte is below what the platform's threads accept, so the worker never starts (Windows
    // rounds any stack size up instead).
    if (vyn::platform::runsOnWindows())
        GTEST_SKIP() << "Windows starts threads with any stack size";
    vyn::TechnicianToolkitSettings settings;
    settings.memoryWorkerStackBytes = 1;
    settings.memoryProgressPeriod = 1ms;
    QList<TechnicalScanProgress> seen;
    const QString failure = failureOf(TechnicianToolkitService(settings), seen);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("O teste rápido de memória não foi concluído: ")))
        << failure.toStdString();
    EXPECT_GT(failure.size(), QStringLiteral("O teste rápido de memória não foi concluído: ").size());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_NE(seen.last().percent, 100);
}

TEST(QuickMemoryTest, AWorkerReplyIsAcceptedOnlyOnce) {
    vyn::MemoryTestPort port;
    port.send(QVariantMap{{QStringLiteral("errors"), 1}});
    port.send(QVariantMap{{QStringLiteral("errors"), 2}});
    EXPECT_FALSE(port.hasReply()); // posted, not yet delivered
    QEventLoop loop;
    QObject::connect(&port, &vyn::MemoryTestPort::replied, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_EQ(port.reply().toMap().value(QStringLiteral("errors")).toInt(), 1);
}

TEST(MemoryPatternTest, ARaisedStopEndsTheWorkAtItsNextCheck) {
    std::atomic<bool> stop{false};
    QList<int> patternsSeen;
    // Raised between the fill and the check of the second pattern: its check and the last two patterns never run.
    const MemoryPatternHook raiseAtSecond = [&](int pattern, std::span<const std::span<quint32>>) {
        patternsSeen.append(pattern);
        if (pattern == 1)
            stop.store(true);
    };
    EXPECT_THROW(vyn::executeMemoryPatternTest(8, raiseAtSecond, &stop), vyn::CancelledError);
    EXPECT_EQ(patternsSeen, (QList<int>{0, 1}));

    // A flag that stays down changes nothing.
    std::atomic<bool> down{false};
    EXPECT_EQ(errorsOf(vyn::executeMemoryPatternTest(8, flipping(2, 5), &down)), 5);
}

TEST(QuickMemoryTest, AnAskerThatGoesStopsTheWorkerAndFailsAsCancelledWithoutFurtherProgress) {
    // The worker holds on under its first pattern until the asker is gone.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto patternsSeen = std::make_shared<std::atomic<int>>(0);
    auto asker = std::make_unique<QObject>();
    QList<TechnicalScanProgress> seen;
    auto task = serviceWith(
                    [release, patternsSeen](int pattern, std::span<const std::span<quint32>>) {
                        ++*patternsSeen;
                        if (pattern == 0)
                            while (!release->load())
                                QThread::usleep(200);
                    },
                    1ms)
                    .runQuickMemoryTest([&seen](const TechnicalScanProgress &p) { seen.append(p); }, asker.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return patternsSeen->load() == 1 && seen.size() >= 2; }, 20000));

    asker.reset();
    const qsizetype atCancel = seen.size();
    release->store(true);
    EXPECT_THROW(runTask(std::move(task), 60s), vyn::CancelledError);
    EXPECT_EQ(patternsSeen->load(), 1);
    EXPECT_EQ(seen.size(), atCancel);
}

TEST(QuickMemoryTest, AnAskerThatOutlivesTheTestChangesNothing) {
    auto asker = std::make_unique<QObject>();
    const TechnicianOperationResult result =
        runTask(serviceWith(flipping(1, 3), 1ms).runQuickMemoryTest({}, asker.get()), 60s);
    asker.reset();
    EXPECT_EQ(result.status, vyn::TechnicianDiagnosticStatus::critical);
    EXPECT_EQ(result.summary, QStringLiteral("3 divergência(s) foram encontradas na memória testada."));
}
