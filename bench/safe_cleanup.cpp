// Safe cleanup scan and clean over a generated profile tree, against `find -P ROOT -type f ! -newermt @CUTOFF
// ! -newerct @CUTOFF -printf '%b\\n'` on the same tree in the same run.
//
// The tree: 100,000 files in 5,000 folders under the profile's Temp folder, half of them older than the
// temporary category's 24 hours. find's count and allocated total of the old files are the oracle for the
// scan's; the scan's time is compared with find's, and clean is timed on a fresh copy of the tree.
//
// The deep tree: one chain of folders 2,500, 5,000 and 10,000 levels deep with an old file at the bottom,
// scanned and cleaned (the file deleted, every level removed) on a thread with a 512 KiB stack; the times per
// level, against find's over the same chain, show whether the cost grows linearly with the depth.
//
// The clock of both trees lies 60 days after the real time: the system sets a file's change time to the real
// time, and the files' last-write times are written relative to that clock.

#include "services/cleanup/safe_cleanup_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int folderCount = 5000;
constexpr std::chrono::seconds clockAhead = 60 * 24h;
constexpr int filesPerFolder = 20;

class BenchEnvironment final : public vyn::platform::CleanupEnvironment {
public:
    QString profile;
    std::chrono::nanoseconds clock{};
    QString variable(const QString &name) const override {
        if (name == QLatin1String("USERPROFILE"))
            return profile;
        if (name == QLatin1String("LOCALAPPDATA"))
            return profile + QStringLiteral("/AppData/Local");
        if (name == QLatin1String("TEMP"))
            return profile + QStringLiteral("/AppData/Local/Temp");
        return {};
    }
    std::chrono::nanoseconds now() const override { return clock; }
    QString currentFolder() const override { return QStringLiteral("/"); }
};

struct Tree {
    QTemporaryDir dir;
    std::shared_ptr<BenchEnvironment> environment = std::make_shared<BenchEnvironment>();
    QString temp;

    // Whole seconds for every file; the cutoff lies half a second between the old and the new ones.
    explicit Tree(std::chrono::seconds now, int folders = folderCount) {
        environment->clock = now + clockAhead;
        environment->profile = dir.filePath(QStringLiteral("Users/bench"));
        temp = environment->profile + QStringLiteral("/AppData/Local/Temp");
        QDir().mkpath(temp);
        for (int f = 0; f < folders; ++f) {
            const QString folder = temp + QStringLiteral("/g%1/f%2")
                                              .arg(f / 100, 2, 10, QLatin1Char('0'))
                                              .arg(f % 100, 2, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            const QByteArray base = QFile::encodeName(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                const int n = f * filesPerFolder + i;
                const QByteArray path = base + "/file" + QByteArray::number(i) + ".tmp";
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                // Written, not truncated: a truncated file holds no blocks, and sizes are what deleting frees.
                const QByteArray content((n * 37) % 8192, 'x');
                if (fd < 0 || ::write(fd, content.constData(), content.size()) != content.size())
                    std::abort();
                const bool old = n % 2 == 0;
                const auto age = old ? 48h + std::chrono::seconds(n % 1000) : 1h;
                timespec times[2];
                times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(
                    std::chrono::duration_cast<std::chrono::seconds>(environment->clock - age).count());
                times[0].tv_nsec = times[1].tv_nsec = 0;
                ::futimens(fd, times);
                ::close(fd);
            }
        }
    }

    vyn::SafeCleanupService service() const {
        return vyn::SafeCleanupService(environment, vyn::platform::systemCleanupFileSystem());
    }

    // The cutoff of the temporary category, shifted half a second into the gap between whole seconds.
    QString findCutoff() const {
        const auto cutoff = std::chrono::duration_cast<std::chrono::seconds>(environment->clock - 24h);
        return QStringLiteral("@%1.5").arg(cutoff.count() - 1);
    }
};

struct FindResult {
    qint64 count = 0;
    qint64 bytes = 0;
};

FindResult runFind(const Tree &tree) {
    QProcess find;
    find.start(QStringLiteral("find"),
               {QStringLiteral("-P"), tree.temp, QStringLiteral("-type"), QStringLiteral("f"),
                QStringLiteral("!"), QStringLiteral("-newermt"), tree.findCutoff(), QStringLiteral("!"),
                QStringLiteral("-newerct"), tree.findCutoff(), QStringLiteral("-printf"), QStringLiteral("%b\\n")});
    find.waitForFinished(-1);
    FindResult result;
    const QByteArray output = find.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        result.count += 1;
        result.bytes += line.toLongLong() * 512;
    }
    return result;
}

std::chrono::seconds benchNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

Tree *sharedTree = nullptr;

void BM_Scan(benchmark::State &state) {
    const vyn::SafeCleanupService service = sharedTree->service();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.scan());
    state.SetItemsProcessed(state.iterations() * folderCount * filesPerFolder);
}

void BM_Find(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(runFind(*sharedTree));
    state.SetItemsProcessed(state.iterations() * folderCount * filesPerFolder);
}

