#include "domain/json_reading.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>

namespace json = vyn::json;

namespace {

const QJsonValue missingValues[] = {QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)};

} // namespace

TEST(JsonReading, TextFormWritesNumbersByEachRule) {
    struct Case {
        double number;
        const char *wholeDigits;
        const char *plain;
    };
    const Case cases[] = {
        {5.0, "5", "5"},
        {-0.0, "0", "0"},
        {1000000.0, "1000000", "1000000"},
        {2.5, "2.5", "2.5"},
        {0.0001, "1e-04", "1e-04"},
        {9.0e15, "9e+15", "9000000000000000"},
        {1.0e16, "1e+16", "1e+16"},
        {1.0e21, "1e+21", "1e+21"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(json::textForm(QJsonValue(c.number)), QString::fromLatin1(c.wholeDigits)) << c.number;
        EXPECT_EQ(json::textForm(QJsonValue(c.number), json::NumberText::plain), QString::fromLatin1(c.plain))
            << c.number;
    }
}

TEST(JsonReading, TextFormWritesEveryOtherKindTheSameWayUnderBothRules) {
    const std::pair<QJsonValue, const char *> cases[] = {
        {QJsonValue(QStringLiteral(" as is ")), " as is "},
        {QJsonValue(true), "true"},
        {QJsonValue(false), "false"},
        {QJsonValue(QJsonArray{1, QStringLiteral("a")}), "[1,\"a\"]"},
        {QJsonValue(QJsonObject{{QStringLiteral("k"), 2}}), "{\"k\":2}"},
        {missingValues[0], ""},
        {missingValues[1], ""},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(json::textForm(value), QString::fromUtf8(expected));
        EXPECT_EQ(json::textForm(value, json::NumberText::plain), QString::fromUtf8(expected));
    }
}

TEST(JsonReading, TextTrimsAndFallsBackOnMissingOrBlank) {
    const QString fallback = QStringLiteral("nenhum");
    for (const QJsonValue &value : missingValues)
        EXPECT_EQ(json::text(value, fallback), fallback);
    EXPECT_EQ(json::text(QJsonValue(QStringLiteral("   ")), fallback), fallback);
    EXPECT_EQ(json::text(QJsonValue(QStringLiteral("  Disco  ")), fallback), QStringLiteral("Disco"));
    EXPECT_EQ(json::text(QJsonValue(12.0), fallback), QStringLiteral("12"));
}

TEST(JsonReading, IntegerRoundsParsesAndFallsBack) {
    struct Case {
        QJsonValue value;
        qint64 expected;
    };
    const Case cases[] = {
        {QJsonValue(2.5), 3},
        {QJsonValue(-2.5), -3},
        {QJsonValue(QStringLiteral(" 42 ")), 42},
        {QJsonValue(QStringLiteral("4.2")), -1},
        {QJsonValue(QStringLiteral("abc")), -1},
        {QJsonValue(true), -1},
        {missingValues[0], -1},
        {missingValues[1], -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(json::integer(c.value, -1), c.expected) << json::textForm(c.value).toStdString();
        EXPECT_EQ(json::integer(c.value, -1, json::OutOfRange::nearest), c.expected);
    }
    EXPECT_EQ(json::nullableInteger(QJsonValue(QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(json::nullableInteger(missingValues[0]), std::nullopt);
    EXPECT_EQ(json::nullableInteger(QJsonValue(7.4)), std::optional<qint64>(7));
}

TEST(JsonReading, IntegerBeyondTheRangeFallsBackOrTakesTheNearest) {
    for (const double number : {1.0e19, -1.0e19, 1.0e300}) {
        EXPECT_EQ(json::integer(QJsonValue(number), -1), -1) << number;
        EXPECT_EQ(json::nullableInteger(QJsonValue(number)), std::nullopt) << number;
        const qint64 nearest = json::integer(QJsonValue(number), -1, json::OutOfRange::nearest);
        EXPECT_EQ(nearest, number > 0 ? qint64(9.2e18) : -qint64(9.2e18)) << number;
    }
}

TEST(JsonReading, DecimalReadsNumbersAndTextsWithEitherSeparator) {
    struct Case {
        QJsonValue value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {QJsonValue(1.5), 1.5},
        {QJsonValue(QStringLiteral(" 2,25 ")), 2.25},
        {QJsonValue(QStringLiteral("3.5")), 3.5},
        {QJsonValue(QStringLiteral("muito")), std::nullopt},
        {QJsonValue(QStringLiteral("1e400")), std::nullopt},
        {missingValues[0], std::nullopt},
        {missingValues[1], std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(json::decimal(c.value), c.expected) << json::textForm(c.value).toStdString();
        EXPECT_EQ(json::decimal(c.value, json::NonFinite::kept), c.expected);
    }
}

TEST(JsonReading, DecimalTextSpellingAnInfinityIsMissingOrKept) {
    for (const char *spelled : {"inf", "-inf", "nan"}) {
        const QJsonValue value(QString::fromLatin1(spelled));
        EXPECT_EQ(json::decimal(value), std::nullopt) << spelled;
        const std::optional<double> kept = json::decimal(value, json::NonFinite::kept);
        ASSERT_TRUE(kept.has_value()) << spelled;
        EXPECT_FALSE(std::isfinite(*kept)) << spelled;
    }
}

TEST(JsonReading, ListsAndObjectsTolerateOtherShapes) {
    EXPECT_TRUE(json::list(missingValues[0]).isEmpty());
    EXPECT_EQ(json::list(QJsonValue(QStringLiteral("um"))), QJsonArray{QStringLiteral("um")});
    EXPECT_EQ(json::list(QJsonValue(QJsonArray{1, 2})), (QJsonArray{1, 2}));
    EXPECT_TRUE(json::map(QJsonValue(QJsonArray{1})).isEmpty());
    EXPECT_EQ(json::map(QJsonValue(QJsonObject{{QStringLiteral("k"), 1}})).value(QStringLiteral("k")), 1);
    const QJsonArray mixed{QStringLiteral(" a "), QJsonValue(), QStringLiteral(""), 3};
    EXPECT_EQ(json::stringList(QJsonValue(mixed)), (QStringList{QStringLiteral("a"), QStringLiteral("3")}));
    const QJsonObject object{{QStringLiteral("nulo"), QJsonValue()}};
    EXPECT_TRUE(json::isMissing(json::member(object, "nulo")));
    EXPECT_TRUE(json::isMissing(json::member(object, "ausente")));
}

TEST(JsonReading, KeyReadRecordingGathersTheKeysReadWhileItIsOpenOnAnyThread) {
    const QJsonObject answer{{QStringLiteral("present"), 1}};
    json::member(answer, "beforeRecording");
    QStringList recorded;
    {
        const json::KeyReadRecording recording;
        json::member(answer, "present");
        json::member(answer, "absent");
        json::member(answer, "present");
        std::thread([&answer] { json::member(answer, "onAnotherThread"); }).join();
        recorded = recording.keys();
    }
    json::member(answer, "afterRecording");
    EXPECT_EQ(recorded, (QStringList{QStringLiteral("absent"), QStringLiteral("onAnotherThread"),
                                     QStringLiteral("present")}));

    const json::KeyReadRecording next;
    EXPECT_TRUE(next.keys().isEmpty());
}
