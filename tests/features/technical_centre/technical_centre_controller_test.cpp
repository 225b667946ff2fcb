#include "features/technical_centre/technical_centre_controller.h"

#include "domain/errors.h"
#include "features/technical_centre/technical_test_support.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/technical_machine_service.h"
#include "support/living_processes.h"
#include "support/scoped_environment.h"
#include "support/waiting.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::chrono_literals;

using test::Gate;

// Jobs whose every sample waits for the test, recording the kind asked for.
struct ScriptedJobs {
    Gate sampleGate;
    Gate readGate;
    QList<bool> kinds;
    int inFlight = 0;
    int maxInFlight = 0;
    int readings = 0;
    bool failReading = false;
    QList<StressSensorSnapshot> answers;
    qint64 now = 0;

    TechnicalCentreController *make(QObject *parent) {
        TechnicalCentreJobs jobs;
        jobs.readMachine = [this](TechnicalProgressCallback) -> QCoro::Task<TechnicalMachineReport> {
            ++readings;
            co_await qCoro(&readGate, &Gate::opened);
            if (failReading)
                throw TimeoutException(QStringLiteral("Processo técnico excedeu o tempo limite."));
            co_return TechnicalMachineReport{};
        };
        jobs.sample = [this](bool full) -> QCoro::Task<StressSensorSnapshot> {
            kinds.append(full);
            maxInFlight = std::max(maxInFlight, ++inFlight);
            co_await qCoro(&sampleGate, &Gate::opened);
            --inFlight;
            co_return answers.isEmpty() ? StressSensorSnapshot{} : answers.takeFirst();
        };
        TechnicalCentreOptions options;
        options.samplePeriod = 5ms;
        options.hardwareSampleInterval = 1000ms;
        options.monotonicMs = [this] { return now; };
        return new TechnicalCentreController(std::move(jobs), options, parent);
    }
};

StressSensorSnapshot withCpu(std::optional<double> load, std::optional<double> gpuTemp = std::nullopt) {
    StressSensorSnapshot sample;
    sample.cpuLoadPercent = load;
    sample.gpuTemperatureC = gpuTemp;
    return sample;
}

TEST(TechnicalCentreSampling, RunsOnlyWhileActiveWithOneSampleInFlight) {
    ScriptedJobs jobs;
    QObject owner;
    TechnicalCentreController *centre = jobs.make(&owner);
    EXPECT_EQ(jobs.readings, 0);
    EXPECT_TRUE(jobs.kinds.isEmpty());

    centre->setActive(true);
    EXPECT_EQ(jobs.readings, 1);
    EXPECT_TRUE(centre->isLoading());
    EXPECT_TRUE(centre->isTimerRunning());
    ASSERT_EQ(jobs.kinds, QList<bool>{true}); // the first sample is full and immediate
    QTest::qWait(40);                         // several ticks fall into the running sample
    EXPECT_EQ(jobs.kinds.size(), 1);
    EXPECT_EQ(jobs.maxInFlight, 1);

    jobs.sampleGate.open();
    ASSERT_TRUE(test::waitUntil([&] { return jobs.kinds.size() == 2; }));
    EXPECT_FALSE(jobs.kinds[1]); // light until the hardware interval has passed

    centre->setActive(false);
    EXPECT_FALSE(centre->isTimerRunning());
    jobs.sampleGate.open(); // the answer of the left page is dropped
    test::drainEvents();
    EXPECT_EQ(jobs.kinds.size(), 2);
    EXPECT_EQ(jobs.maxInFlight, 1);
    EXPECT_TRUE(centre->isLoading()); // a reading goes on

    jobs.now = 1000;
    centre->setActive(true);
    ASSERT_EQ(jobs.kinds.size(), 3);
    EXPECT_TRUE(jobs.kinds[2]); // a full one again after the interval
    EXPECT_EQ(jobs.readings, 1); // no second reading while one runs
    centre->setActive(false);
    jobs.sampleGate.open();
    jobs.readGate.open();
    EXPECT_TRUE(test::waitUntil([&] { return !centre->isSampling() && !centre->isLoading(); }));
}

TEST(TechnicalCentreSampling, HistoriesKeepTheNewestSixtyAndRepeatTheLastKnownValue) {
    ScriptedJobs jobs;
    QObject owner;
    TechnicalCentreController *centre = jobs.make(&owner);
    for (int i = 0; i < 61; ++i)
        jobs.answers.append(withCpu(i, i == 0 ? std::optional<double>(64) : std::nullopt));
    centre->setActive(true);
    for (int i = 0; i < 61; ++i) {
        const int before = int(jobs.kinds.size());
        jobs.sampleGate.open();
        if (i < 60) {
            ASSERT_TRUE(test::waitUntil([&] { return jobs.kinds.size() > before; }));
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return centre->history(QStringLiteral("cpuLoad")).value(59) == 60; }));
    const QList<double> cpu = centre->history(QStringLiteral("cpuLoad"));
    EXPECT_EQ(cpu.first(), 1);
    EXPECT_EQ(cpu.last(), 60);
    EXPECT_EQ(centre->history(QStringLiteral("gpuTemp")).last(), 64); // gap filled from the previous sample
    EXPECT_TRUE(centre->history(QStringLiteral("disk")).isEmpty());
    centre->setActive(false);
    jobs.sampleGate.open();
    jobs.readGate.open();
    EXPECT_TRUE(test::waitUntil([&] { return !centre->isSampling() && !centre->isLoading(); }));
}

