// The process runner against the PowerShell stand-in:
// - throughput while the child writes 100 MiB on each stream, with the peak memory of the process (VmHWM),
//   which the output cap must keep bounded whatever the child writes;
// - the time from the time-out to the error while a grandchild keeps the pipes open.

#include "../tests/support/run_task.h"
#include "domain/errors.h"
#include "services/scan/hardware_scanner_service.h"
#include "services/scan/technical_process_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment, including the variables
// set with qputenv.
extern char **environ;

using namespace std::chrono_literals;

namespace {

// 100 MiB, which is 104,857,600 bytes, written on each of the two streams; that is why the bytes
// processed count 2 * floodBytes per iteration.
constexpr qint64 floodBytes = 100LL << 20;

// An empty value removes the variable, so a benchmark that sets one can clear it for the
// benchmarks after it.
void setEnvironment(const char *name, const QByteArray &value) {
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

// Peak resident memory of this process so far, in MiB.
double peakMemoryMiB() {
    // VmHWM is the high-water mark in kB, divided here by 1024 to give MiB. It never falls within
    // the process, so it reflects every earlier benchmark too. It is 0 when the line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void floodBothStreams(benchmark::State &state) {
    // The output cap comes from the argument, 65536 or 8388608; `kept` records the code units that
    // survived the cap in the last iteration.
    const qsizetype cap = state.range(0);
    setEnvironment("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    setEnvironment("VYN_STANDIN_FLOOD_BYTES", QByteArray::number(floodBytes));
    qint64 kept = 0;
    for (auto _ : state) {
        const vyn::TechnicalProcessResult result = vyn::test::runTask(
            vyn::TechnicalProcessRunner::run(vyn::HardwareScannerService::arguments(), 120s, cap), 180s);
        kept = result.standardOutput.size() + result.standardError.size();
        benchmark::DoNotOptimize(kept);
    }
    // Clears the flood size so the later children don't flood; VYN_POWERSHELL stays set.
    setEnvironment("VYN_STANDIN_FLOOD_BYTES", {});
    state.SetBytesProcessed(state.iterations() * 2 * floodBytes);
    state.counters["kept_code_units"] = static_cast<double>(kept);
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// Reference: the same child drained by a bare poll loop that decodes and keeps nothing.
void floodBothStreamsBareReadLoop(benchmark::State &state) {
    setEnvironment("VYN_STANDIN_FLOOD_BYTES", QByteArray::number(floodBytes));
    const QByteArray program = VYN_TOOLS_DIR "/vyn-powershell";
    const QStringList arguments = vyn::HardwareScannerService::arguments();
    // argv points into the buffers of argumentBytes, which must therefore outlive every spawn. The
    // list ends with a null pointer, as posix_spawn requires.
    QList<QByteArray> argumentBytes{program};
    for (const QString &argument : arguments)
        argumentBytes.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        // In the child, the write ends become stdout and stderr, and the read ends are closed.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        pid_t pid = 0;
        ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The parent closed its write ends just above; otherwise read would never return 0 and the
        // loop would not end. POLLHUP is accepted so that a hang-up still leads to the final read.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open = 2;
        while (open > 0 && ::poll(fds, 2, -1) > 0) {
            for (pollfd &fd : fds) {
                if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP)))
                    continue;
                // A read of 0 (end of file) or an error closes that stream; setting fd to -1 makes
                // poll ignore it from then on.
                if (::read(fd.fd, buffer.data(), buffer.size()) <= 0) {
                    ::close(fd.fd);
                    fd.fd = -1;
                    --open;
                }
            }
        }
        // Reaps the child so that no zombie remains between iterations.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    setEnvironment("VYN_STANDIN_FLOOD_BYTES", {});
    state.SetBytesProcessed(state.iterations() * 2 * floodBytes);
}

void timeoutWithPipeHoldingGrandchild(benchmark::State &state) {
    const std::chrono::milliseconds timeout(state.range(0));
    setEnvironment("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    setEnvironment("VYN_STANDIN_SLEEP_MS", "30000");
    setEnvironment("VYN_STANDIN_GRANDCHILD", "1");
    double lateMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        try {
            vyn::test::runTask(
                vyn::TechnicalProcessRunner::run(vyn::HardwareScannerService::arguments(), timeout), 60s);
            // Reached only when the run returns normally instead of timing out.
            state.SkipWithError("the run did not time out");
        } catch (const vyn::TimeoutException &) {
        }
        const double late =
            static_cast<double>(clock.nsecsElapsed()) / 1e6 - static_cast<double>(timeout.count());
        // Keeps the worst lateness of the five iterations for the counter.
        lateMs = std::max(lateMs, late);
        state.SetIterationTime(late / 1000.0);
    }
    setEnvironment("VYN_STANDIN_SLEEP_MS", {});
    setEnvironment("VYN_STANDIN_GRANDCHILD", {});
    state.counters["worst_ms_after_timeout"] = lateMs;
}

} // namespace

// The small cap runs first: the peak memory only grows.
BENCHMARK(floodBothStreams)
    ->Arg(65536)
    ->Arg(8388608)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(floodBothStreamsBareReadLoop)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(timeoutWithPipeHoldingGrandchild)
    ->Arg(500)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
