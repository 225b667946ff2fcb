/*
 * Sends start, setIntensity and stop requests to the host's native GPU load engine over a method
 * channel and turns each reply into a status. start and setIntensity share one coroutine that
 * wraps the intensity in an argument map, awaits the channel and parses the reply with statusFrom.
 * stop awaits its call and swallows only a missing handler. Reply parsing never throws: a wrongly
 * typed field becomes its default.
 */
#include "services/stress/gpu_stress_service.h"

#include <cmath>
#include <limits>

namespace vyn {

namespace {

// Only the listed numeric metatypes count, so a string "70" or a bool in the reply gives intensity
// 0.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

int roundedIntensity(const QVariant &value) {
    if (!isNumber(value))
        return 0;
    const double number = value.toDouble();
    // NaN, infinities and magnitudes above int's maximum give 0 before lround can overflow; 69.5
    // gives 70, 1e12 gives 0.
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(std::lround(number));
}

// The channel is held by value, so it stays alive across the suspension.
QCoro::Task<NativeGpuStressStatus> call(std::shared_ptr<platform::MethodChannel> channel, QString method,
                                        int intensity) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("intensity"), intensity);
    const QVariant reply = co_await channel->invoke(std::move(method), std::move(arguments));
    co_return NativeGpuStressService::statusFrom(reply);
}

} // namespace

NativeGpuStressStatus NativeGpuStressService::statusFrom(const QVariant &reply) {
    // A non-map reply means not running and intensity 0, with the invalid-reply message.
    if (reply.typeId() != QMetaType::QVariantMap)
        return {false, 0, QStringLiteral("Resposta inválida do motor Direct3D.")};
    const QVariantMap map = reply.toMap();
    const QVariant running = map.value(QStringLiteral("running"));
    const QVariant error = map.value(QStringLiteral("error"));
    std::optional<QString> message;
    // A whitespace-only error such as "  " leaves no message.
    if (error.isValid() && !error.isNull() && !error.toString().trimmed().isEmpty())
        message = error.toString().trimmed();
    // Only a real Bool true counts as running; an int 1 or the string "true" reads as stopped.
    return {running.typeId() == QMetaType::Bool && running.toBool(),
            roundedIntensity(map.value(QStringLiteral("intensity"))), message};
}

QCoro::Task<NativeGpuStressStatus> NativeGpuStressService::start(int intensity) const {
    return call(channel_, QStringLiteral("start"), intensity);
}

QCoro::Task<NativeGpuStressStatus> NativeGpuStressService::setIntensity(int intensity) const {
    return call(channel_, QStringLiteral("setIntensity"), intensity);
}

QCoro::Task<void> NativeGpuStressService::stop() const {
    // The local copy keeps the channel alive across the await without reading channel_ after
    // suspending.
    const std::shared_ptr<platform::MethodChannel> channel = channel_;
    try {
        const QString method = QStringLiteral("stop");
        const QVariantMap noArguments;
        // The reply is discarded. Only MissingHandlerError is caught, so any other channel failure
        // reaches the caller.
        co_await channel->invoke(method, noArguments);
    } catch (const platform::MissingHandlerError &) {
    }
}

} // namespace vyn
