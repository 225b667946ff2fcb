#include "features/dashboard/dashboard_page.h"

#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "support/recording_link_opener.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <semaphore>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::showsText;

HardwareInventory samplePc() {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/dashboard/sample_pc.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing dashboard fixture");
    HardwareInventory inventory =
        HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    inventory.scannedAt = QDateTime(QDate(2026, 2, 3), QTime(8, 30));
    return inventory;
}

// Controllers whose scans end when the test says so.
class DashboardTest : public ::testing::Test {
protected:
    struct Gate {
        bool release = true;
        bool fail = false;
        bool analyzerFails = false;
        int score = 72;
        int scans = 0;
        QString summary = QStringLiteral("Bom equilíbrio para jogos em 1080p");
        HardwareInventory machine = samplePc();
    };

    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        gate_ = std::make_shared<Gate>();
        inventory_ = std::make_unique<HardwareInventoryController>(
            [gate = gate_]() -> QCoro::Task<HardwareInventory> {
                gate->scans += 1;
                while (!gate->release)
                    co_await QCoro::sleepFor(1ms);
                if (gate->fail)
                    throw std::runtime_error("falhou");
                co_return gate->machine;
            },
            [](const HardwareInventory &pc) { return UpgradeRecommendationService().evaluate(pc); },
            [gate = gate_](HardwareInventory) -> QCoro::Task<LuaAnalysis> {
                if (gate->analyzerFails)
                    throw std::runtime_error("script");
                co_return LuaAnalysis{gate->score, gate->summary};
            });
        cleanup_ =
            std::make_unique<CleanupController>(CleanupController::Jobs{[this] {
                                                                            cleanupScans_ += 1;
                                                                            cleanupGate_.acquire();
                                                                            return CleanupReport{};
                                                                        },
                                                                        [](const QStringList &) {
                                                                            return CleanupExecutionResult{};
                                                                        }});
    }

    void TearDown() override {
        page_.reset();
        gate_->release = true;
        if (cleanup_->state() == CleanupState::scanning) {
            cleanupGate_.release();
            (void)test::waitUntil([this] { return cleanup_->state() != CleanupState::scanning; });
        }
    }

    DashboardPage &page(int width = 1380, int height = 860) {
        DashboardSeams seams;
        seams.inventory = inventory_.get();
        seams.cleanup = cleanup_.get();
        seams.report.now = [] {
            return QDateTime(QDate(2026, 2, 3), QTime(9, 5));
        };
        seams.report.environment = [this](const QString &name) -> QString {
            if (name == "USERPROFILE")
                return profile_;
            return {};
        };
        seams.report.opener = &opener_;
        seams.pictures.host = "pictures.invalid"; // no picture requests from these tests
        page_ = std::make_unique<DashboardPage>(seams);
        page_->resize(width, height);
        page_->show();
        QCoreApplication::processEvents();
        return *page_;
    }

    void scanHardware() {
        test::runTask(inventory_->scan(), 10s);
        QCoreApplication::processEvents();
    }

    void endCleanupScan() {
        cleanupGate_.release();
        ASSERT_TRUE(test::waitUntil([this] { return cleanup_->state() != CleanupState::scanning; }));
        QCoreApplication::processEvents();
    }

    QStringList exportMessages();
    QString reportFile() const;

    bool shows(const QString &text) { return showsText(page_.get(), text); }
    QString badgeText() { return page_->findChild<VynStatusBadge *>()->label(); }
    QString ringNumber() {
        QWidget *ring = page_->findChild<QWidget *>("health-score-ring");
        return ring ? ring->findChildren<VynText *>().value(0)->text() : QString();
    }

    // Resizes the page until its content column is `width` wide.
    DashboardPage::Arrangement at(int width) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int now = page_->content()->width();
            if (now == width)
                break;
            page_->resize(page_->width() + (width - now), page_->height());
            test::settleLayouts(page_.get());
        }
        EXPECT_EQ(page_->content()->width(), width);
        return page_->arrangement();
    }

    std::shared_ptr<Gate> gate_;
    std::unique_ptr<HardwareInventoryController> inventory_;
    std::unique_ptr<CleanupController> cleanup_;
    std::binary_semaphore cleanupGate_{0};
    std::atomic<int> cleanupScans_{0};
    QTemporaryDir folder_;
    QString profile_ = folder_.filePath("ana");
    test::RecordingLinkOpener opener_;
    std::unique_ptr<DashboardPage> page_;
};

