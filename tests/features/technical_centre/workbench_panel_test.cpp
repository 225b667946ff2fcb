#include "features/technical_centre/technical_workbench_panel.h"

#include "features/feature_test_helpers.h"
#include "features/technical_centre/technical_test_support.h"
#include "features/technical_centre/workbench_controller.h"
#include "services/technician/technician_toolkit_service.h"
#include "widgets/vyn_notification.h"
#include "theme/vyn_theme.h"
#include "widgets/responsive_row.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>


namespace vyn {
namespace {

using test::Gate;

TechnicianOperationResult resultNamed(const QString &title) {
    TechnicianOperationResult result;
    result.status = TechnicianDiagnosticStatus::healthy;
    result.title = title;
    result.summary = QStringLiteral("Concluído.");
    return result;
}

// A triage of one administrator-less system volume C: and one data volume D:, one adapter, Defender read.
TechnicianToolkitReport sampleTriage() {
    TechnicianToolkitReport triage;
    triage.isAdministrator = true;
    triage.volumes = {{QStringLiteral("C:"), QStringLiteral("Windows"), QStringLiteral("NTFS"), 500'000'000'000, 250'000'000'000, true},
                      {QStringLiteral("D:"), QStringLiteral("Dados"), QStringLiteral("NTFS"), 0, 0, false}};
    triage.memory.totalBytes = 17'179'869'184;
    triage.memory.moduleCount = 2;
    triage.security.defenderAvailable = true;
    triage.security.antivirusEnabled = true;
    triage.security.realTimeProtectionEnabled = true;
    triage.security.behaviorMonitorEnabled = true;
    triage.security.signatureAgeDays = 1;
    triage.networkAdapters = {{QStringLiteral("Ethernet"), 1000.0, {QStringLiteral("192.168.0.2")}, {QStringLiteral("192.168.0.1")},
                               {QStringLiteral("8.8.8.8")}}};
    triage.manufacturer = {QStringLiteral("Micro-Star International"), QStringLiteral("MS-7C56"), {}, {}};
    return triage;
}

// Workbench jobs that answer from the test's data; held jobs wait until the test opens their gate.
struct ScriptedBench {
    Gate scanGate;
    Gate testGate;
    bool holdScan = false;
    bool holdTests = false;
    TechnicianToolkitReport triage = sampleTriage();
    std::optional<QString> scanFailure;
    std::optional<QString> openFailure;
    QStringList ran;

    WorkbenchJobs jobs();
};

// The jobs are coroutines of their own parameters: a closure may be gone while its task waits.
QCoro::Task<TechnicianToolkitReport> scriptedScan(ScriptedBench *bench) {
    if (bench->holdScan)
        co_await qCoro(&bench->scanGate, &Gate::opened);
    if (bench->scanFailure)
        throw TechnicianToolkitException(*bench->scanFailure);
    co_return bench->triage;
}

QCoro::Task<TechnicianOperationResult> scriptedTest(ScriptedBench *bench, QString name, TechnicalProgressCallback onProgress) {
    bench->ran << name;
    if (bench->holdTests) {
        onProgress({42, QStringLiteral("Medindo"), true});
        co_await qCoro(&bench->testGate, &Gate::opened);
    }
    co_return resultNamed(name);
}

QCoro::Task<void> scriptedOpener(ScriptedBench *bench, QString name) {
    bench->ran << name;
    if (bench->openFailure)
        throw TechnicianToolkitException(*bench->openFailure);
    co_return;
}

WorkbenchJobs ScriptedBench::jobs() {
    WorkbenchJobs jobs;
    jobs.scan = [this](TechnicalProgressCallback) { return scriptedScan(this); };
    const auto test = [this](const QString &name) {
        return [this, name](TechnicalProgressCallback onProgress) { return scriptedTest(this, name, std::move(onProgress)); };
    };
    const auto volumeTest = [this](const QString &name) {
        return [this, name](TechnicianVolume volume, TechnicalProgressCallback onProgress) {
            return scriptedTest(this, name + volume.driveLetter, std::move(onProgress));
        };
    };
    jobs.network = test(QStringLiteral("network"));
    jobs.securityQuick = test(QStringLiteral("security-quick"));
    jobs.memoryQuick = test(QStringLiteral("memory-quick"));
    jobs.diskRead = volumeTest(QStringLiteral("disk-read-"));
    jobs.diskScan = volumeTest(QStringLiteral("disk-scan-"));
    jobs.openMemoryDiagnostic = [this] { return scriptedOpener(this, QStringLiteral("open-memory")); };
    jobs.relaunchAsAdministrator = [this] { return scriptedOpener(this, QStringLiteral("relaunch")); };
    jobs.openOfficial = [this](OfficialDiagnosticOption option, TechnicianManufacturerSnapshot) {
        return scriptedOpener(this, QStringLiteral("open-") + officialDiagnosticVendorName(option.vendor));
    };
    return jobs;
}

// The panel as the technical centre holds it, on scripted jobs, the clipboard recorded.
class WorkbenchPanelTest : public ::testing::Test {
protected:
    void open(const TechnicalMachineReport &machine = {}) {
        controller_ = std::make_unique<WorkbenchController>(bench_.jobs());
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 900);
        panel_ = new TechnicalWorkbenchPanel(*controller_, machine, [this](const QString &text) { copied_ << text; },
                                             window_.get());
        panel_->resize(1280, 900);
        window_->show();
    }

