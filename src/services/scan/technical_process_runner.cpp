#include "services/scan/technical_process_runner.h"

#include "domain/errors.h"
#include "platform/platform_tools.h"
#include "platform/process_tree.h"

#include <QDeadlineTimer>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace vyn {

namespace {

using Stream = platform::ProcessTree::Stream;
using namespace std::chrono_literals;

// How long each outstanding part of a run is waited for once the run has timed out.
constexpr std::chrono::milliseconds settleLimit = 4s;
constexpr std::chrono::milliseconds taskkillLimit = 4s;

const QString truncationMarker = QStringLiteral("\n[VYN_OUTPUT_TRUNCATED]");

// UTF-8 decoding that keeps its state across chunks, so a character split between two reads comes out whole.
class Utf8Decoder : public QStringDecoder {
public:
    Utf8Decoder()
        : QStringDecoder(QStringDecoder::Utf8) {}
    // Bytes of a character still waiting for the rest of it.
    bool hasPendingBytes() const { return state.remainingChars != 0; }
};

// Drains one output stream into a capped text.
class OutputCollector {
public:
    OutputCollector(qsizetype cap, std::function<void(const QString &)> callback)
        : cap_(cap)
        , callback_(std::move(callback)) {}

    // Decodes into a buffer kept for the whole run, so a long output costs no allocation per chunk.
    void add(QByteArrayView bytes) {
        const qsizetype needed = decoder_.requiredSpace(bytes.size());
        if (scratch_.size() < needed)
            scratch_.resize(needed);
        const QChar *end = decoder_.appendToBuffer(scratch_.data(), bytes);
        keep(QStringView(scratch_.constData(), end - scratch_.constData()));
    }

    // The text once the stream has ended; an incomplete sequence at the very end becomes U+FFFD.
    QString finish() {
        if (decoder_.hasPendingBytes()) {
            const QChar replacement = QChar::ReplacementCharacter;
            keep(QStringView(&replacement, 1));
        }
        if (truncated_)
            text_.append(truncationMarker);
        return std::exchange(text_, QString());
    }

private:
    void keep(QStringView chunk) {
        if (chunk.isEmpty())
            return;
        if (callback_)
            callback_(chunk.toString());
        const qsizetype room = cap_ - text_.size();
        if (room <= 0) {
            truncated_ = true;
            return;
        }
        const QStringView kept = chunk.left(std::min(room, chunk.size()));
        truncated_ = truncated_ || kept.size() < chunk.size();
        // QString grows by exactly what is appended, which would copy a long output over and over: grow
        // geometrically instead, never past the cap.
        const qsizetype needed = text_.size() + kept.size();
        if (needed > text_.capacity())
            text_.reserve(std::min(cap_, std::max(needed, 2 * text_.capacity())));
        text_.append(kept);
    }

    qsizetype cap_;
    std::function<void(const QString &)> callback_;
    Utf8Decoder decoder_;
    QString scratch_;
    QString text_;
    bool truncated_ = false;
};

TimeoutException timeoutError() {
    return TimeoutException(QStringLiteral("Processo técnico excedeu o tempo limite."));
}

} // namespace

QCoro::Task<TechnicalProcessResult>
TechnicalProcessRunner::run(QStringList arguments, std::chrono::milliseconds timeout,
                            qsizetype maximumOutputCharacters,
                            std::function<void(const QString &)> onStderr,
                            QPointer<const QObject> cancelWith) {
    if (maximumOutputCharacters < 1) {
        throw InvalidArgumentError(QStringLiteral("maximumOutputCharacters"), maximumOutputCharacters,
                                   QStringLiteral("O limite deve ser positivo."));
    }

    // The collectors outlive the tree, whose signals feed them.
    OutputCollector output(maximumOutputCharacters, {});
    OutputCollector error(maximumOutputCharacters, std::move(onStderr));
    auto tree = std::make_unique<platform::ProcessTree>();
    // Nothing more is read for an asker that is gone.
    QObject::connect(tree.get(), &platform::ProcessTree::received, tree.get(),
                     [&output, &error, child = tree.get()](Stream stream, const QByteArray &bytes) {
                         if (!child->cancelled())
                             (stream == Stream::output ? output : error).add(bytes);
                     });

    const QDeadlineTimer deadline(timeout);
    tree->start(platform::toolProgram(platform::WindowsTool::powerShell), arguments);
    // The kill that follows the asker's end also ends the waits below.
    tree->endWhenDestroyed(cancelWith);

    // The streams end when every holder of the pipes has closed them; something the child left running may
    // hold them past its exit, so the wait is bounded by what is left of the time-out.
    const bool ended = co_await tree->waitForEnd(deadline);
    if (!ended || tree->cancelled()) {
        co_await tree->abandon(settleLimit, taskkillLimit);
        if (tree->cancelled())
            throw CancelledError();
        throw timeoutError();
    }
    const int exitCode = tree->exitCode();
    tree.reset();
    co_return TechnicalProcessResult{exitCode, output.finish(), error.finish()};
}

QByteArray utf16LittleEndian(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
        bytes.append(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

QStringList encodedCommandArguments(const QString &script) {
    return {QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
            QStringLiteral("-EncodedCommand"), QString::fromLatin1(utf16LittleEndian(script).toBase64())};
}

} // namespace vyn