void BM_CleanCopy(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<Tree>(benchNow());
        const vyn::SafeCleanupService service = copy->service();
        state.ResumeTiming();
        const vyn::CleanupExecutionResult result = service.clean({QStringLiteral("temporary")});
        state.PauseTiming();
        state.counters["deleted"] = static_cast<double>(result.deletedFiles);
        state.counters["skipped"] = static_cast<double>(result.skippedFiles);
        copy.reset();
        state.ResumeTiming();
    }
}

double medianMs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A chain of `depth` folders "a" below the profile's Temp folder, with an old file at the bottom. Made through
// descriptors: its path is far longer than the system takes in one piece.
std::unique_ptr<Tree> deepTree(int depth) {
    auto tree = std::make_unique<Tree>(benchNow(), 0);
    int folder = ::open(QFile::encodeName(tree->temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth; ++level) {
        if (folder < 0 || ::mkdirat(folder, "a", 0755) != 0)
            std::abort();
        const int next = ::openat(folder, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    const int fd = ::openat(folder, "old.tmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "x", 1) != 1)
        std::abort();
    const auto when = static_cast<time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(tree->environment->clock - 48h).count());
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::futimens(fd, times);
    ::close(fd);
    ::close(folder);
    return tree;
}

// Runs `work` on a thread with a 512 KiB stack and returns its time in milliseconds.
template <typename Work>
double onSmallStack(Work work) {
    QElapsedTimer timer;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        timer.start();
        work();
    }));
    thread->setStackSize(512 * 1024);
    double ms = 0;
    QObject::connect(thread.get(), &QThread::finished, thread.get(), [&] { ms = timer.nsecsElapsed() / 1e6; },
                     Qt::DirectConnection);
    thread->start();
    thread->wait();
    return ms;
}

// The deep tree's scan and clean per level, against find's walk of the same chain.
bool measureDepth() {
    bool ok = true;
    std::printf("deep tree, 512 KiB stack (ms, and microseconds per level):\n");
    for (const int depth : {2500, 5000, 10000}) {
        const std::unique_ptr<Tree> tree = deepTree(depth);
        const vyn::SafeCleanupService service = tree->service();
        vyn::CleanupReport report;
        onSmallStack([&] { report = service.scan(); }); // warm
        const double scanMs = onSmallStack([&] { report = service.scan(); });
        QElapsedTimer timer;
        timer.start();
        const FindResult found = runFind(*tree);
        const double findMs = timer.nsecsElapsed() / 1e6;
        vyn::CleanupExecutionResult result;
        const double cleanMs = onSmallStack([&] { result = service.clean({QStringLiteral("temporary")}); });
        const bool emptied = QDir(tree->temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const bool right = report.categories.front().fileCount == 1 && found.count == 1 &&
                           result.deletedFiles == 1 && emptied;
        if (!right)
            std::printf("  scan %lld, find %lld, deleted %lld, emptied %d\n",
                        static_cast<long long>(report.categories.front().fileCount),
                        static_cast<long long>(found.count), static_cast<long long>(result.deletedFiles), emptied);
        ok = ok && right;
        std::printf("  %5d levels: scan %7.1f ms (%5.2f us/level), find %7.1f ms (%5.2f us/level), ratio %.2f; "
                    "clean %7.1f ms (%5.2f us/level): %s\n",
                    depth, scanMs, scanMs * 1000 / depth, findMs, findMs * 1000 / depth, scanMs / findMs, cleanMs,
                    cleanMs * 1000 / depth, right ? "OK" : "WRONG");
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Tree tree(benchNow());
    sharedTree = &tree;

    // Oracle and ratio, measured side by side on a warm cache.
    const vyn::SafeCleanupService service = tree.service();
    runFind(tree);
    service.scan();
    std::vector<double> scanMs;
    std::vector<double> findMs;
    vyn::CleanupReport report;
    FindResult found;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        report = service.scan();
        scanMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        found = runFind(tree);
        findMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const vyn::CleanupCategoryResult &temporary = report.categories.front();
    const bool equal = temporary.id == QLatin1String("temporary") && temporary.fileCount == found.count &&
                       temporary.bytes == found.bytes;
    const double ratio = medianMs(scanMs) / medianMs(findMs);
    std::printf("oracle: scan %lld files / %lld bytes, find %lld files / %lld bytes: %s\n",
                static_cast<long long>(temporary.fileCount), static_cast<long long>(temporary.bytes),
                static_cast<long long>(found.count), static_cast<long long>(found.bytes),
                equal ? "EQUAL" : "DIFFERENT");
    std::printf("median of 7: scan %.1f ms, find %.1f ms, ratio %.2f (limit 1.50): %s\n", medianMs(scanMs),
                medianMs(findMs), ratio, ratio <= 1.5 ? "OK" : "OVER");

    const bool deepOk = measureDepth();

    benchmark::RegisterBenchmark("safe_cleanup/scan_100k_files", BM_Scan)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("find/old_files_100k", BM_Find)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("safe_cleanup/clean_copy_100k_files", BM_CleanCopy)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return equal && deepOk ? 0 : 1;
}
