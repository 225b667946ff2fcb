// The quick memory test's pattern pass over 128 MiB, against memset and a verifying read of the same 128 MiB
// in the same run.
//
// Both sides do the same work: for each of the four patterns fill every word of 128 MiB and read every word
// back, counting the words that differ. The reference fills with memset and reads with a plain loop. Warm: both
// over a buffer that was touched before (the pattern passes alone); the ratio of the medians must stay at 1.5
// or below. Cold: the whole test with its fresh 4 MiB blocks, against memset and read of one fresh 128 MiB
// buffer, where the first touch of the pages weighs on both.

#include "services/technician/memory_pattern_test.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int megabytes = 128;
constexpr size_t bytes = size_t(megabytes) * 1048576;
constexpr size_t words = bytes / 4;
constexpr unsigned char fillBytes[] = {0x00, 0xFF, 0xAA, 0x55};

inline void barrier(void *data) { asm volatile("" : : "r"(data) : "memory"); }

struct ReferenceTimes {
    double fillMs = 0;
    double verifyMs = 0;
    qint64 errors = 0;
};

// memset of each pattern, then a verifying read, over the buffer.
ReferenceTimes reference(quint32 *buffer) {
    ReferenceTimes times;
    QElapsedTimer timer;
    for (const unsigned char fill : fillBytes) {
        const quint32 pattern = quint32(fill) * 0x01010101u;
        timer.start();
        std::memset(buffer, fill, bytes);
        barrier(buffer);
        times.fillMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        for (size_t i = 0; i < words; ++i)
            times.errors += buffer[i] != pattern ? 1 : 0;
        times.verifyMs += timer.nsecsElapsed() / 1e6;
    }
    return times;
}

ReferenceTimes coldReference() {
    std::unique_ptr<quint32[]> buffer(new quint32[words]);
    return reference(buffer.get());
}

// 128 MiB in the test's 4 MiB blocks, touched once.
struct WarmBlocks {
    std::vector<std::unique_ptr<quint32[]>> storage;
    std::vector<std::span<quint32>> blocks;
    WarmBlocks() {
        for (size_t left = words; left > 0; left -= 1048576) {
            storage.emplace_back(new quint32[1048576]);
            std::memset(storage.back().get(), 0x5A, 1048576 * 4);
            blocks.emplace_back(storage.back().get(), 1048576);
        }
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

WarmBlocks *warmBlocks = nullptr;
quint32 *warmBuffer = nullptr;

void BM_PatternPasses(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::memoryPatternMismatches(warmBlocks->blocks));
    state.SetBytesProcessed(state.iterations() * qint64(bytes) * 4 * 2);
}

void BM_MemsetAndRead(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(reference(warmBuffer).errors);
    state.SetBytesProcessed(state.iterations() * qint64(bytes) * 4 * 2);
}

void BM_WholeTestCold(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::executeMemoryPatternTest(megabytes));
}

void BM_MemsetAndReadCold(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(coldReference().errors);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);

    WarmBlocks blocks;
    warmBlocks = &blocks;
    std::unique_ptr<quint32[]> buffer(new quint32[words]);
    std::memset(buffer.get(), 0x5A, bytes);
    warmBuffer = buffer.get();

    bool clean = vyn::memoryPatternMismatches(blocks.blocks) == 0 && reference(warmBuffer).errors == 0;
    std::vector<double> passMs;
    std::vector<double> referenceMs;
    std::vector<double> fillMs;
    std::vector<double> verifyMs;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer timer;
        timer.start();
        clean &= vyn::memoryPatternMismatches(blocks.blocks) == 0;
        passMs.push_back(timer.nsecsElapsed() / 1e6 / 4);
        timer.restart();
        const ReferenceTimes times = reference(warmBuffer);
        referenceMs.push_back(timer.nsecsElapsed() / 1e6 / 4);
        fillMs.push_back(times.fillMs / 4);
        verifyMs.push_back(times.verifyMs / 4);
        clean &= times.errors == 0;
    }
    std::vector<double> coldTestMs;
    std::vector<double> coldReferenceMs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        clean &= vyn::executeMemoryPatternTest(megabytes).value(QStringLiteral("errors")).toLongLong() == 0;
        coldTestMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        clean &= coldReference().errors == 0;
        coldReferenceMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double ratio = median(passMs) / median(referenceMs);
    std::printf("warm, per pattern over 128 MiB (median of 15): pattern pass %.2f ms, memset %.2f ms + verifying "
                "read %.2f ms = %.2f ms, ratio %.2f (limit 1.50): %s\n",
                median(passMs), median(fillMs), median(verifyMs), median(referenceMs), ratio,
                ratio <= 1.5 ? "OK" : "OVER");
    std::printf("cold, whole test of four patterns (median of 5): %.1f ms, memset + read of a fresh buffer %.1f "
                "ms, ratio %.2f\n",
                median(coldTestMs), median(coldReferenceMs), median(coldTestMs) / median(coldReferenceMs));

    benchmark::RegisterBenchmark("quick_memory_test/four_pattern_passes_128MiB_warm", BM_PatternPasses)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memset_and_read/four_patterns_128MiB_warm", BM_MemsetAndRead)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("quick_memory_test/whole_test_128MiB_cold", BM_WholeTestCold)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("memset_and_read/four_patterns_128MiB_cold", BM_MemsetAndReadCold)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return clean && ratio <= 1.5 ? 0 : 1;
}
