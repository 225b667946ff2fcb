#include "features/dashboard/dashboard_panels.h"

#include "services/analysis/bottleneck_service.h"
#include "services/analysis/game_performance_service.h"
#include "support/test_tls.h"
#include "theme/vyn_theme.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"
#include "support/waiting.h"

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn::dashboard {
namespace {

using namespace std::chrono_literals;

void enter(QWidget *w) {
    QEnterEvent event(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget *w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

void tap(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
}

HardwareInventory machine() {
    HardwareInventory pc;
    pc.cpuName = "Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz";
    pc.cpuCores = 4;
    pc.cpuThreads = 8;
    pc.memoryTotalBytes = 8LL << 30;
    pc.memoryModules = 1;
    pc.systemDriveTotalBytes = 1000LL << 30;
    pc.systemDriveFreeBytes = 500LL << 30;
    GpuDevice gpu;
    gpu.name = "NVIDIA GeForce GTX 1650";
    gpu.pnpDeviceId = "PCI\\VEN_10DE";
    pc.gpus = {gpu};
    pc.gpuNames = {gpu.name};
    return pc;
}

GamePerformanceEstimate estimate(int low, int average, int high, const QString &name = "Counter-Strike 2") {
    return {name, "https://cdn.cloudflare.steamstatic.com/steam/apps/730/header.jpg", high, average, low,
            "GPU"};
}

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override { VynTheme::dark().apply(*qApp); }
};

TEST_F(PanelsTest, BottleneckPanelUnfoldsItsAdviceOnATapAndFoldsOnTheNext) {
    const BottleneckReport report{"Armazenamento sob pressão", "Libere espaço no disco do sistema.",
                                  BottleneckSeverity::critical, "37 GB livres"};
    BottleneckPanel panel(report);
    panel.resize(700, 200);
    panel.show();
    auto *root = panel.findChild<VynPanel *>("bottleneck-panel");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(panel.findChild<QWidget *>("bottleneck-details"), nullptr);
    EXPECT_TRUE(panel.findChild<VynLabel *>()->text() == "DIAGNÓSTICO DE GARGALO · 37 GB LIVRES");
    auto hint = [&] {
        for (VynText *text : panel.findChildren<VynText *>())
            if (text->text().startsWith("Toque para"))
                return text;
        return static_cast<VynText *>(nullptr);
    };
    EXPECT_EQ(hint()->text(), "Toque para entender");
    EXPECT_EQ(hint()->textColor(), VynTheme::color(0xFFE46D75));

    tap(root);
    ASSERT_TRUE(panel.isExpanded());
    auto *details = panel.findChild<VynText *>("bottleneck-details");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), "Libere espaço no disco do sistema.");
    EXPECT_EQ(hint()->text(), "Toque para recolher");

    tap(root);
    EXPECT_FALSE(panel.isExpanded());
    EXPECT_EQ(hint()->text(), "Toque para entender");
    // The details go once the folding has played, whatever the machine's speed.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return panel.findChild<QWidget *>("bottleneck-details") == nullptr;
        }));

    // The expanded flag survives a changed verdict, which takes its colour.
    tap(root);
    panel.setReport({"Equilibrado", "Nada se destaca.", BottleneckSeverity::balanced, "AMOSTRA INICIAL"});
    EXPECT_TRUE(panel.isExpanded());
    EXPECT_EQ(panel.findChild<VynText *>("bottleneck-details")->text(), "Nada se destaca.");
    EXPECT_EQ(hint()->textColor(), VynTheme::color(0xFF55C99A));
    EXPECT_EQ(severityColor(BottleneckSeverity::attention), 0xFFECA24Du);
}

