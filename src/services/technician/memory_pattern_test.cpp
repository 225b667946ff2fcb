#include "services/technician/memory_pattern_test.h"

#include "domain/errors.h"

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace vyn {

namespace {

constexpr std::array<quint32, 4> patterns = {0x00000000u, 0xFFFFFFFFu, 0xAAAAAAAAu, 0x55555555u};
constexpr qsizetype blockWords = 1048576; // 4 MiB
constexpr qint64 errorLimit = 100;
// Words compared between two looks at the error count.
constexpr qsizetype checkChunk = 4096;

// Makes the compiler treat the block as read and written by someone else: the check after the fill must load
// every word from memory instead of folding the comparison with the pattern it just stored.
inline void memoryBarrier(quint32 *words) {
#ifdef _MSC_VER
    (void)words;
    _ReadWriteBarrier();
#else
    asm volatile("" : : "r"(words) : "memory");
#endif
}

void endWhenStopped(const std::atomic<bool> *stop) {
    if (stop && stop->load(std::memory_order_relaxed))
        throw CancelledError();
}

qsizetype mismatches(const quint32 *words, qsizetype count, quint32 pattern) {
    qsizetype found = 0;
    for (qsizetype i = 0; i < count; ++i)
        found += words[i] != pattern ? 1 : 0;
    return found;
}

} // namespace

std::span<const quint32> memoryTestPatterns() { return patterns; }

qint64 memoryPatternMismatches(std::span<const std::span<quint32>> blocks, const MemoryPatternHook &hook,
                               const std::atomic<bool> *stop) {
    qint64 errors = 0;
    for (int index = 0; index < int(patterns.size()); ++index) {
        const quint32 pattern = patterns[static_cast<size_t>(index)];
        for (const std::span<quint32> block : blocks) {
            endWhenStopped(stop);
            std::fill(block.begin(), block.end(), pattern);
            memoryBarrier(block.data());
        }
        if (hook)
            hook(index, blocks);
        for (const std::span<quint32> block : blocks) {
            memoryBarrier(block.data());
            const qsizetype size = static_cast<qsizetype>(block.size());
            for (qsizetype at = 0; at < size; at += checkChunk) {
                endWhenStopped(stop);
                errors += mismatches(block.data() + at, std::min(checkChunk, size - at), pattern);
                if (errors >= errorLimit)
                    return errorLimit;
            }
        }
    }
    return errors;
}

QVariantMap executeMemoryPatternTest(int megabytes, const MemoryPatternHook &hook, const std::atomic<bool> *stop) {
    const qint64 words = std::max(0, megabytes) * qint64(1048576) / 4;
    // new[] without an initialiser: the fill of the first pattern is the only write before the first check.
    std::vector<std::unique_ptr<quint32[]>> storage;
    std::vector<std::span<quint32>> blocks;
    for (qint64 left = words; left > 0;) {
        const qsizetype size = static_cast<qsizetype>(std::min<qint64>(left, blockWords));
        storage.emplace_back(new quint32[static_cast<size_t>(size)]);
        blocks.emplace_back(storage.back().get(), static_cast<size_t>(size));
        left -= size;
    }
    return {{QStringLiteral("errors"), memoryPatternMismatches(blocks, hook, stop)}};
}

void MemoryTestPort::send(const QVariant &reply) {
    QMetaObject::invokeMethod(
        this,
        [this, reply] {
            if (hasReply_)
                return;
            hasReply_ = true;
            reply_ = reply;
            Q_EMIT replied();
        },
        Qt::QueuedConnection);
}

void memoryTestWorker(MemoryTestPort *replyPort, int megabytes, MemoryPatternHook hook,
                      const std::atomic<bool> *stop) {
    QVariant reply;
    try {
        reply = executeMemoryPatternTest(megabytes, hook, stop);
    } catch (const CancelledError &) {
        reply = QVariantMap{{QStringLiteral("cancelled"), true}};
    } catch (const std::bad_alloc &) {
        const QString failure = QStringLiteral("memória insuficiente para reservar ") +
                                QString::number(megabytes) + QStringLiteral(" MB");
        reply = QVariantMap{{QStringLiteral("failure"), failure}};
    } catch (const std::exception &error) {
        reply = QVariantMap{{QStringLiteral("failure"), QString::fromUtf8(error.what())}};
    } catch (...) {
        reply = QVariantMap{{QStringLiteral("failure"), QStringLiteral("falha desconhecida no teste")}};
    }
    replyPort->send(reply);
}

} // namespace vyn
