/*
 * Supplies host method channels with no native handler: each keeps only its channel name, and
 * every call fails with MissingHandlerError.
 */
#include "platform/method_channel.h"

namespace vyn::platform {

namespace {

class UnhandledChannel : public MethodChannel {
public:
    explicit UnhandledChannel(QString name)
        : name_(std::move(name)) {}

    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override {
        // Thrown inside a coroutine body, so the failure surfaces through the returned task when
        // it is awaited; the co_return below only makes this body a coroutine.
        throw MissingHandlerError(name_, method);
        co_return QVariant();
    }

private:
    QString name_;
};

} // namespace

std::shared_ptr<MethodChannel> hostMethodChannel(const QString &name) {
    return std::make_shared<UnhandledChannel>(name);
}

} // namespace vyn::platform
