#include "controllers/stress_run_controller.h"

#include "controllers/hardware_inventory_controller.h"
#include "support/run_task.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace vyn {
namespace {

using std::chrono::milliseconds;

// A native engine host that answers each call with the next scripted reply (or throws it), and remembers the
// calls. "stop" is answered with nothing.
class ScriptedGpuHost : public platform::MethodChannel {
public:
    using Reply = std::function<QVariant()>;

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override {
        calls.append({method, arguments.value(QStringLiteral("intensity"), -1).toInt()});
        if (method == QLatin1String("stop") || replies.empty())
            co_return QVariant();
        if (method == heldMethod) {
            heldMethod.clear();
            co_await gate.future();
        }
        const Reply reply = replies.front();
        replies.pop_front();
        co_return reply();
    }

    int stops() const {
        return int(std::count_if(calls.begin(), calls.end(), [](const auto &c) { return c.first == "stop"; }));
    }

    // Holds the next call of this method until `release`.
    void hold(const QString &method) {
        heldMethod = method;
        gate.start();
    }
    void release() { gate.finish(); }

    std::deque<Reply> replies;
    QList<std::pair<QString, int>> calls;

private:
    QString heldMethod;
    QPromise<void> gate;
};

ScriptedGpuHost::Reply status(bool running, int intensity, std::optional<QString> error = {}) {
    return [=] {
        QVariantMap map{{QStringLiteral("running"), running}, {QStringLiteral("intensity"), intensity}};
        if (error)
            map.insert(QStringLiteral("error"), *error);
        return QVariant(map);
    };
}

ScriptedGpuHost::Reply failure(const QString &code, const QString &message) {
    return [=]() -> QVariant { throw platform::MethodCallError(code, message); };
}

struct Samples {
    StressSensorSnapshot full;
    StressSensorSnapshot light;
};

// A GPU run on an engine clock of the test's own, the samples given by the test, and the confirmation given.
class GpuRun : public ::testing::Test {
protected:
    void build() {
        StressRunJobs jobs;
        auto s = samples;
        jobs.sample = [s](bool full) -> QCoro::Task<StressSensorSnapshot> { co_return full ? s->full : s->light; };
        jobs.confirm = [](StressConfirmation) -> QCoro::Task<bool> { co_return true; };
        jobs.gpu = NativeGpuStressService(host);
        StressRunOptions options;
        options.lightSamplePeriod = options.fullSamplePeriod = std::chrono::hours(24);
        options.engine.tickPeriod = milliseconds(5);
        options.engine.clock = [clock = now] { return *clock; };
        run = std::make_unique<StressRunController>(std::move(jobs), 8, options, &inventory);
        run->setTarget(StressTarget::gpu);
    }
    void startRun() {
        test::runTask(run->start());
        ASSERT_EQ(run->engine().state(), StressTestState::running);
    }
    // Moves the run's clock to `to` and waits for the engine's tick that reads it.
    void advanceTo(milliseconds to) {
        *now = to;
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->engine().elapsed() >= to; }, 5000));
    }
    void deliver(bool full) { test::runTask(run->sampleSensors(full)); }

    std::shared_ptr<Samples> samples = std::make_shared<Samples>();
    std::shared_ptr<ScriptedGpuHost> host = std::make_shared<ScriptedGpuHost>();
    std::shared_ptr<milliseconds> now = std::make_shared<milliseconds>(0);
    HardwareInventoryController inventory{{}, {}, {}};
    std::unique_ptr<StressRunController> run;
};

TEST_F(GpuRun, TheNativeEngineStartsAtItsIntensityAndItsRefusalsBecomeMessages) {
    const QString kept = QStringLiteral(" A visualização leve continua ativa.");
    const struct Case {
        const char *name;
        std::optional<double> gpuTemperature;
        ScriptedGpuHost::Reply reply;
        int asked;
        bool active;
        int intensity;
        std::optional<QString> message;
    } cases[] = {
        {"runs at 70", 50.0, status(true, 70), 70, true, 70, {}},
        {"restricted runs at 45", {}, status(true, 45), 45, true, 45, {}},
        {"refuses with a reason", 50.0, status(false, 0, QStringLiteral("Sem adaptador compatível.")), 70, false, 0,
         QStringLiteral("Direct3D indisponível: Sem adaptador compatível.") + kept},
        {"refuses without a reason", 50.0, status(false, 0), 70, false, 0,
         QStringLiteral("Direct3D indisponível: motivo não informado.") + kept},
        {"fails", 50.0, failure(QStringLiteral("E_FAIL"), QStringLiteral("dispositivo removido")), 70, false, 0,
         QStringLiteral("Direct3D indisponível (E_FAIL: dispositivo removido).") + kept},
    };
    for (const Case &c : cases) {
        host = std::make_shared<ScriptedGpuHost>();
        host->replies.push_back(c.reply);
        samples->full.gpuTemperatureC = c.gpuTemperature;
        build();
        startRun();
        ASSERT_FALSE(host->calls.isEmpty()) << c.name;
        EXPECT_EQ(host->calls.first(), (std::pair<QString, int>{"start", c.asked})) << c.name;
        EXPECT_EQ(run->isNativeActive(), c.active) << c.name;
        EXPECT_EQ(run->nativeIntensity(), c.intensity) << c.name;
        EXPECT_EQ(run->safetyMessage(), c.message) << c.name;
        // The run goes on without the native engine; its end stops the engine that ran.
        EXPECT_EQ(run->engine().state(), StressTestState::running) << c.name;
        run->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->engine().state() == StressTestState::stopped; }, 5000));
        EXPECT_EQ(host->stops(), c.active ? 1 : 0) << c.name;
        EXPECT_FALSE(run->isNativeActive()) << c.name;
        EXPECT_EQ(run->nativeIntensity(), 0) << c.name;
    }
}