TEST_F(PanelsTest, GameCardTellsLowBeforeHighAndFillsItsBarFromTheAverage) {
    GamePictureSource noPictures;
    noPictures.host = "nowhere.invalid";
    GameCard card(estimate(47, 60, 73), noPictures);
    card.resize(300, card.heightForWidth(300));
    card.show();
    EXPECT_EQ(card.tooltipText(), "Baixo 47 · Alto 73 FPS");
    EXPECT_EQ(card.bar()->toolTip(), "Baixo 47 · Alto 73 FPS");
    EXPECT_EQ(card.bar()->objectName(), "fps-bar-Counter-Strike 2");
    EXPECT_EQ(card.bar()->accessibleName(), "Counter-Strike 2, 60 FPS médios");
    EXPECT_EQ(card.bar()->valueText(), "33%");
    EXPECT_EQ(card.statusLine()->text(), "1080p · Limite GPU");
    enter(&card);
    EXPECT_EQ(card.statusLine()->text(), "Baixo 47 · Alto 73 FPS");
    leave(&card);
    EXPECT_EQ(card.statusLine()->text(), "1080p · Limite GPU");

    card.setEstimate(estimate(150, 200, 240));
    EXPECT_DOUBLE_EQ(card.bar()->fraction(), 1.0);
    EXPECT_EQ(card.bar()->valueText(), "100%");
    EXPECT_FALSE(card.hasPicture());

    const QString longName = QString("Um jogo de nome muito comprido ").repeated(4);
    card.setEstimate(estimate(30, 40, 50, longName));
    EXPECT_EQ(card.bar()->objectName(), "fps-bar-" + longName);
}

TEST_F(PanelsTest, GamePanelWaitsWithoutAnInventoryAndShowsSixOrFifteenCards) {
    GamePictureSource noPictures;
    noPictures.host = "nowhere.invalid";
    GamePerformancePanel panel(noPictures);
    panel.resize(936, 900); // content 900 inside the panel's padding
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.cards().isEmpty());

    panel.setInventory(machine());
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.cards().size(), 6);
    EXPECT_EQ(panel.columns(), 3);
    EXPECT_EQ(panel.toggleButton()->text(), "Ver os 15 jogos");
    const auto firstSix = panel.cards();

    panel.toggleButton()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.cards().size(), 15);
    EXPECT_EQ(panel.toggleButton()->text(), "Mostrar menos jogos");
    EXPECT_EQ(panel.cards().mid(0, 6), firstSix);
    QList<int> rowTops;
    for (GameCard *card : panel.cards())
        if (!rowTops.contains(card->y()))
            rowTops.append(card->y());
    EXPECT_EQ(rowTops.size(), 5);

    // A rebuild keeps the expanded panel and its cards.
    panel.setInventory(machine());
    EXPECT_EQ(panel.cards().size(), 15);
    EXPECT_TRUE(panel.isExpanded());

    panel.toggleButton()->click();
    EXPECT_EQ(panel.cards().size(), 6);

    panel.resize(555, 900); // content 519
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.columns(), 1);
    const auto estimates = GamePerformanceService().estimate(machine());
    EXPECT_EQ(panel.cards().first()->estimate(), estimates.first());
}

TEST_F(PanelsTest, GamePicturesComeOnlyOverHttpsFromTheOneHostAndFailToThePlaceholder) {
    const auto certificates = test::generateTestCertificates();
    test::LoopbackHttpServer server(certificates);
    server.start();
    QImage image(46, 21, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.route("/steam/apps/1/header.jpg", test::LoopbackReply::ok(png, "image/png"));

    NetworkPictureCacheOptions options;
    options.extraCaCertificates = {certificates.caCertificate};
    NetworkPictureCache cache(options);
    GamePictureSource source{"127.0.0.1", &cache};

    auto withUrl = [](QString url) {
        GamePerformanceEstimate e = estimate(40, 50, 60);
        e.imageUrl = std::move(url);
        return e;
    };
    GameCard loaded(withUrl(server.url("/steam/apps/1/header.jpg").toString()), source);
    GameCard missing(withUrl(server.url("/steam/apps/2/header.jpg").toString()), source);
    GameCard otherHost(withUrl(server.url("/steam/apps/1/header.jpg", "localhost").toString()), source);
    GameCard plain(withUrl("http://127.0.0.1:1/steam/apps/1/header.jpg"), source);
    ASSERT_TRUE(test::waitUntil([&] { return loaded.hasPicture(); }));
    (void)test::waitUntil([&] { return server.requests().size() >= 2; });
    QTest::qWait(50);
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_FALSE(otherHost.hasPicture());
    EXPECT_FALSE(plain.hasPicture());
    EXPECT_EQ(server.requests().size(), 2);

    // Another card of the same game is served from the shared cache.
    GameCard again(withUrl(server.url("/steam/apps/1/header.jpg").toString()), source);
    EXPECT_TRUE(again.hasPicture());
    EXPECT_EQ(cache.requestsStarted(), 2);
}

} // namespace
} // namespace vyn::dashboard