    void TearDown() override {
        bench_.holdScan = bench_.holdTests = false;
        bench_.scanGate.open();
        bench_.testGate.open();
        if (controller_) {
            EXPECT_TRUE(test::waitUntil([&] { return !controller_->isBusy(); }));
        }
        window_.reset();
        controller_.reset();
    }

    // Found without letting the event loop run: what the panel holds right after the last action.
    template <typename T = QPushButton> T *find(const QString &key) { return panel_->findChild<T *>(key); }

    void click(const QString &key) {
        QPushButton *button = find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }

    void openSection(const QString &name) {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("workbench-section-") + name));
    }

    bool shows(const QString &text) { return test::showsText(panel_, text); }
    bool showsBadge(const QString &text) { return test::showsBadge(panel_, text); }

    ScriptedBench bench_;
    std::unique_ptr<WorkbenchController> controller_;
    std::unique_ptr<QWidget> window_;
    TechnicalWorkbenchPanel *panel_ = nullptr;
    QStringList copied_;
};

TEST_F(WorkbenchPanelTest, AChosenSectionIsShownAtOnceWithOnlyItsOwnControls) {
    open();
    panel_->setActive(true);
    ASSERT_TRUE(controller_->report());
    const QList<std::pair<QString, QString>> sections = {
        {QStringLiteral("disks"), QStringLiteral("volume-scan-C:")},
        {QStringLiteral("memory"), QStringLiteral("run-quick-memory-test")},
        {QStringLiteral("security"), QStringLiteral("run-security-quick-scan")},
        {QStringLiteral("network"), QStringLiteral("run-network-test")},
        {QStringLiteral("manufacturer"), QStringLiteral("open-vendor-dell")},
    };
    for (const auto &[section, control] : sections) {
        openSection(section);
        EXPECT_NE(find(control), nullptr) << section.toStdString();
        EXPECT_TRUE(find(QStringLiteral("workbench-section-") + section)->isChecked()) << section.toStdString();
        EXPECT_EQ(panel_->findChildren<QPushButton *>(QStringLiteral("scan-technical-workbench")).size(), 1)
            << "the replaced body is still in the tree after choosing " << section.toStdString();
    }
}

