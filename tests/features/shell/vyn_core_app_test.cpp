#include "features/shell/vyn_core_app.h"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The window the application builds, before it is shown: titled "VYN Core", with the logo as the icon of every
// window of the program (title bar and taskbar), the picture the Windows program's first icon is made from.
TEST(VynCoreAppTest, TheWindowCarriesTheTitleAndTheLogoAsItsIcon) {
    const QImage logo(VynCoreApp::windowIconAsset());
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.width(), logo.height());

    QApplication::setWindowIcon(QIcon());
    const VynCoreApp application(StorePriceService(), VynStartFlags{});
    VynCoreShellOptions options;
    options.automaticUpdateCheck = false;
    const std::unique_ptr<VynCoreShell> shell = application.build(*qApp, options);

    EXPECT_EQ(shell->windowTitle(), QStringLiteral("VYN Core"));
    const QIcon icon = shell->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // At the logo's own size the icon is the logo itself.
    const QImage shown = icon.pixmap(logo.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, logo.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace
} // namespace vyn
