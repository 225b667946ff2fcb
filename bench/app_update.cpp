// The self-updater's two heavy steps on a 512 MiB installer:
//  - the download from a loopback HTTPS server into the updates folder, with the peak resident memory sampled
//    while it runs (it must stay bounded, not grow with the file: a 64 MiB download is measured for
//    contrast);
//  - the SHA-256 of the downloaded file, against `sha256sum` on the same file in the same run (ratio).
//
//   build/release/bench/bench_app_update

#include "../tests/support/run_task.h"
#include "../tests/support/test_tls.cpp"
#include "services/update/app_update_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// One mebibyte, 1,048,576 bytes, is used both for the file sizes and to turn byte counts into MiB
// counters; for example, 512 * mebibyte is 536,870,912 bytes.
constexpr qint64 mebibyte = 1 << 20;

// Reads the VmRSS line, which the kernel gives in kB, hence the factor of 1024. For example,
// "VmRSS:   123456 kB" becomes "123456", which is 126,418,944 bytes. When the file can't be opened
// or has no such line, the result is 0, so the growth reads 0.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The result of one download; peak minus baseline is the growth that gets reported.
struct Downloaded {
    double seconds = 0;
    qint64 baseline = 0; // resident bytes when the download starts
    qint64 peak = 0;     // highest resident bytes sampled while it runs
};

// State shared by the benchmark functions and main, since a benchmark function receives only its
// State. The folder and every file in it live until main returns.
struct Setup {
    vyn::test::TestCertificates certificates = vyn::test::generateTestCertificates();
    QTemporaryDir folder;
    QString installer;
    double sha256Seconds = 0;
    double sha256sumSeconds = 0;
    QString ourDigest;
    QString theirDigest;
    Downloaded small;
    Downloaded large;
};

// Set in main before any benchmark runs; every benchmark dereferences it.
Setup *setup = nullptr;

// A new loopback server serves `size` generated bytes, and the settings accept only the loopback
// host with the test CA added, so the TLS handshake with the generated certificate succeeds.
Downloaded download(qint64 size, const QString &target) {
    vyn::test::LoopbackHttpServer server(setup->certificates);
    server.start();
    server.route("/setup.exe", vyn::test::LoopbackReply::generated(size));
    vyn::AppUpdateSettings settings;
    settings.trustedHosts = {QStringLiteral("127.0.0.1")};
    settings.extraCaCertificates = {setup->certificates.caCertificate};
    const vyn::IoAppUpdateTransport transport(settings);

    Downloaded result;
    result.baseline = residentBytes();
    result.peak = result.baseline;
    // Samples the resident size every 20 ms. Qt timers fire only while an event loop runs, so the
    // last sample taken after the download also covers a run in which no sample fired.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&result] { result.peak = std::max(result.peak, residentBytes()); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    // The progress callback ignores its values, and the task may take up to 600 s before it gives
    // up.
    vyn::test::runTask(transport.download(server.url(QStringLiteral("/setup.exe")), target, size,
                                          [&result](qint64, qint64) {}),
                       600s);
    result.seconds = clock.elapsed() / 1000.0;
    result.peak = std::max(result.peak, residentBytes());
    return result;
}

// Writes under "small/", so this download never overwrites the 512 MiB installer that the hash
// benchmarks read. With one iteration the counters come from that single run; for example, 64 MiB
// in 0.5 s gives 128 MiB/s.
void BM_Download64MiB(benchmark::State &state) {
    for (auto _ : state)
        setup->small =
            download(64 * mebibyte, setup->folder.filePath(QStringLiteral("small/VYN-Core-Setup.exe")));
    state.counters["MiB/s"] = 64 / setup->small.seconds;
    state.counters["peak_growth_MiB"] = double(setup->small.peak - setup->small.baseline) / mebibyte;
}

// Writes the installer that both hash benchmarks read, so it must run before them; the order of
// registration in main guarantees this.
void BM_Download512MiB(benchmark::State &state) {
    for (auto _ : state)
        setup->large = download(512 * mebibyte, setup->installer);
    state.counters["MiB/s"] = 512 / setup->large.seconds;
    state.counters["peak_growth_MiB"] = double(setup->large.peak - setup->large.baseline) / mebibyte;
}

void BM_Sha256Ours(benchmark::State &state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        setup->ourDigest = vyn::appUpdateFileSha256(setup->installer);
        const double seconds = clock.elapsed() / 1000.0;
        // Keeps the least time of the three iterations, where 0 means no time has been taken yet;
        // main prints this best time.
        setup->sha256Seconds = setup->sha256Seconds == 0 ? seconds : std::min(setup->sha256Seconds, seconds);
    }
    state.SetBytesProcessed(state.iterations() * 512 * mebibyte);
}

void BM_Sha256sum(benchmark::State &state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        // sha256sum prints 64 hex digits and then the file name, so left(64) keeps only the
        // digest. If the tool fails to start, the digest is empty and main prints DIFFER.
        process.start(QStringLiteral("sha256sum"), {setup->installer});
        process.waitForFinished(600000);
        const double seconds = clock.elapsed() / 1000.0;
        setup->theirDigest = QString::fromLatin1(process.readAllStandardOutput().left(64));
        setup->sha256sumSeconds =
            setup->sha256sumSeconds == 0 ? seconds : std::min(setup->sha256sumSeconds, seconds);
    }
    state.SetBytesProcessed(state.iterations() * 512 * mebibyte);
}

} // namespace

// The Qt application object exists before the servers, timers and transports that the benchmarks
// create. The Setup on main's stack outlives every benchmark and the final printouts.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Setup data;
    setup = &data;
    data.installer = data.folder.filePath(QStringLiteral("large/VYN-Core-Setup.exe"));

    benchmark::Initialize(&argc, argv);
    // Benchmarks run in the order they are registered: the downloads come before the hashes, which
    // need the 512 MiB file.
    benchmark::RegisterBenchmark("download_64MiB_loopback_https", BM_Download64MiB)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("download_512MiB_loopback_https", BM_Download512MiB)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sha256_512MiB_ours", BM_Sha256Ours)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sha256_512MiB_sha256sum", BM_Sha256sum)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio falls back to 0 when sha256sum took no time. The digests count as equal only when
    // they match and are not empty.
    std::printf(
        "\nSHA-256 of 512 MiB: ours %.3f s, sha256sum %.3f s, ratio ours/sha256sum %.2f, digests %s\n",
        data.sha256Seconds, data.sha256sumSeconds,
        data.sha256sumSeconds > 0 ? data.sha256Seconds / data.sha256sumSeconds : 0.0,
        data.ourDigest == data.theirDigest && !data.ourDigest.isEmpty() ? "equal" : "DIFFER");
    std::printf("Peak resident memory growth while downloading: 64 MiB file %.1f MiB, 512 MiB file %.1f MiB "
                "(baseline %.1f MiB)\n",
                double(data.small.peak - data.small.baseline) / mebibyte,
                double(data.large.peak - data.large.baseline) / mebibyte,
                double(data.large.baseline) / mebibyte);
    return 0;
}