// Each overview card reads its verdict, its detail line and its accent from the triage and the machine
// report; every case changes the sample triage (two volumes, 16 GiB in two modules with no full test, Defender
// on with 1-day signatures, one adapter, an unrecognised maker) and an empty machine report.
TEST_F(WorkbenchPanelTest, OverviewCardsReadTheirVerdictAndDetailFromTheTriageAndTheMachine) {
    struct Case {
        const char *name;
        std::function<void(TechnicianToolkitReport &, TechnicalMachineReport &)> change;
        QString title;
        QString detail;
        QString badge;
        QRgb accent;
    };
    const auto none = [](TechnicianToolkitReport &, TechnicalMachineReport &) {};
    const QString memory = QStringLiteral("VYN Memória");
    const QString protection = QStringLiteral("VYN Proteção");
    const QString network = QStringLiteral("VYN Conectividade");
    const QString stability = QStringLiteral("VYN Estabilidade");
    const QString maker = QStringLiteral("Diagnóstico do fabricante");
    const QString defender = QStringLiteral("Microsoft Defender");
    const QList<Case> cases = {
        {"plain storage", none, QStringLiteral("VYN Armazenamento"), QStringLiteral("2 volume(s) · 0 unidade(s)"),
         QStringLiteral("OK"), VynTheme::accent},
        {"troubled disk",
         [](auto &, auto &m) {
             TechnicalDiskStatus warned;
             warned.health = QStringLiteral("Warning");
             m.disks = {TechnicalDiskStatus{}, warned};
             m.disks[0].health = QStringLiteral("Healthy");
         },
         QStringLiteral("VYN Armazenamento"), QStringLiteral("2 volume(s) · 2 unidade(s)"), QStringLiteral("CRÍTICO"),
         VynTheme::error},
        {"no full memory test", none, memory, QStringLiteral("16 GB · sem teste completo"), QStringLiteral("NÃO TESTADO"),
         VynTheme::secondaryText},
        {"bad pages not published", [](auto &t, auto &) { t.memory.lastTestFound = true; }, memory,
         QStringLiteral("16 GB · histórico disponível"), QStringLiteral("ATENÇÃO"), VynTheme::warning},
        {"no bad page",
         [](auto &t, auto &) {
             t.memory.lastTestFound = true;
             t.memory.badPages = 0;
         },
         memory, QStringLiteral("16 GB · histórico disponível"), QStringLiteral("OK"), VynTheme::success},
        {"two bad pages",
         [](auto &t, auto &) {
             t.memory.lastTestFound = true;
             t.memory.badPages = 2;
         },
         memory, QStringLiteral("16 GB · histórico disponível"), QStringLiteral("CRÍTICO"), VynTheme::error},
        {"threat with Defender off",
         [](auto &t, auto &) {
             t.security.activeThreats = 1;
             t.security.defenderAvailable = false;
         },
         protection, QStringLiteral("Provedor não publicado"), QStringLiteral("CRÍTICO"), VynTheme::error},
        {"signatures 8 days old",
         [defender](auto &t, auto &) {
             t.security.signatureAgeDays = 8;
             t.security.providers = {defender, QStringLiteral("Outro AV")};
         },
         protection, QStringLiteral("Microsoft Defender + Outro AV"), QStringLiteral("ATENÇÃO"), VynTheme::warning},
        {"signatures 7 days old", [](auto &t, auto &) { t.security.signatureAgeDays = 7; }, protection,
         QStringLiteral("Provedor não publicado"), QStringLiteral("OK"), VynTheme::success},
        {"signature age absent", [](auto &t, auto &) { t.security.signatureAgeDays.reset(); }, protection,
         QStringLiteral("Provedor não publicado"), QStringLiteral("ATENÇÃO"), VynTheme::warning},
        {"two adapters", [](auto &t, auto &) { t.networkAdapters.append(t.networkAdapters.first()); }, network,
         QStringLiteral("2 adaptador(es) ativo(s)"), QStringLiteral("OK"), VynTheme::success},
        {"no adapter", [](auto &t, auto &) { t.networkAdapters.clear(); }, network,
         QStringLiteral("0 adaptador(es) ativo(s)"), QStringLiteral("ATENÇÃO"), VynTheme::warning},
        {"quiet week", none, stability, QStringLiteral("0 sinal(is) em 7 dias"), QStringLiteral("OK"), VynTheme::warmAccent},
        {"signals over another period",
         [](auto &, auto &m) {
             m.stability.periodDays = 30;
             m.stability.kernelPowerCount = 1;
             m.stability.wheaCount = 2;
         },
         stability, QStringLiteral("3 sinal(is) em 7 dias"), QStringLiteral("ATENÇÃO"), VynTheme::warmAccent},
        {"unrecognised maker", none, maker, QStringLiteral("PC montado ou fabricante não reconhecido"),
         QStringLiteral("NÃO TESTADO"), VynTheme::secondaryText},
        {"Lenovo", [](auto &t, auto &) { t.manufacturer.manufacturer = QStringLiteral("LENOVO"); }, maker,
         QStringLiteral("Diagnóstico Lenovo Vantage / UEFI"), QStringLiteral("OK"), VynTheme::accent},
    };
    for (const Case &c : cases) {
        bench_.triage = sampleTriage();
        TechnicalMachineReport machine;
        c.change(bench_.triage, machine);
        open(machine);
        panel_->setActive(true);
        ASSERT_TRUE(controller_->report()) << c.name;
        VynPanel *card = nullptr;
        for (QWidget *above = test::labelWithText(panel_, c.title); above && !card; above = above->parentWidget())
            card = qobject_cast<VynPanel *>(above);
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_NE(test::labelWithText(card, c.detail), nullptr) << c.name;
        const auto *badge = card->findChild<VynStatusBadge *>();
        ASSERT_NE(badge, nullptr) << c.name;
        EXPECT_EQ(badge->label(), c.badge) << c.name;
        EXPECT_EQ(card->options().accent, VynTheme::color(c.accent)) << c.name;
        window_.reset();
    }
}

