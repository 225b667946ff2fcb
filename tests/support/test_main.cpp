#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Screens are driven headless; a caller may still pick another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN Core"));
    QApplication::setApplicationVersion(QStringLiteral(VYN_VERSION));
    return RUN_ALL_TESTS();
}