TEST(TechnicalCentreReading, AFailedReadingIsRetriedOnTheNextActivationOnly) {
    ScriptedJobs jobs;
    jobs.failReading = true;
    QObject owner;
    TechnicalCentreController *centre = jobs.make(&owner);
    centre->setActive(true);
    centre->loadReport(); // ignored while reading
    EXPECT_EQ(jobs.readings, 1);
    jobs.readGate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !centre->isLoading(); }));
    EXPECT_EQ(centre->error(), QStringLiteral("TimeoutException: Processo técnico excedeu o tempo limite."));
    EXPECT_EQ(jobs.readings, 1);

    centre->setActive(false);
    jobs.failReading = false;
    centre->setActive(true);
    EXPECT_EQ(jobs.readings, 2);
    EXPECT_FALSE(centre->error());
    jobs.readGate.open();
    ASSERT_TRUE(test::waitUntil([&] { return centre->report().has_value(); }));
    centre->setActive(false);
    centre->setActive(true);
    EXPECT_EQ(jobs.readings, 2); // a report that exists is not read again
    centre->setActive(false);
    jobs.sampleGate.open();
    EXPECT_TRUE(test::waitUntil([&] { return !centre->isSampling(); }));
}

// Counts the samples that came to their end, whatever their owner became meanwhile.
QCoro::Task<StressSensorSnapshot> counted(QCoro::Task<StressSensorSnapshot> sample, std::shared_ptr<int> ended) {
    StressSensorSnapshot taken = co_await std::move(sample);
    ++*ended;
    co_return taken;
}

TEST(TechnicalCentreTeardown, DestroyedInTheMiddleOfASampleEndsItsChildrenAndTheSample) {
    test::ScopedEnvironment environment;
    const QByteArray marker = "centre-teardown-" + test::uniqueProcessMarker();
    environment.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    environment.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/vyn-nvidia-smi"));
    environment.set("VYN_STANDIN_SLEEP_MS", "120000");
    environment.set("VYN_STANDIN_GRANDCHILD", "1");
    environment.set("VYN_NVIDIA_SMI_SLEEP_MS", "120000");
    environment.set("VYN_TEST_TREE", marker);

    // The program's sampler with a limit far past the test: only the teardown can end the children.
    TechnicalCentreJobs jobs = TechnicalCentreJobs::fromServices(TechnicalMachineService(120s), StressMonitorService(120s));
    jobs.readMachine = [](TechnicalProgressCallback) -> QCoro::Task<TechnicalMachineReport> {
        co_return TechnicalMachineReport{};
    };
    const auto ended = std::make_shared<int>(0);
    jobs.sample = [sample = jobs.sample, ended](bool full) { return counted(sample(full), ended); };
    auto centre = std::make_unique<TechnicalCentreController>(std::move(jobs));
    centre->setActive(true);
    ASSERT_TRUE(centre->isSampling());
    // The telemetry script, its grandchild and nvidia-smi.
    ASSERT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).size() >= 3; }));

    centre.reset();
    EXPECT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).isEmpty(); }))
        << test::livingProcessesMarked(marker).size() << " children left";
    EXPECT_TRUE(test::waitUntil([&] { return *ended == 1; }));
}

// Counts the readings that came to their end, whatever their owner became meanwhile.
QCoro::Task<TechnicalMachineReport> countedReading(QCoro::Task<TechnicalMachineReport> reading,
                                                   std::shared_ptr<int> ended) {
    try {
        TechnicalMachineReport report = co_await std::move(reading);
        ++*ended;
        co_return report;
    } catch (...) {
        ++*ended;
        throw;
    }
}

TEST(TechnicalCentreTeardown, DestroyedInTheMiddleOfAReadingEndsItsChildrenAndTheReading) {
    test::ScopedEnvironment environment;
    const QByteArray marker = "centre-reading-" + test::uniqueProcessMarker();
    environment.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    environment.set("VYN_STANDIN_SLEEP_MS", "120000");
    environment.set("VYN_STANDIN_GRANDCHILD", "1");
    environment.set("VYN_TEST_TREE", marker);

    // The program's machine reading with a time-out far past the test: only the teardown can end its child.
    TechnicalCentreJobs jobs = TechnicalCentreJobs::fromServices(TechnicalMachineService(120s), StressMonitorService(120s));
    jobs.sample = [](bool) -> QCoro::Task<StressSensorSnapshot> { co_return StressSensorSnapshot{}; };
    const auto ended = std::make_shared<int>(0);
    jobs.readMachine = [read = jobs.readMachine, ended](TechnicalProgressCallback onProgress) {
        return countedReading(read(std::move(onProgress)), ended);
    };
    auto centre = std::make_unique<TechnicalCentreController>(std::move(jobs));
    centre->setActive(true);
    ASSERT_TRUE(centre->isLoading());
    // The inventory script and its grandchild.
    ASSERT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).size() >= 2; }));

    centre.reset();
    EXPECT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).isEmpty(); }))
        << test::livingProcessesMarked(marker).size() << " children left";
    EXPECT_TRUE(test::waitUntil([&] { return *ended == 1; }));
}

} // namespace
} // namespace vyn

