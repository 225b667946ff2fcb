/*
 * Tests NativeGpuStressService, which drives a GPU load engine through a platform::MethodChannel.
 * Its start, setIntensity and stop each send one named call, and statusFrom turns a reply into a
 * NativeGpuStressStatus. ScriptedHost answers from a function supplied by the test and records
 * each call, so the tests can check the order and arguments of the calls or make every call throw.
 * A service built without a host shows how a channel with no handler is met.
 */
#include "services/stress/gpu_stress_service.h"

#include "support/run_task.h"

#include <QVariantList>
#include <gtest/gtest.h>

#include <functional>

using namespace vyn;

namespace {

// A host whose handler answers every call by a script, and remembers the calls.
class ScriptedHost : public platform::MethodChannel {
public:
    explicit ScriptedHost(std::function<QVariant(const QString &)> answer)
        : answer_(std::move(answer)) {}

    // The call is recorded before the answer runs, so a call whose answer throws still appears in
    // calls.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override {
        calls.append({method, arguments});
        co_return answer_(method);
    }

    // Entries stay in the order the service made the calls; the tests read them after each awaited
    // call has finished.
    QList<std::pair<QString, QVariantMap>> calls;

private:
    std::function<QVariant(const QString &)> answer_;
};

const QString invalidReply = QStringLiteral("Resposta inválida do motor Direct3D.");

} // namespace

// From the table: running counts only as a real bool, so the string "true" and the number 1 both
// give false. Intensity is kept even when not running, and numbers round to the nearest integer,
// with 69.6 going to 70 and 44.5 to 45. A text intensity gives 0. An error is trimmed, and dropped
// when blank or null. Any reply that is not a map gives invalidReply, while an empty map gives the
// plain defaults.
TEST(NativeGpuStressStatusFrom, ReadsOnlyWhatTheReplySaysExactly) {
    const struct {
        QVariant reply;
        NativeGpuStressStatus expected;
    } cases[] = {
        {QVariantMap{{"running", "true"}, {"intensity", 70}}, {false, 70, std::nullopt}},
        {QVariantMap{{"running", 1}}, {false, 0, std::nullopt}},
        {QVariantMap{{"running", true}, {"intensity", 69.6}}, {true, 70, std::nullopt}},
        {QVariantMap{{"running", true}, {"intensity", 44.5}}, {true, 45, std::nullopt}},
        {QVariantMap{{"running", true}, {"intensity", "70"}}, {true, 0, std::nullopt}},
        {QVariantMap{{"running", false}, {"error", "   "}}, {false, 0, std::nullopt}},
        {QVariantMap{{"running", false}, {"error", QVariant()}}, {false, 0, std::nullopt}},
        {QVariantMap{{"running", false}, {"error", "  Sem Direct3D 11.  "}}, {false, 0, "Sem Direct3D 11."}},
        {QVariantMap{}, {false, 0, std::nullopt}},
        {QVariant(), {false, 0, invalidReply}},
        {QVariantList{true, 70}, {false, 0, invalidReply}},
        {QVariant(QStringLiteral("ok")), {false, 0, invalidReply}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(NativeGpuStressService::statusFrom(entry.reply), entry.expected) << entry.reply.typeName();
}

TEST(NativeGpuStressService, CallsTheThreeMethodsWithTheirArguments) {
    // The stop reply is a list, which statusFrom would reject, yet stop still completes here
    // without an error.
    auto host = std::make_shared<ScriptedHost>([](const QString &method) -> QVariant {
        if (method == QLatin1String("stop"))
            return QVariantList{}; // ignored
        // Start answers 70 and setIntensity answers 78, so each status checked below can only come
        // from its own call's reply.
        return QVariantMap{{"running", true}, {"intensity", method == QLatin1String("start") ? 70 : 78}};
    });
    const NativeGpuStressService service(host);
    EXPECT_EQ(vyn::test::runTask(service.start(70)), (NativeGpuStressStatus{true, 70, std::nullopt}));
    EXPECT_EQ(vyn::test::runTask(service.setIntensity(78)), (NativeGpuStressStatus{true, 78, std::nullopt}));
    vyn::test::runTask(service.stop());
    // Start and setIntensity each send their level under "intensity", and stop sends an empty map.
    ASSERT_EQ(host->calls.size(), 3);
    EXPECT_EQ(host->calls.at(0), (std::pair<QString, QVariantMap>{"start", {{"intensity", 70}}}));
    EXPECT_EQ(host->calls.at(1), (std::pair<QString, QVariantMap>{"setIntensity", {{"intensity", 78}}}));
    EXPECT_EQ(host->calls.at(2), (std::pair<QString, QVariantMap>{"stop", {}}));
}

TEST(NativeGpuStressService, HostWithoutTheEngineStopsQuietlyAndRefusesTheLoad) {
    const NativeGpuStressService service; // this build's host: no handler on the channel
    EXPECT_NO_THROW(vyn::test::runTask(service.stop()));
    EXPECT_THROW(vyn::test::runTask(service.start(70)), platform::MissingHandlerError);
    EXPECT_THROW(vyn::test::runTask(service.setIntensity(45)), platform::MissingHandlerError);
}

TEST(NativeGpuStressService, FailuresReportedByTheHostPassOnEvenFromStop) {
    auto host = std::make_shared<ScriptedHost>([](const QString &) -> QVariant {
        throw platform::MethodCallError(QStringLiteral("D3D_DEVICE_LOST"), QStringLiteral("Dispositivo perdido."));
    });
    const NativeGpuStressService service(host);
    EXPECT_THROW(vyn::test::runTask(service.start(70)), platform::MethodCallError);
    // A MethodCallError raised by the host reaches the caller from stop as well, so stop's quiet
    // path covers only the missing handler.
    EXPECT_THROW(vyn::test::runTask(service.stop()), platform::MethodCallError);
}
