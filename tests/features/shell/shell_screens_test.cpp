// Every built destination at the three screen sizes a user meets most: no text cut, no word broken where it
// fits, and a screenshot of each for a look (in VYN_SCREENSHOT_DIR when set).
#include "features/feature_test_helpers.h"
#include "features/pc_builder/pc_builder_page.h"
#include "features/shell/shell_destinations.h"
#include "features/shell/vyn_core_app.h"
#include "shell_test_rig.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_page_intro.h"
#include "widgets/vyn_text.h"

#include <QDir>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

using test::ShellRig;

// The window size, in pixels, that each parameterised run gives the shell.
struct ScreenSize {
    int width;
    int height;
};

// gtest uses this to print the parameter in failure messages, for example "1366x768".
void PrintTo(const ScreenSize &size, std::ostream *out) {
    *out << size.width << "x" << size.height;
}

class ShellScreensTest : public testing::TestWithParam<ScreenSize> {};

// The destinations with a screen of their own so far.
const int builtDestinations[] = {destination::dashboard, destination::cleanup, destination::pcBuilder,
                                 destination::games, destination::market};

// Before the screens are checked, the shell boots through its startup screen and the scan
// succeeds, so every destination shows scanned data.
TEST_P(ShellScreensTest, NoBuiltScreenCutsTextOrBreaksAWordThatFits) {
    const ScreenSize size = GetParam();
    VynTheme::dark().apply(*qApp);
    ShellRig rig;
    rig.analysis = LuaAnalysis{88, QStringLiteral("PC em ótima forma para jogar: memória, armazenamento e "
                                                  "processador estão em dia.")};
    VynCoreShell &shell = rig.show(false, false, size.width, size.height);
    ASSERT_TRUE(rig.waitForFirstFrame());
    // Lets the held scan end with the sample machine; without it every screen would be checked in
    // its scanning state.
    rig.gate.succeed();
    ASSERT_TRUE(test::waitUntil([&] { return !shell.isStartupVisible(); }));

    const QString folder = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
    for (const int index : builtDestinations) {
        shell.goTo(index);
        // Until the transition reaches 1.0, the old and new pages may still both be on screen.
        ASSERT_TRUE(test::waitUntil([&] { return shell.pageTransitionValue() >= 1.0; }));
        // The entrance and count-up animations of the screen have played, its layouts are settled.
        ASSERT_TRUE(test::waitUntilStill(&shell));
        // Tags each failure with its case, for example "1024x700, #2: ".
        const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) + ", #" +
                                  std::to_string(index) + ": ";
        const QStringList clipped = test::clippedTexts(&shell);
        EXPECT_TRUE(clipped.isEmpty()) << where << clipped.join(u'\n').toStdString();
        const QStringList broken = test::wordsBrokenInside(&shell);
        EXPECT_TRUE(broken.isEmpty()) << where << broken.join(u'\n').toStdString();
        // With VYN_SCREENSHOT_DIR unset or empty, no screenshot is written.
        if (!folder.isEmpty()) {
            // For example, index 2 at 1366x768 gives "destination-2-1366x768.png".
            const QString name =
                QStringLiteral("destination-%1-%2x%3.png").arg(index).arg(size.width).arg(size.height);
            EXPECT_TRUE(shell.grab().save(QDir(folder).filePath(name)));
        }
    }

    // The PC builder's header shows its whole description and title.
    auto *intro = shell.screen(destination::pcBuilder)->findChild<VynPageIntro *>();
    ASSERT_TRUE(intro);
    // Line breaks from wrapping become spaces, so a wrapped text equals its one-line source while
    // a cut text does not.
    const auto joined = [](const VynText *text) { return text->shownText().replace(QLatin1Char('\n'), u' '); };
    EXPECT_EQ(joined(intro->descriptionLabel()),
              QStringLiteral("Em orçamentos de entrada, o VYN Core compara vídeo integrado com uma CPU mais barata "
                             "+ GPU dedicada e só escolhe a placa de vídeo quando o conjunto completo couber e "
                             "valer a pena. Fonte, armazenamento e RAM podem ser ajustados; HD é o último "
                             "recurso."));
    EXPECT_EQ(joined(intro->titleLabel()), QStringLiteral("Monte um PC equilibrado dentro do seu orçamento."));
}

// The third argument names each instance after its size, for example .../1024x700.
INSTANTIATE_TEST_SUITE_P(Sizes, ShellScreensTest,
                         testing::Values(ScreenSize{1920, 1080}, ScreenSize{1366, 768}, ScreenSize{1024, 700}),
                         [](const testing::TestParamInfo<ScreenSize> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(FirstWindowGeometry, FitsTheScreenOrOpensMaximised) {
    // A free area that holds 1380x860 centres the window: (1920-1380)/2 = 270 and (1040-860)/2 =
    // 90.
    EXPECT_EQ(firstWindowGeometry(QRect(0, 0, 1920, 1040)), QRect(270, 90, 1380, 860));
    EXPECT_EQ(firstWindowGeometry(QRect(1920, 0, 1380, 860)), QRect(1920, 0, 1380, 860));
    EXPECT_EQ(firstWindowGeometry(QRect(0, 0, 1366, 728)), std::nullopt); // 1366x768 less its task bar
    // Each of these is one pixel short of 860 high or 1380 wide, which is enough to give nullopt.
    EXPECT_EQ(firstWindowGeometry(QRect(0, 0, 1920, 859)), std::nullopt);
    EXPECT_EQ(firstWindowGeometry(QRect(0, 0, 1379, 1000)), std::nullopt);
}

// Without a window manager to maximise it, the window still opens as large as the screen lets it.
TEST(FirstWindowGeometry, ASmallScreenSizesTheWindowToItsFreeAreaBeforeMaximising) {
    // Holds the screen's free area, the geometry expected afterwards, and whether placeFirstWindow
    // should report maximising.
    struct Case {
        QRect available;
        QRect placed;
        bool maximised;
    };
    const Case cases[] = {
        {QRect(0, 0, 1366, 728), QRect(0, 0, 1366, 728), true},
        {QRect(0, 0, 1024, 700), QRect(0, 0, 1024, 700), true},
        {QRect(1920, 40, 1280, 984), QRect(1920, 40, 1280, 984), true},
        {QRect(0, 0, 1920, 1040), QRect(270, 90, 1380, 860), false},
    };
    for (const Case &c : cases) {
        // A new widget for each case, so that no earlier geometry carries over.
        QWidget window;
        // When maximising, the window is first given the whole free area, in case no window
        // manager maximises it.
        EXPECT_EQ(placeFirstWindow(window, c.available), c.maximised);
        EXPECT_EQ(window.geometry(), c.placed);
    }
}

} // namespace
} // namespace vyn
