/*
 * These tests check the three batch workloads against references written independently here: a
 * 32-bit xorshift fill, a moving-inversion word pattern, and a 48×48 matrix product. The matrix
 * entries are exact multiples of 1/64, so every product and sum in doubles is exact and can be
 * compared bit for bit with integer arithmetic. Each batch returns its metrics, which are compared
 * with fixed per-workload tuples. A non-finite input shows how errors are counted.
 */
#include "services/stress/stress_workloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vyn {
namespace {

// The workloads' counts per batch on the worker's 2 MiB buffer.
const StressBatchMetrics integerBatch{1048576, 1, 0, 4194304};
const StressBatchMetrics floatingPointBatch{1769472, 4, 0, 221184};
const StressBatchMetrics memoryBatch{2621440, 1, 0, 10485760};

std::vector<quint32> wordBuffer() {
    // Filling with a marker value makes any word the workload left unwritten show up as a
    // mismatch.
    return std::vector<quint32>(stressWordCount, 0xDEADBEEFu);
}

// The moving-inversion pattern, written out independently of the workload.
std::uint32_t expectedPattern(std::uint32_t seed, std::uint64_t i) {
    // For i = 1 the product gives 0x9E3779B1 and the shift gives 1<<1 = 2. For i = 2 the shift
    // gives 2<<2 = 8, and for i = 8 it gives 8<<0 = 8.
    const std::uint64_t product = (i * 2654435761ull) & 0xFFFFFFFFull;
    const std::uint64_t shifted = (i << (i % 8)) & 0xFFFFFFFFull;
    return seed ^ static_cast<std::uint32_t>(product) ^ static_cast<std::uint32_t>(shifted);
}

TEST(StressIntegerWorkload, FillsTheBufferWithTheXorshiftSequenceOfTheSeed) {
    std::vector<quint32> words = wordBuffer();
    EXPECT_EQ(runPseudoRandomBatch(words, 1), integerBatch);
    // The published xorshift32 (13, 17, 5) sequence from 1.
    EXPECT_EQ(words[0], 270369u);
    EXPECT_EQ(words[1], 67634689u);
    EXPECT_EQ(words[2], 2647435461u);
    EXPECT_EQ(words[3], 307599695u);

    std::uint64_t state = 1;
    std::uint64_t checksum = 0;
    for (std::size_t i = 0; i < stressWordCount; ++i) {
        // Masking the left shifts to 32 bits makes the 64-bit state behave as a 32-bit xorshift.
        state ^= (state << 13) & 0xFFFFFFFFull;
        state ^= state >> 17;
        state ^= (state << 5) & 0xFFFFFFFFull;
        // Weighting by position also catches words that are right but stored in the wrong place.
        checksum += state * (i + 1);
    }
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < stressWordCount; ++i)
        stored += std::uint64_t(words[i]) * (i + 1);
    EXPECT_EQ(stored, checksum);
}

TEST(StressIntegerWorkload, UsesOnlyTheLowThirtyTwoBitsOfTheSeed) {
    std::vector<quint32> low = wordBuffer();
    std::vector<quint32> high = wordBuffer();
    runPseudoRandomBatch(low, 0x1234567);
    // The two seeds differ only above bit 31.
    runPseudoRandomBatch(high, (qint64(0x7ABC) << 32) | 0x1234567);
    EXPECT_EQ(low, high);
}

TEST(StressIntegerWorkload, AZeroSeedGivesZerosAndNoErrors) {
    std::vector<quint32> words = wordBuffer();
    // The low 32 bits of 1<<32 are zero, and xorshift maps zero to zero, so the whole buffer is
    // cleared.
    EXPECT_EQ(runPseudoRandomBatch(words, qint64(1) << 32), integerBatch);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0u), qsizetype(stressWordCount));
}

TEST(StressMemoryWorkload, LeavesEveryWordHoldingItsPattern) {
    // The seed -1 has all low bits set, which checks that a negative seed is truncated to its low
    // word.
    for (const qint64 seed : {qint64(0), qint64(0x9E3779B9) ^ 1, qint64(-1)}) {
        SCOPED_TRACE(seed);
        std::vector<quint32> words = wordBuffer();
        EXPECT_EQ(runMovingInversionBatch(words, seed), memoryBatch);
        const auto low = static_cast<std::uint32_t>(seed & 0xFFFFFFFF);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < stressWordCount; ++i)
            wrong += words[i] != expectedPattern(low, i);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(StressMemoryWorkload, KnownPatternsOfTheFirstWords) {
    std::vector<quint32> words = wordBuffer();
    runMovingInversionBatch(words, 0);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0x9E3779B1u ^ 2u);
    EXPECT_EQ(words[2], 0x3C6EF362u ^ 8u);
    EXPECT_EQ(words[8], 0xF1BBCD88u ^ 8u);
}

