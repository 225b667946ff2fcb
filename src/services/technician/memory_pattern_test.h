#pragma once

// The quick memory test's work: four bit patterns written over a buffer of the program's own memory and read
// back word by word, on a worker thread of its own that talks to the caller only by messages.

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <span>

namespace vyn {

// Test hook: runs on the worker after the fill of pattern `patternIndex` (0 to 3) and before its check, with
// every block of the buffer; it may change words to stand for faulty memory, or throw to stand for a failure.
using MemoryPatternHook = std::function<void(int patternIndex, std::span<const std::span<quint32>> blocks)>;

// The patterns, in the order they are applied: 0, 0xFFFFFFFF, 0xAAAAAAAA, 0x55555555.
std::span<const quint32> memoryTestPatterns();

// Fills the blocks with each pattern in turn and reads every word back: the number of words that did not hold
// their pattern, counted across the four patterns and stopping at once at 100. With `stop`, the flag is looked
// at before every block is filled and every few thousand words checked; once it is set the work ends there
// with CancelledError.
qint64 memoryPatternMismatches(std::span<const std::span<quint32>> blocks, const MemoryPatternHook &hook = {},
                               const std::atomic<bool> *stop = nullptr);

// Covers `megabytes` × 1,048,576 bytes with blocks of at most 1,048,576 32-bit words and runs
// memoryPatternMismatches over them: {"errors": n}. Throws std::bad_alloc when the buffer cannot be had, and
// what the hook and the stop (as above) throw.
QVariantMap executeMemoryPatternTest(int megabytes, const MemoryPatternHook &hook = {},
                                     const std::atomic<bool> *stop = nullptr);

// The receiving end of a memory test worker: lives on the caller's thread and keeps the one reply.
class MemoryTestPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool hasReply() const { return hasReply_; }
    const QVariant &reply() const { return reply_; }

    // Thread-safe: posts the reply to the port's thread.
    void send(const QVariant &reply);

Q_SIGNALS:
    void replied();

private:
    bool hasReply_ = false;
    QVariant reply_;
};

// The worker's entry: runs executeMemoryPatternTest and sends its map to the port, {"cancelled": true} when
// `stop` ended it, or {"failure": text} when anything else in it failed. The flag, when given, is set by the
// caller's thread only and must outlive the worker.
void memoryTestWorker(MemoryTestPort *replyPort, int megabytes, MemoryPatternHook hook,
                      const std::atomic<bool> *stop = nullptr);

} // namespace vyn
