/*
 * Checks statusCase against a table of labels and their expected display forms, then checks that
 * VynStatusBadge shows that converted form as its text while label() keeps the label as given,
 * shows no icon, converts again after setLabel, and sizes its hint to at least the padding, dot,
 * gap and text.
 */
#include "widgets/vyn_status_badge.h"

#include "theme/vyn_theme.h"

#include <gtest/gtest.h>

using vyn::statusCase;

// The all-caps rows expect every letter after the first lowered except the tokens the table keeps
// upper-case; rows already in mixed case, the empty string, "42%" and "R$" alone expect their
// input back unchanged.
TEST(StatusCase, Table) {
    const std::pair<const char *, const char *> table[] = {
        {"SENSORES ATIVOS", "Sensores ativos"},
        {"CPU EM 100%", "CPU em 100%"},
        {"PREÇO R$ 100", "Preço R$ 100"},
        {"85 MB", "85 mb"},
        {"Peças detectadas", "Peças detectadas"},
        {"", ""},
        {"MEMÓRIA DDR4", "Memória ddr4"},
        {"16GB", "16gb"},
        {"42%", "42%"},
        {"GPU E RAM OK", "GPU e RAM ok"},
        {"BIOS ATUALIZADA", "BIOS atualizada"},
        {"PAGAMENTO VIA PIX", "Pagamento via PIX"},
        {"SSD DE 1 TB", "Ssd de 1 TB"},
        {"60 FPS NO PC", "60 FPS no PC"},
        {"GPU_X", "Gpu_x"},
        {"GPU-X", "GPU-x"},
        {"ÉPICO CPU", "Épico CPU"},
        {"PC.GB/TB", "PC.GB/TB"},
        {"Texto com r$ minúsculo", "Texto com r$ minúsculo"},
        {"R$", "R$"},
    };
    // Each mismatch is reported with its raw input, so the failing row of the table can be found.
    for (const auto &[input, expected] : table)
        EXPECT_EQ(statusCase(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(StatusBadge, ShowsTheStatusCaseAndADotWithoutIcon) {
    vyn::VynStatusBadge badge(QStringLiteral("SENSORES ATIVOS"),
                              vyn::VynTheme::color(vyn::VynTheme::success));
    EXPECT_EQ(badge.text(), QStringLiteral("Sensores ativos"));
    EXPECT_EQ(badge.label(), QStringLiteral("SENSORES ATIVOS"));
    EXPECT_FALSE(badge.hasIcon());
    badge.setLabel(QStringLiteral("CPU EM 100%"));
    EXPECT_EQ(badge.text(), QStringLiteral("CPU em 100%"));
    // 9 px on either side of the row; the dot and the 7-px gap come before the text.
    const QFontMetricsF fm(badge.font());
    // The sum is truncated to int before comparing, so a fractional text advance only lowers the
    // bound.
    EXPECT_GE(badge.sizeHint().width(), static_cast<int>(9 + 6 + 7 + fm.horizontalAdvance(badge.text()) + 9));
}
