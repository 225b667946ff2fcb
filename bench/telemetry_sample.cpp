// One light and one full telemetry sample of this machine through the two stand-ins, as the technical centre
// takes them every second: wall time per sample and the CPU time of the children (user + system, from
// getrusage of the reaped children), beside the CPU time of this process.

#include "../tests/support/run_task.h"
#include "services/stress/stress_monitor_service.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

double cpuMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void sample(benchmark::State &state) {
    // Set beforehand, the variables point at stand-ins of another build (the sanitizers of the ci build cost
    // the children several times their own work).
    if (qEnvironmentVariableIsEmpty("VYN_POWERSHELL"))
        qputenv("VYN_POWERSHELL", VYN_TOOLS_DIR "/vyn-powershell");
    if (qEnvironmentVariableIsEmpty("VYN_NVIDIA_SMI"))
        qputenv("VYN_NVIDIA_SMI", VYN_TOOLS_DIR "/vyn-nvidia-smi");
    const bool full = state.range(0) != 0;
    const vyn::StressMonitorService service;
    const double childrenBefore = cpuMilliseconds(RUSAGE_CHILDREN);
    const double selfBefore = cpuMilliseconds(RUSAGE_SELF);
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::test::runTask(service.sample(full), 30s));
    const double samples = static_cast<double>(state.iterations());
    state.counters["children_cpu_ms"] = (cpuMilliseconds(RUSAGE_CHILDREN) - childrenBefore) / samples;
    state.counters["self_cpu_ms"] = (cpuMilliseconds(RUSAGE_SELF) - selfBefore) / samples;
}

} // namespace

BENCHMARK(sample)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
