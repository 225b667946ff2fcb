/*
 * Provides the three CPU workloads behind a stress batch. Each one fills memory with a value it
 * can compute again, forces the fill to be stored and read back through observeMemory(), and
 * counts mismatches. It returns a StressBatchMetrics of operations, blocks, errors and bytes,
 * which the worker sums with operator+=. The floating-point workload multiplies two matrices from
 * a deterministic workspace and recomputes each product to check it. The #error guard refuses
 * fast-math builds, under which this check could fail.
 */
#include "services/stress/stress_workloads.h"

#include <cmath>

#if defined(__FAST_MATH__)
#error "The floating-point workload checks exact results: never build it with -ffast-math."
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace vyn {

namespace {

// Makes the compiler assume that anything reachable from `p` may have been read and changed here, so a fill
// is really stored and the check that follows really loads it back instead of being folded away.
inline void observeMemory(const void *p) {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : : "r"(p) : "memory");
#else
    static const void *volatile sink;
    sink = p;
    _ReadWriteBarrier();
#endif
}

inline quint32 xorshift(quint32 s) {
    // A state of zero stays zero, so a seed whose low 32 bits are zero fills the buffer with zeros
    // and still verifies.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline quint32 inversionPattern(quint32 seed, quint32 i) {
    return seed ^ (i * 0x9E3779B1u) ^ (i << (i & 7u));
}

// x mod m with a result from 0 to m - 1 for every sign of x.
inline qint64 floorMod(qint64 x, qint64 m) {
    // Example: -3 % 251 is -3 in C++, corrected here to 248.
    const qint64 r = x % m;
    return r < 0 ? r + m : r;
}

inline double rowTimesColumn(const double *a, const double *b, int row, int column, int n) {
    double sum = 0.0;
    for (int l = 0; l < n; ++l)
        sum += a[row * n + l] * b[l * n + column];
    return sum;
}

} // namespace

StressBatchMetrics &StressBatchMetrics::operator+=(const StressBatchMetrics &other) {
    operations += other.operations;
    blocks += other.blocks;
    errors += other.errors;
    bytes += other.bytes;
    return *this;
}

FloatingPointWorkspace createFloatingPointWorkspace(qint64 seed) {
    FloatingPointWorkspace workspace;
    const int values = workspace.dimension * workspace.dimension;
    workspace.matrixA.resize(values);
    workspace.matrixB.resize(values);
    workspace.matrixC.assign(values, 0.0);
    // Both seeds go through floorMod(), so a negative seed still gives offsets in range.
    const qint64 a = floorMod(seed, 251) * 13;
    const qint64 b = floorMod(seed, 241) * 7;
    for (int i = 0; i < values; ++i) {
        // Entries are integers from -125 to 125 divided by 64, a power of two, so each value is
        // exactly representable as a double.
        workspace.matrixA[i] = static_cast<double>(floorMod(a + qint64(i) * 17, 251) - 125) / 64.0;
        workspace.matrixB[i] = static_cast<double>(floorMod(b + qint64(i) * 29, 241) - 120) / 64.0;
    }
    return workspace;
}

StressBatchMetrics runPseudoRandomBatch(std::span<quint32> words, qint64 seed) {
    // Only the low 32 bits of the seed are used.
    const auto first = static_cast<quint32>(seed);
    quint32 s = first;
    for (quint32 &word : words) {
        s = xorshift(s);
        word = s;
    }
    observeMemory(words.data());
    qint64 errors = 0;
    // The check restarts the generator from the same seed, so each expected word is computed again
    // rather than read from a copy.
    s = first;
    for (const quint32 word : words) {
        s = xorshift(s);
        errors += word != s;
    }
    const auto n = static_cast<qint64>(words.size());
    // Each word is written once and read once: 2 operations and 2 × 4 = 8 bytes per word.
    return {2 * n, 1, errors, 8 * n};
}

StressBatchMetrics runFloatingPointBatch(FloatingPointWorkspace &workspace) {
    const int n = workspace.dimension;
    const double *a = workspace.matrixA.data();
    const double *b = workspace.matrixB.data();
    double *c = workspace.matrixC.data();
    constexpr int passes = 4;
    qint64 errors = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column)
                c[row * n + column] = rowTimesColumn(a, b, row, column, n);
        observeMemory(c);
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < n; ++column) {
                const double stored = c[row * n + column];
                // The product is computed again in the same order of terms, so the tolerance of
                // 1e-9 only absorbs what is left of the rounding.
                const double sum = rowTimesColumn(a, b, row, column, n);
                // A NaN difference compares false and so counts as no error.
                errors += !std::isfinite(stored) || std::fabs(stored - sum) > 1e-9;
            }
        }
        observeMemory(c);
    }
    const qint64 cube = qint64(n) * n * n;
    const qint64 values = qint64(n) * n;
    // Each pass computes every n × n entry twice, at n multiplications and n additions per entry,
    // hence 2 * n³ * 2 operations per pass.
    return {passes * 2 * cube * 2, passes, errors, passes * values * 24};
}

StressBatchMetrics runMovingInversionBatch(std::span<quint32> words, qint64 seed) {
    // As in the integer workload, only the low 32 bits of the seed are used.
    const auto s = static_cast<quint32>(seed);
    const auto n = static_cast<quint32>(words.size());
    quint32 *w = words.data();
    for (quint32 i = 0; i < n; ++i)
        w[i] = inversionPattern(s, i);
    observeMemory(w);
    qint64 errors = 0;
    // The ascending pass checks each word and writes its complement.
    for (quint32 i = 0; i < n; ++i) {
        const quint32 pattern = inversionPattern(s, i);
        errors += w[i] != pattern;
        w[i] = ~pattern;
    }
    observeMemory(w);
    // The descending pass checks the complements in reverse order and restores the pattern, so a
    // word can add up to 2 errors per batch.
    for (quint32 i = n; i-- > 0;) {
        const quint32 pattern = inversionPattern(s, i);
        errors += w[i] != ~pattern;
        w[i] = pattern;
    }
    observeMemory(w);
    const auto count = static_cast<qint64>(n);
    // Each word sees one write, two reads and two more writes: 5 accesses and 5 × 4 = 20 bytes.
    return {5 * count, 1, errors, 20 * count};
}

} // namespace vyn