TEST_F(DashboardTest, WithoutAnInventoryEverythingWaits) {
    DashboardPage &dashboard = page();
    EXPECT_EQ(dashboard.scanButton()->text(), "ANALISAR MEU PC");
    EXPECT_TRUE(dashboard.scanButton()->isEnabled());
    EXPECT_FALSE(dashboard.reportButton()->isEnabled());
    EXPECT_EQ(dashboard.reportButton()->text(), "GERAR RELATÓRIO");
    EXPECT_EQ(ringNumber(), "—");
    EXPECT_TRUE(shows("Aguardando"));
    EXPECT_EQ(badgeText(), "Não analisado");
    EXPECT_TRUE(shows("Escaneie seu PC"));
    EXPECT_TRUE(shows("Leitura segura e somente local"));
    EXPECT_TRUE(shows("Escaneie para identificar"));
    EXPECT_TRUE(shows("Aguardando análise"));
    EXPECT_TRUE(shows("Analisando jogos para o seu PC..."));
    EXPECT_EQ(dashboard.findChild<QWidget *>("bottleneck-panel"), nullptr);
}

TEST_F(DashboardTest, AHardwareScanOrACleanupScanAloneMakesTheScreenBusy) {
    DashboardPage &dashboard = page();
    gate_->release = false;
    auto scan = inventory_->scan();
    QCoreApplication::processEvents();
    EXPECT_EQ(dashboard.scanButton()->text(), "ANALISANDO TUDO...");
    EXPECT_FALSE(dashboard.scanButton()->isEnabled());
    EXPECT_FALSE(dashboard.reportButton()->isEnabled()); // no inventory yet
    gate_->release = true;
    test::runTask(std::move(scan), 10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(dashboard.scanButton()->text(), "ATUALIZAR ANÁLISE");
    EXPECT_TRUE(dashboard.scanButton()->isEnabled());

    auto cleanupScan = cleanup_->scan();
    ASSERT_TRUE(test::waitUntil([this] { return cleanup_->state() == CleanupState::scanning; }));
    EXPECT_EQ(dashboard.scanButton()->text(), "ANALISANDO TUDO...");
    EXPECT_FALSE(dashboard.scanButton()->isEnabled());
    EXPECT_TRUE(dashboard.reportButton()->isEnabled()); // the earlier inventory stays exportable
    endCleanupScan();
    EXPECT_EQ(dashboard.scanButton()->text(), "ATUALIZAR ANÁLISE");
}

TEST_F(DashboardTest, TheSamplePcFillsTheCellsSpecsAndScore) {
    DashboardPage &dashboard = page();
    scanHardware();
    EXPECT_EQ(dashboard.scanButton()->text(), "ATUALIZAR ANÁLISE");
    EXPECT_TRUE(dashboard.reportButton()->isEnabled());
    EXPECT_EQ(badgeText(), "Peças detectadas");
    for (const char *text :
         {"4 núcleos", "Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz", "8 GB", "1 de 2 slot(s) · 2666 MHz",
          "Detectada", "NVIDIA GeForce GTX 1650", "74 GB livres", "SEAGATE · 1.0 TB · HD SATA",
          "8 GB · 1/2 slot(s) · 2666 MHz", "SEAGATE ST1000DM010-2EP102 · 1.0 TB", "LGA1200 · BIOS não lida",
          "Microsoft Windows 10 Pro · 10.0.19045", "Bom equilíbrio para jogos em 1080p",
          "5 upgrade(s) · limpeza pendente", "Saúde do PC"}) {
        EXPECT_TRUE(shows(QString::fromUtf8(text))) << text;
    }
    bool boardShown = false;
    for (QLabel *label : dashboard.findChildren<QLabel *>())
        boardShown |= label->text().startsWith("ASUSTeK COMPUTER INC. PRIME H410M-E · H410 · ");
    EXPECT_TRUE(boardShown);
    EXPECT_NE(dashboard.findChild<QWidget *>("bottleneck-panel"), nullptr);
    EXPECT_TRUE(test::waitUntil([this] { return ringNumber() == "72"; })) << ringNumber().toStdString();
    for (QLabel *label : dashboard.findChildren<QLabel *>())
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }

    cleanup_->scan();
    endCleanupScan();
    EXPECT_TRUE(shows("5 upgrade(s) · limpeza pronta"));
}

