#pragma once

#include "platform/method_channel.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace vyn {

// What the native GPU load engine reports after a start or an intensity change.
struct NativeGpuStressStatus {
    bool running = false;
    int intensity = 0;            // percent now applied
    std::optional<QString> error; // why the load is not running

    bool operator==(const NativeGpuStressStatus &) const = default;
};

// The program's whole contact with the native Direct3D load engine of the host, over the method channel
// "vyn_core/gpu_stress". The stress screen owns one and decides every intensity.
class NativeGpuStressService {
public:
    static inline const QString channelName = QStringLiteral("vyn_core/gpu_stress");

    explicit NativeGpuStressService(std::shared_ptr<platform::MethodChannel> channel =
                                        platform::hostMethodChannel(channelName))
        : channel_(std::move(channel)) {}

    // "start" with {"intensity": n}. The channel's failures (no handler, a failure of the host) pass unchanged.
    QCoro::Task<NativeGpuStressStatus> start(int intensity) const;
    // "setIntensity" with {"intensity": n}; failures as for start.
    QCoro::Task<NativeGpuStressStatus> setIntensity(int intensity) const;
    // "stop"; its reply is ignored. Completes when the host has no handler; other failures pass on.
    QCoro::Task<void> stop() const;

    // A reply as a status: a non-map reply is the status with "Resposta inválida do motor Direct3D.";
    // otherwise running only for the boolean true, intensity the rounded number (else 0), error the trimmed
    // text (missing when absent, null or blank).
    static NativeGpuStressStatus statusFrom(const QVariant &reply);

private:
    std::shared_ptr<platform::MethodChannel> channel_;
};

} // namespace vyn