// Every card's ABRIR leads to its detail section, the stability card to the stress test; none is ever
// disabled, not even the maker's card of an unrecognised maker.
TEST_F(WorkbenchPanelTest, OverviewCardsOpenTheirSectionOrTheStressTest) {
    open();
    int stressRequests = 0;
    QObject::connect(panel_, &TechnicalWorkbenchPanel::openStressRequested, panel_, [&] { ++stressRequests; });
    panel_->setActive(true);
    const QList<std::pair<QString, QString>> cards = {
        {QStringLiteral("VYN Armazenamento"), QStringLiteral("disks")},
        {QStringLiteral("VYN Memória"), QStringLiteral("memory")},
        {QStringLiteral("VYN Proteção"), QStringLiteral("security")},
        {QStringLiteral("VYN Conectividade"), QStringLiteral("network")},
        {QStringLiteral("Diagnóstico do fabricante"), QStringLiteral("manufacturer")},
        {QStringLiteral("VYN Estabilidade"), {}},
    };
    for (const auto &[title, section] : cards) {
        openSection(QStringLiteral("overview"));
        VynPanel *card = nullptr;
        for (QWidget *above = test::labelWithText(panel_, title); above && !card; above = above->parentWidget())
            card = qobject_cast<VynPanel *>(above);
        ASSERT_NE(card, nullptr) << title.toStdString();
        QPushButton *open = nullptr;
        for (QPushButton *button : card->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("ABRIR"))
                open = button;
        ASSERT_NE(open, nullptr) << title.toStdString();
        EXPECT_TRUE(open->isEnabled()) << title.toStdString();
        open->click();
        if (section.isEmpty()) {
            EXPECT_EQ(stressRequests, 1);
            continue;
        }
        EXPECT_TRUE(find(QStringLiteral("workbench-section-") + section)->isChecked()) << title.toStdString();
    }
    EXPECT_EQ(stressRequests, 1);

    // The cards go three to a row from 980 px of grid, two from 620 px, else one.
    openSection(QStringLiteral("overview"));
    VynCardGrid *grid = nullptr;
    for (QWidget *above = test::labelWithText(panel_, QStringLiteral("VYN Memória")); above && !grid; above = above->parentWidget())
        grid = qobject_cast<VynCardGrid *>(above);
    ASSERT_NE(grid, nullptr);
    for (const auto &[width, columns] : {std::pair{1200, 3}, {980, 3}, {979, 2}, {620, 2}, {619, 1}, {300, 1}})
        EXPECT_EQ(grid->columnsFor(width), columns) << width;
}

TEST_F(WorkbenchPanelTest, WithoutAdministratorRightsTheVolumeTestsAreOffAndTheRelaunchIsOffered) {
    bench_.triage.isAdministrator = false;
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("disks"));
    EXPECT_TRUE(shows(QStringLiteral("Scan online precisa de administrador")));
    for (const QString &key : {QStringLiteral("volume-scan-C:"), QStringLiteral("volume-read-C:"), QStringLiteral("volume-scan-D:"),
                               QStringLiteral("volume-read-D:")}) {
        ASSERT_NE(find(key), nullptr) << key.toStdString();
        EXPECT_FALSE(find(key)->isEnabled()) << key.toStdString();
    }
    click(QStringLiteral("relaunch-workbench-admin"));
    EXPECT_EQ(bench_.ran, QStringList{QStringLiteral("relaunch")});
    EXPECT_TRUE(shows(QStringLiteral("D: · Dados")));
    EXPECT_TRUE(shows(QStringLiteral("NTFS · capacidade não informada · —% livre")));
}

