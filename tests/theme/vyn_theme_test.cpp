#include "theme/vyn_theme.h"
#include "widgets/vyn_text.h"
#include "widgets/vyn_warm_text_scope.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

// Applies the theme for one test and puts the application's look back afterwards.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPalette_ = QApplication::palette();
        savedSheet_ = qApp->styleSheet();
        VynTheme::dark().apply(*qApp);
    }
    void TearDown() override {
        qApp->setStyleSheet(savedSheet_);
        QApplication::setPalette(savedPalette_);
    }

private:
    QPalette savedPalette_;
    QString savedSheet_;
};

} // namespace

TEST(VynThemeColours, RolesAndColoursByValue) {
    const std::pair<QRgb, QRgb> table[] = {
        {VynTheme::background, 0xFF090B0E},    {VynTheme::panel, 0xFF14171B},
        {VynTheme::border, 0xFF282D34},        {VynTheme::text, 0xFFE7E9EC},
        {VynTheme::secondaryText, 0xFFA9AFB8}, {VynTheme::mutedText, 0xFF747B85},
        {VynTheme::accent, 0xFFE29A45},        {VynTheme::success, 0xFF55C99A},
        {VynTheme::warning, 0xFFECA24D},       {VynTheme::error, 0xFFE46D75},
        {VynTheme::lightAccent, 0xFFF0B564},   {VynTheme::strongBorder, 0xFF3A414A},
        {VynTheme::raisedSurface, 0xFF22272D}, {VynTheme::barSurface, 0xFF0E1014},
        {VynTheme::activeSurface, 0xFF1A1E23}, {VynTheme::warmAccent, 0xFFE58D36},
    };
    for (const auto &[role, expected] : table)
        EXPECT_EQ(role, expected);
}

TEST(VynThemeColours, OpacityAndInterpolation) {
    const QColor half = VynTheme::withOpacity(VynTheme::accent, 0.5);
    EXPECT_EQ(half.rgb() & 0xFFFFFF, VynTheme::accent & 0xFFFFFF);
    EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
    const QColor a = QColor::fromRgba(0xFF000000);
    const QColor b = QColor::fromRgba(0x00FFFFFF);
    EXPECT_EQ(VynTheme::lerp(a, b, 0.0).rgba(), 0xFF000000u);
    EXPECT_EQ(VynTheme::lerp(a, b, 1.0).rgba(), 0x00FFFFFFu);
    const QColor mid = VynTheme::lerp(a, b, 0.5);
    EXPECT_EQ(mid.red(), 128);
    EXPECT_EQ(mid.alpha(), 128);
}

TEST(VynThemeFonts, WeightsMapToQtWeights) {
    const std::pair<int, QFont::Weight> table[] = {
        {900, QFont::Black},    {800, QFont::ExtraBold}, {700, QFont::Bold},
        {600, QFont::DemiBold}, {500, QFont::Medium},    {400, QFont::Normal},
    };
    for (const auto &[weight, expected] : table)
        EXPECT_EQ(VynTheme::weight(weight), expected) << weight;
}

TEST(VynThemeFonts, PrefersSegoeThenFallsBackToTheSystemSans) {
    const QFont font = VynTheme::font(22, 900, -0.6);
    ASSERT_GE(font.families().size(), 2);
    EXPECT_EQ(font.families().front(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(font.pixelSize(), 22);
    EXPECT_EQ(font.weight(), QFont::Black);
    EXPECT_NEAR(font.letterSpacing(), -0.6, 0.01);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    // Some face is found on a machine without Segoe UI.
    EXPECT_FALSE(QFontInfo(font).family().isEmpty());
}

TEST_F(ThemeTest, PaletteCarriesTheRoles) {
    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Window).rgba(), VynTheme::background);
    EXPECT_EQ(p.color(QPalette::WindowText).rgba(), VynTheme::text);
    EXPECT_EQ(p.color(QPalette::Base).rgba(), VynTheme::barSurface);
    EXPECT_EQ(p.color(QPalette::ToolTipBase).rgba(), VynTheme::raisedSurface);
    EXPECT_EQ(p.color(QPalette::PlaceholderText).rgba(), VynTheme::mutedText);
}

TEST_F(ThemeTest, StyleSheetLeavesLabelColoursToThePalette) {
    // With the sheet applied, a palette set on a container still reaches the labels below it.
    QWidget outer;
    QPalette muted = outer.palette();
    muted.setColor(QPalette::WindowText, VynTheme::color(VynTheme::mutedText));
    outer.setPalette(muted);
    auto *scope = new VynWarmTextScope(new VynText(QStringLiteral("Texto")));
    auto *plain = new VynText(QStringLiteral("Fora"));
    auto *own = new VynText(QStringLiteral("Própria"));
    own->setTextColor(VynTheme::color(VynTheme::success));
    auto *ownInScope = new VynWarmTextScope(own);
    auto *layout = new QVBoxLayout(&outer);
    layout->addWidget(scope);
    layout->addWidget(plain);
    layout->addWidget(ownInScope);
    outer.ensurePolished();
    auto *inside = qobject_cast<VynText *>(scope->child());
    ASSERT_TRUE(inside);
    inside->ensurePolished();
    EXPECT_EQ(inside->textColor().rgba(), VynTheme::text);
    EXPECT_EQ(outer.palette().color(QPalette::WindowText).rgba(), VynTheme::mutedText) << "outer";
    EXPECT_EQ(plain->textColor().rgba(), VynTheme::mutedText);
    EXPECT_EQ(own->textColor().rgba(), VynTheme::success);
    EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("QLabel")));
}

TEST_F(ThemeTest, ButtonKindsAreStyled) {
    QPushButton button(QStringLiteral("CONTINUAR"));
    VynTheme::setButtonKind(&button, VynButtonKind::text);
    EXPECT_EQ(button.property("vynKind").toString(), QStringLiteral("text"));
    EXPECT_EQ(button.font().weight(), QFont::Bold);
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton[vynKind=\"text\"]")));
}
