#pragma once

#include <QtGlobal>

#include <cstddef>
#include <span>
#include <vector>

namespace vyn {

// The three workloads a CPU stress worker cycles through, in this order; the position is the phase number
// carried in the workers' progress messages. The screens show them as "INTEIROS + CACHE", "PONTO FLUTUANTE"
// and "PADRÕES DE MEMÓRIA".
enum class StressWorkloadPhase { integerAndCache, floatingPoint, memoryPattern };

// The counts of one batch (or of several batches summed).
struct StressBatchMetrics {
    qint64 operations = 0; // arithmetic or memory operations performed
    qint64 blocks = 0;     // verified blocks
    qint64 errors = 0;     // mismatches found by the check
    qint64 bytes = 0;      // bytes written and read

    StressBatchMetrics &operator+=(const StressBatchMetrics &other);
    friend bool operator==(const StressBatchMetrics &, const StressBatchMetrics &) = default;
};

// Three 48 x 48 matrices of doubles stored row by row: C receives A x B.
struct FloatingPointWorkspace {
    int dimension = 48;
    std::vector<double> matrixA;
    std::vector<double> matrixB;
    std::vector<double> matrixC;
};

// Words in a worker's buffer (2 MiB), allocated once per worker and reused by every integer and memory batch.
inline constexpr std::size_t stressWordCount = 524288;

// A and B at position i are (((seed * 13 + i * 17) mod 251) - 125) / 64 and (((seed * 7 + i * 29) mod 241) - 120)
// / 64, the modulus taken from 0 up; C starts as zeros. Every value is a multiple of 1/64, so each product
// and each sum of the batch below is exact in double precision.
FloatingPointWorkspace createFloatingPointWorkspace(qint64 seed);

// Integer and cache batch: fills the buffer with the xorshift32 sequence (13, 17, 5) of the seed's low 32
// bits, then regenerates the sequence and counts every word that differs. Operations 2n, 1 block, bytes 8n.
StressBatchMetrics runPseudoRandomBatch(std::span<quint32> words, qint64 seed);

// Floating-point batch: four passes of C = A x B, each followed by a recomputation of every element that
// counts an element that is not finite or differs by more than 1e-9. Operations 1,769,472, 4 blocks, bytes
// 221,184 (for N = 48).
StressBatchMetrics runFloatingPointBatch(FloatingPointWorkspace &workspace);

// Memory pattern batch: a moving-inversion test. Pattern of word i: seed ^ (i * 0x9E3779B1) ^ (i << (i & 7)),
// all 32-bit. Upward fill, upward check-and-invert, downward check-and-restore. Operations 5n, 1 block, bytes
// 20n.
StressBatchMetrics runMovingInversionBatch(std::span<quint32> words, qint64 seed);

} // namespace vyn