TEST_F(WorkbenchPanelTest, ARunningVolumeScanLabelsItsButtonAndHoldsEveryOtherTest) {
    bench_.holdTests = true;
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("disks"));
    EXPECT_FALSE(shows(QStringLiteral("Scan online precisa de administrador")));
    click(QStringLiteral("volume-scan-C:"));
    EXPECT_EQ(find(QStringLiteral("volume-scan-C:"))->text(), QStringLiteral("VERIFICANDO…"));
    EXPECT_EQ(find(QStringLiteral("volume-read-C:"))->text(), QStringLiteral("TESTAR LEITURA"));
    EXPECT_FALSE(find(QStringLiteral("volume-read-C:"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("scan-technical-workbench"))->isEnabled());
    EXPECT_TRUE(shows(QStringLiteral("Executando scan do volume…")));
    EXPECT_NE(find<QProgressBar>(QStringLiteral("workbench-progress")), nullptr);

    const QList<std::pair<QString, QString>> others = {{QStringLiteral("memory"), QStringLiteral("run-quick-memory-test")},
                                                       {QStringLiteral("memory"), QStringLiteral("open-full-memory-test")},
                                                       {QStringLiteral("security"), QStringLiteral("run-security-quick-scan")},
                                                       {QStringLiteral("network"), QStringLiteral("run-network-test")}};
    for (const auto &[section, key] : others) {
        openSection(section);
        EXPECT_FALSE(find(key)->isEnabled()) << key.toStdString();
    }
    controller_->runTest(QStringLiteral("memory-quick"));
    EXPECT_EQ(bench_.ran, QStringList{QStringLiteral("disk-scan-C:")});

    bench_.testGate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !controller_->isTestRunning(); }));
    EXPECT_TRUE(shows(QStringLiteral("Tudo que o técnico precisa, organizado por função.")));
    openSection(QStringLiteral("disks"));
    EXPECT_TRUE(shows(QStringLiteral("disk-scan-C:")));
    EXPECT_EQ(find(QStringLiteral("volume-scan-C:"))->text(), QStringLiteral("SCAN ONLINE"));
}

TEST_F(WorkbenchPanelTest, ProgressReadsThePanelsOwnValueThenTheEstimatedScriptValue) {
    bench_.holdTests = true;
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("network"));
    click(QStringLiteral("run-network-test"));
    EXPECT_TRUE(shows(QStringLiteral("42% estimado · Medindo")));
    EXPECT_EQ(find(QStringLiteral("run-network-test"))->text(), QStringLiteral("TESTANDO…"));
    ASSERT_NE(find<QProgressBar>(QStringLiteral("workbench-progress")), nullptr);
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("workbench-progress"))->value(), 42);
    EXPECT_TRUE(shows(QStringLiteral("Executando diagnóstico de rede…")));
}

TEST_F(WorkbenchPanelTest, AFailedTriageKeepsThePreviousReportUnderTheError) {
    bench_.scanFailure = QStringLiteral("A triagem falhou.");
    open();
    panel_->setActive(true);
    EXPECT_TRUE(shows(QStringLiteral("A operação não foi concluída")));
    EXPECT_TRUE(shows(QStringLiteral("A triagem falhou.")));
    EXPECT_TRUE(shows(QStringLiteral("A bancada ainda não foi preparada")));
    EXPECT_EQ(find(QStringLiteral("copy-workbench-report")), nullptr);

    bench_.scanFailure.reset();
    click(QStringLiteral("scan-technical-workbench"));
    ASSERT_TRUE(controller_->report());
    EXPECT_FALSE(shows(QStringLiteral("A operação não foi concluída")));

    bench_.scanFailure = QStringLiteral("A triagem falhou de novo.");
    click(QStringLiteral("scan-technical-workbench"));
    EXPECT_TRUE(shows(QStringLiteral("A triagem falhou de novo.")));
    EXPECT_FALSE(shows(QStringLiteral("A bancada ainda não foi preparada")));
    EXPECT_TRUE(shows(QStringLiteral("Painel da bancada")));
    click(QStringLiteral("copy-workbench-report"));
    ASSERT_EQ(copied_.size(), 1);
    EXPECT_TRUE(copied_[0].startsWith(QStringLiteral("VYN CORE · LAUDO DA BANCADA")));
}