TEST_F(DashboardTest, AFailedAnalyzerShowsAFullRingAndTheLocalHeadline) {
    gate_->analyzerFails = true;
    page();
    scanHardware();
    EXPECT_TRUE(shows("Análise local pronta"));
    EXPECT_TRUE(test::waitUntil([this] { return ringNumber() == "100"; }))
        << ringNumber().toStdString();
}

// The arc's sweep gradient runs clockwise from 3 o'clock: light accent at the start, the warm accent from
// 0.72 of the turn to its end, so the last quarter before 3 o'clock stays warm.
TEST_F(DashboardTest, AFullRingIsShadedClockwiseFromThreeOClock) {
    gate_->analyzerFails = true;
    page();
    scanHardware();
    ASSERT_TRUE(test::waitUntil([this] { return ringNumber() == "100"; }));
    QWidget *ring = page_->findChild<QWidget *>("health-score-ring");
    const QImage shot = ring->grab().toImage();
    const QPointF centre = QRectF(ring->rect()).center();
    const double r = (std::min(ring->width(), ring->height()) - 9) / 2.0;
    auto colourAt = [&](double turn) {
        const double angle = turn * 2 * M_PI; // clockwise on screen, y grows downwards
        return shot.pixelColor(QPoint(static_cast<int>(std::lround(centre.x() + r * std::cos(angle))),
                                      static_cast<int>(std::lround(centre.y() + r * std::sin(angle)))));
    };
    struct Case {
        double turn;
        QRgb expected;
    };
    for (const Case &c : {Case{0.80, 0xFFE58D36}, Case{0.97, 0xFFE58D36}, Case{0.02, 0xFFF0B564}}) {
        const QColor shown = colourAt(c.turn);
        const QColor wanted = QColor::fromRgba(c.expected);
        EXPECT_NEAR(shown.red(), wanted.red(), 8) << c.turn;
        EXPECT_NEAR(shown.green(), wanted.green(), 8) << c.turn;
        EXPECT_NEAR(shown.blue(), wanted.blue(), 10) << c.turn;
    }
}

TEST_F(DashboardTest, AScoreOfZeroShowsTheNumberZeroAndOnlyTheTrack) {
    gate_->score = 0;
    page();
    scanHardware();
    EXPECT_TRUE(shows("Saúde do PC"));
    ASSERT_TRUE(test::waitUntil([this] { return ringNumber() == "0"; })) << ringNumber().toStdString();
    QWidget *ring = page_->findChild<QWidget *>("health-score-ring");
    const QImage shot = ring->grab().toImage();
    const double r = (std::min(ring->width(), ring->height()) - 9) / 2.0;
    // Just right of 12 o'clock, where any arc would begin.
    const QColor shown = shot.pixelColor(QPoint(static_cast<int>(std::lround(ring->width() / 2.0 + 4)),
                                                static_cast<int>(std::lround(ring->height() / 2.0 - r))));
    EXPECT_NEAR(shown.green(), QColor::fromRgba(0xFF22272D).green(), 10);
}

TEST_F(DashboardTest, MissingValuesShowTheirFallbacks) {
    HardwareInventory pc = samplePc();
    pc.memoryModules = 2;
    pc.memorySpeedMhz = 3200;
    pc.memorySlotsTotal = 0;
    pc.memoryTotalBytes = 16LL << 30;
    pc.storageDevices.clear();
    pc.systemDriveTotalBytes = 476LL << 30;
    pc.cpuSocket.clear();
    pc.motherboard.clear();
    pc.gpus.clear();
    gate_->machine = pc;
    page();
    scanHardware();
    for (const char *text :
         {"2 slot(s) · 3200 MHz", "16 GB · 2 slot(s) · 3200 MHz", "476 GB no C:", "476 GB · 74 GB livres",
          "Socket não lido · BIOS não lida", "Não identificada", "Detectada"}) {
        EXPECT_TRUE(shows(QString::fromUtf8(text))) << text;
    }
}