TEST_F(GpuRun, HeatBacksTheIntensityOffCoolRaisesItAndAnEngineThatStopsIsNoLongerDriven) {
    samples->full.gpuTemperatureC = 62.0; // 76 °C later is a rise of 14: a back-off, not a stop
    host->replies = {status(true, 70), status(true, 55), status(true, 63), status(false, 0)};
    build();
    startRun();
    // A fresh 76 °C from the board's tool in a light sample backs off by 15 and holds raises for 5 s.
    samples->light.gpuTemperatureC = 76.0;
    deliver(false);
    EXPECT_EQ(host->calls.last(), (std::pair<QString, int>{"setIntensity", 55}));
    EXPECT_EQ(run->nativeIntensity(), 55);
    samples->full.gpuTemperatureC = 60.0;
    samples->light.gpuTemperatureC = 60.0;
    advanceTo(milliseconds(4800));
    deliver(true);
    EXPECT_EQ(host->calls.size(), 2) << "raised within the hold";
    advanceTo(milliseconds(5200));
    deliver(true);
    EXPECT_EQ(host->calls.last(), (std::pair<QString, int>{"setIntensity", 63}));
    // An answer that says the engine stopped, without an error, ends the driving without a message.
    advanceTo(milliseconds(7400));
    deliver(true);
    EXPECT_EQ(host->calls.last(), (std::pair<QString, int>{"setIntensity", 71}));
    EXPECT_FALSE(run->isNativeActive());
    EXPECT_FALSE(run->safetyMessage());
    advanceTo(milliseconds(10000));
    deliver(true);
    EXPECT_EQ(host->calls.size(), 4);
}

TEST_F(GpuRun, AnIntensityChangeThatFailsOrIsRefusedWithAReasonTellsTheUser) {
    const QString kept = QStringLiteral(" A visualização leve continua ativa.");
    const struct Case {
        ScriptedGpuHost::Reply reply;
        QString message;
    } cases[] = {
        {status(false, 0, QStringLiteral("Dispositivo perdido.")),
         QStringLiteral("O motor Direct3D foi interrompido: Dispositivo perdido.") + kept},
        {failure(QStringLiteral("E_FAIL"), QStringLiteral("sem resposta")),
         QStringLiteral("O motor Direct3D foi interrompido (E_FAIL: sem resposta).") + kept},
    };
    for (const Case &c : cases) {
        host = std::make_shared<ScriptedGpuHost>();
        host->replies = {status(true, 70), c.reply};
        samples->full.gpuTemperatureC = 62.0;
        samples->light.gpuTemperatureC = 76.0;
        build();
        startRun();
        deliver(false);
        EXPECT_FALSE(run->isNativeActive());
        EXPECT_EQ(run->nativeIntensity(), 0);
        EXPECT_EQ(run->safetyMessage(), c.message);
        EXPECT_EQ(run->engine().state(), StressTestState::running);
    }
}