TEST_F(WorkbenchPanelTest, AFailedOpenerIsANotificationAndLeavesTheFrameAlone) {
    bench_.openFailure = QStringLiteral("A elevação administrativa foi cancelada.");
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("memory"));
    click(QStringLiteral("open-full-memory-test"));
    ASSERT_TRUE(test::waitUntil([&] { return VynNotificationHost::of(panel_)->isShowing(); }));
    EXPECT_EQ(VynNotificationHost::of(panel_)->currentMessage(),
              QStringLiteral("Não foi possível abrir: A elevação administrativa foi cancelada."));
    EXPECT_FALSE(shows(QStringLiteral("A operação não foi concluída")));
}

TEST_F(WorkbenchPanelTest, TheRecognisedMakerIsRecommendedAndOpensItsInstalledUtilityOnlyWhenFound) {
    struct Case {
        QString manufacturer;
        QString appId;
        QString recommended; // the vendor highlighted, empty for none
        QString installedButton;
    };
    const QList<Case> cases = {
        {QStringLiteral("LENOVO"), QStringLiteral("E046963F.LenovoCompanion_k1h2ywk1493x8!App"), QStringLiteral("lenovo"),
         QStringLiteral("lenovo")},
        {QStringLiteral("LENOVO"), {}, QStringLiteral("lenovo"), {}},
        {QStringLiteral("Micro-Star International"), {}, {}, {}},
    };
    for (const Case &c : cases) {
        bench_.triage.manufacturer = {c.manufacturer, QStringLiteral("Modelo"), c.appId.isEmpty() ? QString() : QStringLiteral("Lenovo Vantage"), c.appId};
        open();
        panel_->setActive(true);
        openSection(QStringLiteral("manufacturer"));
        EXPECT_EQ(showsBadge(QStringLiteral("Recomendado")), !c.recommended.isEmpty())
            << c.manufacturer.toStdString();
        for (const QString &vendor : {QStringLiteral("dell"), QStringLiteral("asus"), QStringLiteral("lenovo"), QStringLiteral("hp")}) {
            QPushButton *button = find(QStringLiteral("open-vendor-") + vendor);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->text(), vendor == c.installedButton ? QStringLiteral("ABRIR INSTALADO")
                                                                  : QStringLiteral("ABRIR SUPORTE OFICIAL"))
                << c.manufacturer.toStdString() << " " << vendor.toStdString();
        }
        click(QStringLiteral("open-vendor-hp"));
        EXPECT_EQ(bench_.ran.last(), QStringLiteral("open-hp"));
        window_.reset();
    }
}

TEST_F(WorkbenchPanelTest, WithoutDefenderTheQuickScanIsOffAndThePassiveModeIsExplained) {
    bench_.triage.security.defenderAvailable = false;
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("security"));
    EXPECT_FALSE(find(QStringLiteral("run-security-quick-scan"))->isEnabled());
    EXPECT_TRUE(shows(QStringLiteral("Microsoft Defender indisponível ou em modo passivo")));
}

// The sample machine's triage (PUAProtection 1, as Windows gives it) shows the setting in words.
TEST_F(WorkbenchPanelTest, ThePuaProtectionSettingIsShownInWords) {
    QFile answer(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/technician/toolkit-triage.json"));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    bench_.triage = TechnicianToolkitReport::fromJson(QJsonDocument::fromJson(answer.readAll()).object(),
                                                      TechnicalInstant{42});
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("security"));
    const QWidget *value = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        value = test::labelWithText(panel_, QStringLiteral("ativada"));
        return value && value->isVisible();
    }));
}