// Cores and memory Windows did not give read as such, not as a count of zero.
TEST_F(DashboardTest, CoresAndMemoryWindowsDidNotGiveAreWorded) {
    QJsonObject answer;
    answer.insert(QStringLiteral("cpu"), QJsonObject{{QStringLiteral("name"), QStringLiteral("CPU sem contagem")},
                                                     {QStringLiteral("cores"), 4294967295.0}});
    gate_->machine = HardwareInventory::fromJson(answer);
    DashboardPage &dashboard = page();
    scanHardware();
    EXPECT_FALSE(shows(QStringLiteral("0 núcleos")));
    EXPECT_FALSE(shows(QStringLiteral("0 GB")));
    EXPECT_GE(test::shownTexts(&dashboard).count(QStringLiteral("não informado")), 2);
    const QString folder = QDir::temp().filePath("vyn-dashboard-shots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dashboard.grab().save(folder + "/dashboard-unknown-values.png"));
}

TEST_F(DashboardTest, RescanStartsBothScansAndTheNotificationsUpdateThePartsInPlace) {
    DashboardPage &dashboard = page();
    scanHardware();
    QWidget *bottleneck = dashboard.findChild<QWidget *>("bottleneck-panel");
    const auto cards = dashboard.gamePanel()->cards();
    ASSERT_EQ(cards.size(), 6);

    const int before = gate_->scans;
    dashboard.scanButton()->click();
    EXPECT_EQ(gate_->scans, before + 1);
    ASSERT_TRUE(test::waitUntil([this] { return cleanupScans_ == 1; }));
    endCleanupScan();
    ASSERT_TRUE(test::waitUntil([this] { return inventory_->state() == HardwareScanState::success; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dashboard.findChild<QWidget *>("bottleneck-panel"), bottleneck);
    EXPECT_EQ(dashboard.gamePanel()->cards(), cards);
}

TEST_F(DashboardTest, AMotherboardWithoutAKnownChipsetShowsItsNameAlone) {
    HardwareInventory pc = samplePc();
    pc.motherboard = QStringLiteral("Placa Genérica XYZ");
    gate_->machine = pc;
    page();
    scanHardware();
    EXPECT_TRUE(shows(QString::fromUtf8("Placa Genérica XYZ")));
}

TEST_F(DashboardTest, WidthBreakpointsTakeTheWiderLayoutAtTheirExactWidth) {
    page(1400, 860);
    scanHardware();
    auto shown = at(1200);
    EXPECT_FALSE(shown.compactHero);
    EXPECT_EQ(shown.heroHeight, 360);
    EXPECT_TRUE(shown.metricsStrip);
    shown = at(1199);
    EXPECT_EQ(shown.heroHeight, 440);
    shown = at(1050);
    EXPECT_TRUE(shown.metricsStrip);
    EXPECT_EQ(shown.metricColumns, 4);
    shown = at(1049);
    EXPECT_FALSE(shown.metricsStrip);
    EXPECT_EQ(shown.metricColumns, 2);
    shown = at(940);
    EXPECT_TRUE(shown.lowerSideBySide);
    shown = at(939);
    EXPECT_FALSE(shown.lowerSideBySide);
    shown = at(760);
    EXPECT_FALSE(shown.compactHero);
    shown = at(759);
    EXPECT_TRUE(shown.compactHero);
    shown = at(560);
    EXPECT_EQ(shown.metricColumns, 2);
    shown = at(559);
    EXPECT_EQ(shown.metricColumns, 1);
}

// The notifications of one export, after it has ended.
QStringList DashboardTest::exportMessages() {
    DashboardPage &dashboard = page();
    VynNotificationHost *host = VynNotificationHost::of(&dashboard);
    QStringList messages;
    const auto connection = QObject::connect(host, &VynNotificationHost::messageShown,
                                             [&](const QString &m) { messages.append(m); });
    test::runTask(dashboard.exportReport(*inventory_->inventory()), 20s);
    QObject::disconnect(connection);
    host->hideCurrent();
    return messages;
}

QString DashboardTest::reportFile() const {
    return QDir::toNativeSeparators(profile_ + "/Documents/VYN Core/Relatorio-VYN-Core-20260203-0905.pdf");
}

TEST_F(DashboardTest, TheReportIsSavedOpenedAndAnnounced) {
    scanHardware();
    const QStringList messages = exportMessages();
    ASSERT_TRUE(QFile::exists(reportFile()));
    ASSERT_EQ(opener_.protocolLinks.size(), 1);
    EXPECT_EQ(opener_.protocolLinks.first(), QUrl::fromLocalFile(QDir::fromNativeSeparators(reportFile())));
    EXPECT_EQ(messages, QStringList{"Relatório salvo em " + reportFile()});
}

TEST_F(DashboardTest, AReportThatCannotBeOpenedIsStillAnnouncedAsSaved) {
    scanHardware();
    opener_.result = false; // no viewer for PDF files
    const QStringList messages = exportMessages();
    EXPECT_TRUE(QFile::exists(reportFile())); // the saved file stays when opening fails
    EXPECT_EQ(messages,
              QStringList{"Relatório salvo em " + reportFile() + ". Não foi possível abri-lo."});
}

TEST_F(DashboardTest, AReportThatCannotBeSavedShowsThePortugueseReasonAlone) {
    scanHardware();
    profile_.clear(); // no user folder to save into
    const QStringList messages = exportMessages();
    EXPECT_TRUE(opener_.protocolLinks.isEmpty());
    EXPECT_EQ(messages, QStringList{"Não foi possível gerar o PDF: Pasta do usuário não encontrada."});
}

// Every file this process writes stops growing past `bytes`, as on a disk that fills up; writes beyond fail
// with an error instead of the signal that would end the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(DashboardTest, AReportWhoseWritingFailsPartWayIsAFailureAndLeavesNoFile) {
    scanHardware();
    QStringList messages;
    {
        const FileSizeLimit diskFull(512); // the report is written in part, then the disk is full
        messages = exportMessages();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Não foi possível gerar o PDF: Não foi possível gravar o arquivo"))
        << messages.first().toStdString();
    EXPECT_FALSE(messages.first().contains("Relatório salvo em"));
    EXPECT_TRUE(opener_.protocolLinks.isEmpty());
    EXPECT_FALSE(QFile::exists(reportFile()));
    // Neither the report nor a part of it is left in the folder.
    EXPECT_TRUE(QDir(QDir::fromNativeSeparators(QFileInfo(reportFile()).absolutePath()))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());

    // With room on the disk again the same export succeeds.
    EXPECT_EQ(exportMessages(), QStringList{"Relatório salvo em " + reportFile()});
}

TEST_F(DashboardTest, TheReportButtonExportsTheInventoryHeldAtTheTap) {
    DashboardPage &dashboard = page();
    scanHardware();
    dashboard.reportButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return opener_.protocolLinks.size() == 1; }));
    EXPECT_TRUE(opener_.protocolLinks.first().toLocalFile().endsWith("Relatorio-VYN-Core-20260203-0905.pdf"));
}

