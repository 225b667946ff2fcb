#include "widgets/vyn_kit.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <QStyle>
#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// A page built from every part of the kit, as a screen would build it.
QWidget *buildSample() {
    auto *page = new QWidget;
    page->resize(1280, 860);
    auto *backdrop = new VynWorkspaceBackdrop(page);
    backdrop->setGeometry(page->rect());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(18);
    auto *button = new QPushButton(QStringLiteral("ESCANEAR NOVAMENTE"));
    column->addWidget(
        new VynPageIntro(QStringLiteral("Visão geral"), QStringLiteral("Seu PC em um só painel"),
                         QStringLiteral("Inventário completo, pontuação de saúde e recomendações de "
                                        "upgrade a partir da leitura local do Windows."),
                         button));
    auto *outlined = new QPushButton(QStringLiteral("RELATÓRIO"));
    VynTheme::setButtonKind(outlined, VynButtonKind::outlined);
    column->addWidget(
        new VynSectionTitle(QStringLiteral("Hardware"), QStringLiteral("Peças detectadas"), outlined));
    auto *grid = new QGridLayout;
    grid->setSpacing(14);
    grid->addWidget(new VynMetric(vynIcon(QStringLiteral("memory_rounded")), QStringLiteral("Processador"),
                                  QStringLiteral("12 threads"), QStringLiteral("AMD Ryzen 5 5600"),
                                  VynTheme::color(VynTheme::accent)),
                    0, 0);
    grid->addWidget(new VynMetric(vynIcon(QStringLiteral("memory_rounded")), QStringLiteral("Memória"),
                                  QStringLiteral("16 GB"), QStringLiteral("DDR4 3200 MHz"),
                                  VynTheme::color(VynTheme::success)),
                    0, 1);
    auto *badges = new QWidget;
    auto *badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(
        new VynStatusBadge(QStringLiteral("PC ANALISADO"), VynTheme::color(VynTheme::success)));
    badgeRow->addWidget(new VynStatusBadge(QStringLiteral("FALHA NA ANÁLISE"),
                                           VynTheme::color(VynTheme::error),
                                           vynIcon(QStringLiteral("sync_problem_rounded"))));
    badgeRow->addWidget(
        new VynStatusBadge(QStringLiteral("MEMÓRIA DDR4"), VynTheme::color(VynTheme::warning)));
    badgeRow->addStretch(1);
    VynPanelOptions accentOptions;
    accentOptions.accent = VynTheme::color(VynTheme::accent);
    grid->addWidget(new VynPanel(badges, accentOptions), 1, 0);
    auto *number = new VynAnimatedNumber(
        87,
        [](QWidget *previous, double current) -> QWidget * {
            auto *text =
                previous ? static_cast<VynText *>(previous) : new VynText({}, VynTheme::font(34, 900, -1));
            text->setText(QString::number(std::lround(current)) + QStringLiteral("%"));
            return text;
        },
        0ms);
    auto *brandColumn = new QWidget;
    auto *brandLayout = new QVBoxLayout(brandColumn);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->addWidget(
        new VynLabel(QStringLiteral("Saúde do sistema"), VynTheme::color(VynTheme::accent)));
    brandLayout->addWidget(number);
    grid->addWidget(new VynBrandModule(brandColumn, VynTheme::color(VynTheme::accent)), 1, 1);
    column->addLayout(grid);
    column->addStretch(1);
    auto *scope = new VynWarmTextScope(content, page);
    scope->setGeometry(page->rect());
    return page;
}

} // namespace

TEST(KitSample, RendersTheKitOffscreen) {
    const QPalette savedPalette = QApplication::palette();
    const QString savedSheet = qApp->styleSheet();
    const QString savedStyle = QApplication::style()->name();
    const bool savedPropagation =
        QCoreApplication::testAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    VynTheme::dark().apply(*qApp);
    {
        std::unique_ptr<QWidget> page(buildSample());
        page->show();
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        if (const QByteArray dir = qgetenv("VYN_SCREENSHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/kit_sample.png"));
        // The metric panels are drawn in the panel colour over the backdrop.
        auto *metric = page->findChild<VynMetric *>();
        ASSERT_TRUE(metric);
        const QPoint inside = metric->mapTo(page.get(), QPoint(metric->width() - 6, metric->height() - 6));
        EXPECT_EQ(image.pixelColor(inside).rgb(), QColor::fromRgba(VynTheme::panel).rgb());
        EXPECT_EQ(metric->value(), QStringLiteral("12 threads"));
    }
    qApp->setStyleSheet(savedSheet);
    QApplication::setStyle(savedStyle);
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, savedPropagation);
    QApplication::setPalette(savedPalette);
}