// The workspace in whole 64ths: A = ((s*13 + i*17) mod 251) - 125 and B = ((s*7 + i*29) mod 241) - 120.
struct IntegerMatrices {
    std::vector<std::int64_t> a, b;
};

IntegerMatrices integerMatrices(std::int64_t seed) {
    IntegerMatrices m;
    for (std::int64_t i = 0; i < 2304; ++i) {
        // Adding the modulus and taking the remainder again keeps negative seeds in range. For
        // seed -1, -13 % 251 is -13, and adding 251 gives 238, so the entry is 113.
        m.a.push_back((((seed * 13 + i * 17) % 251) + 251) % 251 - 125);
        m.b.push_back((((seed * 7 + i * 29) % 241) + 241) % 241 - 120);
    }
    return m;
}

TEST(StressFloatingPointWorkload, WorkspaceValuesAreTheSeedsSixtyFourths) {
    for (const qint64 seed : {qint64(1), qint64(2), qint64(48), qint64(-1)}) {
        SCOPED_TRACE(seed);
        const FloatingPointWorkspace workspace = createFloatingPointWorkspace(seed);
        const IntegerMatrices expected = integerMatrices(seed);
        ASSERT_EQ(workspace.dimension, 48);
        ASSERT_EQ(workspace.matrixA.size(), 2304u);
        ASSERT_EQ(workspace.matrixC, std::vector<double>(2304, 0.0));
        for (std::size_t i = 0; i < 2304; ++i) {
            ASSERT_EQ(workspace.matrixA[i], double(expected.a[i]) / 64.0) << i;
            ASSERT_EQ(workspace.matrixB[i], double(expected.b[i]) / 64.0) << i;
        }
    }
    const FloatingPointWorkspace first = createFloatingPointWorkspace(1);
    // For seed 1, A[0] = 13 - 125 = -112 and B[0] = 7 - 120 = -113.
    EXPECT_EQ(first.matrixA[0], -112.0 / 64.0);
    EXPECT_EQ(first.matrixB[0], -113.0 / 64.0);
}

// C = A x B computed in integers (units of 1/4096) is exact; the batch's doubles must match it bit for bit,
// which a build with fast-math or a wrong loop would not.
TEST(StressFloatingPointWorkload, ProductChecksumEqualsTheExactIntegerProduct) {
    // Each product of two 64ths is a whole number of 4096ths, and a 48-term sum of them stays well
    // within a double's exact integers.
    for (const qint64 seed : {qint64(1), qint64(7)}) {
        SCOPED_TRACE(seed);
        FloatingPointWorkspace workspace = createFloatingPointWorkspace(seed);
        EXPECT_EQ(runFloatingPointBatch(workspace), floatingPointBatch);

        const IntegerMatrices m = integerMatrices(seed);
        std::int64_t checksum = 0;
        std::int64_t firstElement = 0;
        for (int row = 0; row < 48; ++row) {
            for (int column = 0; column < 48; ++column) {
                std::int64_t sum = 0;
                for (int l = 0; l < 48; ++l)
                    sum += m.a[row * 48 + l] * m.b[l * 48 + column];
                ASSERT_EQ(workspace.matrixC[row * 48 + column], double(sum) / 4096.0) << row << "," << column;
                // Weighting by position makes a swapped element change the checksum.
                checksum += sum * (row * 48 + column + 1);
                if (row == 0 && column == 0)
                    firstElement = sum;
            }
        }
        double stored = 0.0;
        for (int i = 0; i < 2304; ++i)
            stored += workspace.matrixC[i] * 4096.0 * (i + 1);
        // Every term is a whole number that a double holds exactly, so the two checksums compare
        // with ==.
        EXPECT_EQ(stored, double(checksum));
        EXPECT_EQ(workspace.matrixC[0], double(firstElement) / 4096.0);
    }
}

TEST(StressFloatingPointWorkload, CountsEveryElementThatIsNotFinite) {
    FloatingPointWorkspace workspace = createFloatingPointWorkspace(1);
    workspace.matrixA[0] = std::numeric_limits<double>::infinity();
    const StressBatchMetrics metrics = runFloatingPointBatch(workspace);
    // A[0][0] reaches the whole first row of C in each of the four passes.
    EXPECT_EQ(metrics.errors, 4 * 48);
    // Non-finite results are counted as errors without changing the batch's operation count.
    EXPECT_EQ(metrics.operations, floatingPointBatch.operations);
    EXPECT_EQ(metrics.blocks, 4);
}

} // namespace
} // namespace vyn
