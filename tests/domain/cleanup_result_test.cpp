#include "domain/cleanup_result.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(FormatBytes, PicksTheUnitBeforeRoundingAndWritesADecimalPoint) {
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {-5, "-5 B"},
        {1024, "1.0 KB"},
        {1280, "1.3 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {13002342, "12.4 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {1610612736, "1.50 GB"},
        {5497558138880, "5120.00 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(CleanupReport, TotalsItsCategoriesAndFormatsEachSize) {
    EXPECT_EQ(CleanupReport{}.totalBytes(), 0);
    EXPECT_EQ(formatBytes(CleanupReport{}.totalBytes()), QStringLiteral("0 B"));

    CleanupReport report;
    report.categories.append({QStringLiteral("temporary"), {}, {}, 1536, 2, true});
    report.categories.append({QStringLiteral("browser"), {}, {}, 1073741824, 9, true});
    EXPECT_EQ(report.totalBytes(), 1073743360);
    EXPECT_EQ(report.categories[0].formattedSize(), QStringLiteral("1.5 KB"));
}

} // namespace
} // namespace vyn
