#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace vyn::platform {

// The host has no handler for the channel or the method.
class MissingHandlerError : public std::runtime_error {
public:
    MissingHandlerError(const QString &channel, const QString &method)
        : std::runtime_error(
              QString(QStringLiteral("No implementation found for method ") + method +
                      QStringLiteral(" on channel ") + channel)
                  .toStdString()) {}
};

// The host's handler answered with a failure: a code and a message of its own.
class MethodCallError : public std::runtime_error {
public:
    MethodCallError(const QString &code, const QString &message)
        : std::runtime_error(QString(code + QStringLiteral(": ") + message).toStdString())
        , code_(code)
        , message_(message) {}
    const QString &code() const noexcept { return code_; }
    const QString &message() const noexcept { return message_; }

private:
    QString code_;
    QString message_;
};

// A named channel of method calls to native code of the host, with the standard codec's values (maps with
// text keys, booleans, integers, doubles, texts and lists of them).
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    // One call; the raw reply. Fails with MissingHandlerError or MethodCallError.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;
};

// The host's channel of that name. This build's host registers no native handler (the Direct3D load engine
// belongs to the Windows host, and off Windows there is none), so every call fails with MissingHandlerError.
std::shared_ptr<MethodChannel> hostMethodChannel(const QString &name);

} // namespace vyn::platform