TEST_F(DashboardTest, ScreenshotsAtTheTwoReferenceSizes) {
    DashboardPage &dashboard = page(1380, 860);
    scanHardware();
    cleanup_->scan();
    endCleanupScan();
    ASSERT_TRUE(test::waitUntilStill(&dashboard)); // entrance and count-up animations
    const QString folder = QDir::temp().filePath("vyn-dashboard-shots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dashboard.grab().save(folder + "/dashboard-1380x860.png"));
    dashboard.resize(700, 900);
    ASSERT_TRUE(test::waitUntilStill(&dashboard));
    EXPECT_TRUE(dashboard.grab().save(folder + "/dashboard-700x900.png"));
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// With long part names and a long analysis headline, the "Peças detectadas" badge is drawn whole at every width
// around the hero's breakpoints: given less than its text needs, it scales down inside its own width and
// inside the score side that clips it.
TEST_F(DashboardTest, TheDetectedPartsBadgeScalesDownToFitWithLongPartNames) {
    gate_->machine.cpuName = QStringLiteral("AMD Ryzen 9 7950X3D 16-Core Processor with Radeon Graphics Extended");
    gate_->machine.motherboard = QStringLiteral("ASUSTeK COMPUTER INC. ROG STRIX X670E-E GAMING WIFI EXTRA LONG");
    for (const QString &summary :
         {QStringLiteral("Bom equilíbrio para jogos em 1080p"),
          QStringLiteral("Gargalo provável: AMD-Ryzen-9-7950X3D-16-Core com NVIDIA-GeForce-RTX-4090-24GB")}) {
        gate_->summary = summary;
        for (const int width : {760, 900, 946, 1000, 1100, 1380}) {
            page(width, 860);
            scanHardware();
            QCoreApplication::processEvents();
            auto *badge = page_->findChild<VynStatusBadge *>();
            ASSERT_TRUE(badge);
            ASSERT_EQ(badge->label(), QStringLiteral("Peças detectadas"));
            const double drawn = badge->sizeHint().width() * badge->shownScale();
            EXPECT_LE(drawn, badge->width() + 0.5) << width;
            const QRect inScore(badge->mapTo(badge->parentWidget(), QPoint(0, 0)), badge->size());
            EXPECT_TRUE(badge->parentWidget()->rect().contains(inScore)) << width;
            EXPECT_FALSE(test::clippedTexts(badge->parentWidget()).join(u'|').contains(badge->text())) << width;
        }
    }
}

} // namespace
} // namespace vyn