// The run can end while the host still answers a start or an intensity change (the user stops it, a safety
// stop fires). The answer then drives nothing: a load the host reports running is stopped, the run is not
// shown as natively loaded, and the reason the run ended stays the message.
TEST_F(GpuRun, AnAnswerThatArrivesAfterTheRunEndedLeavesNoNativeLoadRunning) {
    const struct Case {
        const char *name;
        const char *held;
        ScriptedGpuHost::Reply answer;
        bool loadRuns; // the host runs a load after the call
    } cases[] = {
        {"start runs", "start", status(true, 70), true},
        {"start refuses", "start", status(false, 0, QStringLiteral("Sem adaptador compatível.")), false},
        {"start fails", "start", failure(QStringLiteral("E_FAIL"), QStringLiteral("dispositivo removido")), false},
        {"back-off runs", "setIntensity", status(true, 55), true},
    };
    const QString stopReason = QStringLiteral("Teste encerrado: o computador passou a usar a bateria. Conecte a "
                                              "fonte antes de tentar novamente.");
    for (const Case &c : cases) {
        host = std::make_shared<ScriptedGpuHost>();
        const bool atStart = QLatin1String(c.held) == QLatin1String("start");
        host->replies = atStart ? std::deque<ScriptedGpuHost::Reply>{c.answer}
                                : std::deque<ScriptedGpuHost::Reply>{status(true, 70), c.answer};
        host->hold(QString::fromLatin1(c.held));
        samples->full = {};
        samples->light = {};
        samples->full.gpuTemperatureC = 62.0;
        build();
        QCoro::Task<void> starting = run->start();
        std::optional<QCoro::Task<void>> sampling;
        if (!atStart) {
            test::runTask(std::move(starting));
            samples->light.gpuTemperatureC = 76.0; // backs the intensity off: the held call
            sampling.emplace(run->sampleSensors(false));
        }
        ASSERT_EQ(host->calls.last().first, QString::fromLatin1(c.held)) << c.name;
        ASSERT_EQ(run->engine().state(), StressTestState::running) << c.name;
        // A full sample on battery stops the run while the host has not answered yet.
        samples->full.onBatteryPower = true;
        test::runTask(run->sampleSensors(true));
        ASSERT_EQ(run->engine().state(), StressTestState::stopped) << c.name;
        const int stopsBefore = host->stops();

        host->release();
        if (atStart)
            test::runTask(std::move(starting));
        else
            test::runTask(std::move(*sampling));
        EXPECT_FALSE(run->isNativeActive()) << c.name;
        EXPECT_EQ(run->nativeIntensity(), 0) << c.name;
        EXPECT_EQ(run->safetyMessage(), stopReason) << c.name;
        EXPECT_FALSE(run->isPreparing()) << c.name;
        // A load the host reports running after the call is told to stop.
        if (c.loadRuns)
            EXPECT_EQ(host->calls.last().first, QStringLiteral("stop")) << c.name;
        else
            EXPECT_EQ(host->stops(), stopsBefore) << c.name;
    }
}

// A CPU run on 16 logical processors (engine cap 12) without an inventory: the safe standard profile starts
// ceil(12 × 0.82) = 10 workers of 12; without the processor's temperature the run is restricted to 20 s and
// starts ceil(12 × 0.7) = 9, with the fallback scene at level 2 at most.
TEST(CpuRunSize, TheProfileSizesTheRunAndAMissingTemperatureRestrictsIt) {
    const struct Case {
        std::optional<double> temperature;
        bool restricted;
        int initial;
        milliseconds duration;
        int visualLevel;
    } cases[] = {
        {55.0, false, 10, milliseconds(60000), 5},
        {{}, true, 9, milliseconds(20000), 2},
    };
    for (const Case &c : cases) {
        StressSensorSnapshot full;
        full.cpuTemperatureC = c.temperature;
        std::optional<StressConfirmation> asked;
        StressRunJobs jobs;
        jobs.sample = [full](bool) -> QCoro::Task<StressSensorSnapshot> { co_return full; };
        jobs.confirm = [&asked](StressConfirmation confirmation) -> QCoro::Task<bool> {
            asked = confirmation;
            co_return true;
        };
        StressRunOptions options;
        options.lightSamplePeriod = options.fullSamplePeriod = std::chrono::hours(24);
        // The workers wait in their start delay: they take no processor time here.
        options.engine.workerTiming.startDelayBase = std::chrono::hours(1);
        HardwareInventoryController inventory{{}, {}, {}};
        StressRunController run(std::move(jobs), 16, options, &inventory);
        test::runTask(run.start());
        ASSERT_EQ(run.engine().state(), StressTestState::running) << c.restricted;
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->profile.label, QStringLiteral("PADRÃO SEGURO"));
        EXPECT_EQ(asked->restricted, c.restricted);
        EXPECT_EQ(asked->duration, c.duration);
        EXPECT_EQ(run.engine().duration(), c.duration);
        EXPECT_EQ(run.engine().activeCpuWorkers(), c.initial) << c.restricted;
        EXPECT_EQ(run.engine().cpuWorkerLimit(), 12);
        EXPECT_EQ(run.visualLevel(), c.visualLevel);
        run.stop();
        EXPECT_EQ(run.engine().state(), StressTestState::stopped);
    }
}

TEST_F(GpuRun, DestroyingTheControllerStopsTheNativeEngineEvenWhenItNeverRan) {
    build();
    run.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->stops() == 1; }, 5000));
    EXPECT_EQ(host->calls.size(), 1);
}

} // namespace
} // namespace vyn