// The sample PC's triage as the program reads it, with an adapter whose driver gives Windows' "unknown" speed:
// memory in the binary units of the dashboard, the last full test at the São Paulo clock it ran at.
TEST_F(WorkbenchPanelTest, TheSampleTriageShowsMemoryInBinaryUnitsLocalTimesAndUnknownSpeedsInWords) {
    const test::SaoPauloClock clock;
    QJsonObject triage = test::sampleAnswer(QStringLiteral("default/technician/toolkit-triage.json"));
    QJsonArray adapters = triage.value(QStringLiteral("networkAdapters")).toArray();
    adapters.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Wi-Fi")},
                                {QStringLiteral("speedMbps"), 9223372036854.8},
                                {QStringLiteral("addresses"), QJsonArray{QStringLiteral("10.0.0.5")}}});
    triage.insert(QStringLiteral("networkAdapters"), adapters);
    bench_.triage = TechnicianToolkitReport::fromJson(triage, TechnicalInstant{42});
    open();
    panel_->setActive(true);
    ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("16 GB · histórico disponível")); }));
    const QDir shots(QDir::temp().filePath(QStringLiteral("vyn-technical-shots")));
    QDir().mkpath(shots.path());
    openSection(QStringLiteral("memory"));
    test::settle();
    EXPECT_TRUE(shows(QStringLiteral("16 GB em 2 módulo(s)")));
    EXPECT_TRUE(shows(QStringLiteral("Último teste: 09/03/2025 21:14 · evento 1201 · páginas ruins 0")));
    ASSERT_TRUE(test::waitUntilStill(window_.get()));
    EXPECT_TRUE(window_->grab().save(shots.filePath(QStringLiteral("workbench-memory.png"))));
    openSection(QStringLiteral("network"));
    test::settle();
    EXPECT_TRUE(shows(QStringLiteral("1000 Mbps · IP 192.168.0.42, fe80::5c1d:2a7b:91e4:3f10")));
    EXPECT_TRUE(shows(QStringLiteral("velocidade não informada · IP 10.0.0.5")));
    ASSERT_TRUE(test::waitUntilStill(window_.get()));
    EXPECT_TRUE(window_->grab().save(shots.filePath(QStringLiteral("workbench-network.png"))));
}

// The maker's button stands beside its text once the option's panel is 680 px wide, under it below that.
TEST_F(WorkbenchPanelTest, TheMakersButtonStandsBesideTheTextFromAPanelOf680Pixels) {
    open();
    panel_->setActive(true);
    openSection(QStringLiteral("manufacturer"));
    for (const int width : {900, 700, 680, 679, 600}) {
        panel_->resize(width, 900);
        window_->resize(width, 900);
        QPushButton *button = nullptr;
        VynPanel *card = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            test::settle();
            button = find(QStringLiteral("open-vendor-dell"));
            card = nullptr;
            for (QWidget *above = button; above && !card; above = above->parentWidget())
                card = qobject_cast<VynPanel *>(above);
            return card && card->width() == width && button->isVisible();
        })) << width;
        auto *row = qobject_cast<ResponsiveRow *>(button->parentWidget());
        ASSERT_NE(row, nullptr);
        // Settled: the row has taken the arrangement of its own width.
        ASSERT_TRUE(test::waitUntil([&] { return row->isSideBySide() == row->isSideBySideAt(row->width()); })) << width;
        EXPECT_EQ(row->isSideBySide(), width >= 680) << width << " panel " << card->width() << " row " << row->width();
    }
}

// A long module detail and a long metric value take at most two lines, the second cut with an ellipsis,
// and their box is as high as those two lines.
TEST_F(WorkbenchPanelTest, LongDetailsAndMetricValuesStopAtTwoLinesWithAnEllipsis) {
    QStringList providers;
    for (int i = 1; i <= 14; ++i)
        providers << QStringLiteral("Antivírus Corporativo %1").arg(i);
    bench_.triage.security.providers = providers;
    const QString joined = providers.join(QStringLiteral(" + "));
    open();
    panel_->setActive(true);
    for (const QString &section : {QStringLiteral("overview"), QStringLiteral("security")}) {
        openSection(section);
        VynText *shown = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            shown = qobject_cast<VynText *>(test::labelWithText(panel_, joined));
            return shown && shown->isVisible() && shown->width() > 0 && shown->height() == shown->heightForWidth(shown->width());
        })) << section.toStdString();
        const QStringList lines = shown->shownText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2) << section.toStdString();
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        EXPECT_EQ(shown->toolTip().contains(providers.last()), true);
    }
}

} // namespace
} // namespace vyn

