#include <QApplication>
#include <QMainWindow>
#include <QPalette>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN Core"));
    QApplication::setApplicationVersion(QStringLiteral(VYN_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VYN Core"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF090B0E));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1380, 860);
    window.show();
    return app.exec();
}
