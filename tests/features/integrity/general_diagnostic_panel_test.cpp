#include "features/integrity/general_diagnostic_panel.h"

#include "features/feature_test_helpers.h"
#include "features/shell/shell_destinations.h"
#include "features/shell/shell_pages.h"
#include "services/technician/standin_session.h"
#include "support/recording_link_opener.h"
#include "support/powershell_errors.h"
#include "widgets/vyn_status_badge.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_text.h"
#include "widgets/vyn_warm_text_scope.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;

class GeneralPanel : public test::StandInSession {
protected:
    void SetUp() override {
        StandInSession::SetUp();
        QDir().mkpath(profile());
        QDir().mkpath(appData());
        environment_.set("VYN_STANDIN_LINE_DELAY_MS", "1");
    }

    QString profile() const { return dir_.filePath("profile"); }
    QString appData() const { return dir_.filePath("profile/AppData"); }

    // A private machine: the default answers, with the elevated machine's administrator test and scan when
    // `elevated`.
    void useMachine(bool elevated) {
        const QString target = dir_.filePath("machine/technician");
        ASSERT_TRUE(QDir().mkpath(target));
        QStringList sources = {QStringLiteral("default")};
        if (elevated)
            sources.append(QStringLiteral("administrator"));
        for (const QString &machine : sources) {
            const QDir source(QStringLiteral(VYN_TEST_FIXTURES "/machines/") + machine + "/technician");
            for (const QString &name : source.entryList(QDir::Files)) {
                QFile::remove(QDir(target).filePath(name));
                ASSERT_TRUE(QFile::copy(source.filePath(name), QDir(target).filePath(name)));
            }
        }
        environment_.set("VYN_STANDIN_MACHINE", dir_.filePath("machine").toLocal8Bit());
    }

    GeneralDiagnosticPanel *makePanel(bool autoStart) {
        TechnicianToolkitSettings toolkit;
        toolkit.scanTimeout = toolkit.longTimeout = toolkit.networkTimeout = toolkit.diskReadTimeout = 20s;
        toolkit.memoryProgressPeriod = 5ms;
        GeneralDiagnosticPanelOptions options;
        options.service = GeneralDiagnosticService({TechnicalMachineService(20s), SystemIntegrityService(20s, 20s, 5s),
                                                    DriverDiagnosticsService(20s, 10ms), TechnicianToolkitService(toolkit)});
        options.reportService = TechnicalReportService(ReportServiceSeams{
            [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 30)); },
            [this](const QString &name) -> QString {
                if (name == "USERPROFILE")
                    return withoutProfile_ ? QString() : profile();
                if (name == "APPDATA")
                    return appData();
                return {};
            },
            &opener_});
        options.autoStart = autoStart;
        options.exitProgram = [this](int code) { exitCodes_->append(code); };
        panel_ = std::make_unique<GeneralDiagnosticPanel>(std::move(options));
        panel_->resize(900, 800);
        panel_->show();
        return panel_.get();
    }

    QString progressText() const {
        return panel_->findChild<VynText *>("general-diagnostic-progress-text")->text();
    }
    QList<QWidget *> cards() const {
        QList<QWidget *> shown;
        for (QWidget *card : panel_->findChildren<QWidget *>("general-step-card"))
            if (card->isVisibleTo(panel_.get()))
                shown.append(card);
        return shown;
    }
    QString summaryTitle() const {
        for (QWidget *summary : panel_->findChildren<QWidget *>("general-diagnostic-summary"))
            if (summary->isVisibleTo(panel_.get()))
                return summary->property("title").toString();
        return {};
    }
    QPushButton *button(const char *key) const { return panel_->findChild<QPushButton *>(key); }
    // The stand-in PowerShell was asked to run the script of this marker ("# vyn-script: <marker>").
    bool loggedScript(const QString &marker) const {
        for (const QJsonObject &entry : logEntries())
            if (entry.value(QLatin1String("script")).toString().startsWith("# vyn-script: " + marker + "\n"))
                return true;
        return false;
    }

    void runToEnd() {
        ASSERT_TRUE(test::waitUntil([this] { return panel_->report().has_value() && !panel_->isRunning(); }));
    }

    test::RecordingLinkOpener opener_;
    bool withoutProfile_ = false; // USERPROFILE unset for the report service
    std::shared_ptr<QList<int>> exitCodes_ = std::make_shared<QList<int>>();
    std::unique_ptr<GeneralDiagnosticPanel> panel_;
};

TEST_F(GeneralPanel, ElevatedAutoStartShowsTheStepsAsTheyEndAndSumsTheRunUp) {
    useMachine(true);
    makePanel(true);
    ASSERT_TRUE(test::waitUntil([this] { return panel_->isRunning(); }));
    EXPECT_EQ(button("run-general-diagnostic")->text(), QStringLiteral("EXECUTANDO…"));
    EXPECT_FALSE(button("run-general-diagnostic")->isEnabled());
    EXPECT_TRUE(panel_->findChild<QProgressBar *>("general-diagnostic-progress")->isVisibleTo(panel_.get()));

    // While running, each ended step is a card under the summary that counts the steps so far.
    bool sawRunningCard = false;
    bool sawEstimate = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (panel_->isRunning() && !cards().isEmpty()) {
                sawRunningCard = true;
                EXPECT_EQ(summaryTitle(), QStringLiteral("%1 etapa(s) concluída(s)").arg(cards().size()));
            }
            if (panel_->isRunning() && panel_->progress().estimated) {
                sawEstimate = true;
                EXPECT_EQ(progressText(), QString::number(panel_->progress().percent) + "% estimado · " +
                                              panel_->progress().stage);
            }
            return panel_->report().has_value();
        }));
    runToEnd();
    EXPECT_TRUE(sawRunningCard);
    EXPECT_TRUE(sawEstimate);
    EXPECT_TRUE(exitCodes_->isEmpty());

    const GeneralDiagnosticReport &report = *panel_->report();
    EXPECT_EQ(cards().size(), report.steps().size());
    EXPECT_EQ(summaryTitle(), GeneralDiagnosticPanel::summaryTitle(report.steps(), true));
    EXPECT_EQ(button("run-general-diagnostic")->text(), QStringLiteral("TESTAR NOVAMENTE"));
    EXPECT_FALSE(panel_->findChild<QProgressBar *>("general-diagnostic-progress")->isVisibleTo(panel_.get()));
    EXPECT_TRUE(panel_->findChild<QWidget *>("general-diagnostic-identity")->isVisibleTo(panel_.get()));
    EXPECT_TRUE(test::showsText(panel_.get(), QStringLiteral("Diagnóstico geral concluído.")));
}

TEST_F(GeneralPanel, WithoutRightsStartsTheElevatedCopyWithTheFlagAndEndsWithCodeZero) {
    useMachine(false);
    makePanel(false);
    button("run-general-diagnostic")->click();
    bool sawWaiting = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            sawWaiting = sawWaiting || progressText() == QStringLiteral("0% · Aguardando autorização do Windows");
            return !exitCodes_->isEmpty();
        }));
    EXPECT_TRUE(sawWaiting);
    EXPECT_EQ(*exitCodes_, QList<int>{0});
    bool relaunched = false;
    for (const QJsonObject &entry : logEntries()) {
        const QString script = entry.value(QLatin1String("script")).toString();
        relaunched = relaunched || script.startsWith(QStringLiteral("# vyn-script: relaunch-as-administrator\n"));
    }
    EXPECT_TRUE(relaunched);
    EXPECT_FALSE(panel_->report().has_value());
}

// The run a copy started with "--open-general-diagnostic" begins by itself: still without rights, that copy
// starts no second one; it says why and waits, and the user's own start does ask Windows again.
TEST_F(GeneralPanel, ACopyStartedWithTheFlagAndStillWithoutRightsWaitsForTheUser) {
    useMachine(false);
    makePanel(true);
    ASSERT_TRUE(test::waitUntil([this] { return panel_->errorMessage().has_value(); }));
    EXPECT_EQ(panel_->errorMessage()->toStdString(),
              "O teste geral exige permissão de administrador. Reabra o VYN Core pelo botão do teste geral.");
    EXPECT_FALSE(panel_->isRunning());
    QWidget *message = panel_->findChild<QWidget *>("general-diagnostic-error");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisibleTo(panel_.get()));
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("Atenção"));
    EXPECT_TRUE(exitCodes_->isEmpty());
    EXPECT_FALSE(loggedScript("relaunch-as-administrator"));
    EXPECT_TRUE(loggedScript("is-administrator"));

    button("run-general-diagnostic")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !exitCodes_->isEmpty(); }));
    EXPECT_EQ(*exitCodes_, QList<int>{0});
    EXPECT_TRUE(loggedScript("relaunch-as-administrator"));
}

TEST_F(GeneralPanel, ARefusedElevationShowsTheMessageAndTheRunCanStartAgain) {
    useMachine(false);
    environment_.set("VYN_STANDIN_ELEVATION", "refuse");
    makePanel(false);
    EXPECT_EQ(button("run-general-diagnostic")->text(), QStringLiteral("INICIAR TESTE GERAL"));
    EXPECT_EQ(progressText(), QStringLiteral("0% · Aguardando início"));
    button("run-general-diagnostic")->click();
    // The administrator test comes first, before any step.
    EXPECT_EQ(progressText(), QStringLiteral("0% · Verificando permissão administrativa"));
    EXPECT_EQ(panel_->progress().stepId, QStringLiteral("administrator"));
    EXPECT_TRUE(test::showsText(panel_.get(), QStringLiteral("Testando cada área, uma de cada vez.")));
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isRunning(); }));
    ASSERT_TRUE(panel_->errorMessage().has_value());
    // Only the words of PowerShell's error record, not the CLIXML it wrote them in.
    EXPECT_EQ(*panel_->errorMessage(),
              QStringLiteral("This command cannot be run due to the error: The operation was canceled by the user."));
    EXPECT_TRUE(test::carriesOnlyTheWords(*panel_->errorMessage(), QStringLiteral("canceled by the user")));
    QWidget *message = panel_->findChild<QWidget *>("general-diagnostic-error");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("Atenção"));
    EXPECT_TRUE(exitCodes_->isEmpty());
    EXPECT_TRUE(button("run-general-diagnostic")->isEnabled());
}

TEST_F(GeneralPanel, ARefusedElevationAfterARunKeepsThatRunsReportAndSteps) {
    useMachine(true);
    makePanel(true);
    runToEnd();
    const qsizetype steps = panel_->steps().size();
    ASSERT_GT(steps, 0);
    const QString finishedTitle = summaryTitle();

    // The copy lost its rights (another start without them) and Windows' prompt is refused.
    useMachine(false);
    environment_.set("VYN_STANDIN_ELEVATION", "refuse");
    button("run-general-diagnostic")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isRunning(); }));
    ASSERT_TRUE(panel_->errorMessage().has_value());
    EXPECT_TRUE(panel_->findChild<QWidget *>("general-diagnostic-error")->isVisibleTo(panel_.get()));
    EXPECT_TRUE(panel_->report().has_value()) << "the run never started, so the last one stays";
    EXPECT_EQ(cards().size(), steps);
    EXPECT_EQ(summaryTitle(), finishedTitle);
    EXPECT_EQ(button("run-general-diagnostic")->text(), QStringLiteral("TESTAR NOVAMENTE"));
    EXPECT_TRUE(panel_->findChild<QWidget *>("general-diagnostic-identity")->isVisibleTo(panel_.get()));
    EXPECT_TRUE(exitCodes_->isEmpty());
}

TEST_F(GeneralPanel, ExportsUnderTheSavedNameAndAsksForANameWhenBlank) {
    useMachine(true);
    ASSERT_TRUE(QDir().mkpath(appData() + "/VYN Core"));
    test::StandInSession::write(appData() + "/VYN Core/technician_identity.json", R"({"businessName":"Oficina  Central"})");
    makePanel(true);
    auto *field = panel_->findChild<QLineEdit *>("technical-business-name");
    ASSERT_TRUE(test::waitUntil([field] { return !field->text().isEmpty(); }));
    EXPECT_EQ(field->text(), QStringLiteral("Oficina Central"));
    runToEnd();

    field->setText(QStringLiteral("   "));
    button("export-general-diagnostic-pdf")->click();
    ASSERT_TRUE(panel_->errorMessage().has_value());
    EXPECT_EQ(*panel_->errorMessage(), QStringLiteral("Informe o nome da assistência antes de gerar o laudo em PDF."));
    EXPECT_FALSE(QDir(profile() + "/Documents/VYN Core/Laudos").exists());

    field->setText(QStringLiteral("  Loja   do João "));
    button("export-general-diagnostic-pdf")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isExporting() && opener_.protocolLinks.size() == 1; }));
    const QString file = opener_.protocolLinks.first().toLocalFile();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Laudo-Loja-do-João-")));
    EXPECT_EQ(VynNotificationHost::of(panel_.get())->currentMessage(),
              QStringLiteral("Laudo salvo em ") + QDir::toNativeSeparators(file));
    EXPECT_FALSE(panel_->errorMessage().has_value());
    EXPECT_EQ(field->text(), QStringLiteral("  Loja   do João "));
    QFile identity(appData() + "/VYN Core/technician_identity.json");
    ASSERT_TRUE(identity.open(QIODevice::ReadOnly));
    EXPECT_EQ(identity.readAll(), QByteArray(R"({"businessName":"Loja do João"})"));
}

TEST_F(GeneralPanel, ATypedNameIsNotReplacedByTheSavedOne) {
    ASSERT_TRUE(QDir().mkpath(appData() + "/VYN Core"));
    test::StandInSession::write(appData() + "/VYN Core/technician_identity.json", R"({"businessName":"Salva"})");
    makePanel(false);
    auto *field = panel_->findChild<QLineEdit *>("technical-business-name");
    field->setText(QStringLiteral("Digitada"));
    QTest::qWait(0);
    test::settle();
    EXPECT_EQ(field->text(), QStringLiteral("Digitada"));
}

// Types each character as a key press carrying it, accented letters included.
void typeInto(QWidget *field, const QString &text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}

TEST_F(GeneralPanel, TypingTheNameStartsEachWordWithACapital) {
    makePanel(false);
    auto *field = panel_->findChild<QLineEdit *>("technical-business-name");
    ASSERT_NE(field, nullptr);
    const struct {
        QString before; // set by the program
        QString typed;  // typed at the end
        QString shown;
    } cases[] = {
        {"", "vyn informática", "Vyn Informática"},
        {"", "assistência  são joão", "Assistência  São João"},
        {"", "TECH já 3d print", "TECH Já 3d Print"},
        {"", " eletrônica", " Eletrônica"},
        {"Loja do", " centro", "Loja do Centro"}, // what the field held stays as it was
        {"Loja", "zinha", "Lojazinha"},          // letters inside a word keep their case
    };
    for (const auto &c : cases) {
        field->setText(c.before);
        field->setFocus();
        field->end(false);
        typeInto(field, c.typed);
        EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
    }
    // A letter typed in front of a word starts it anew.
    field->setText(QStringLiteral("Oficina central"));
    field->setCursorPosition(8);
    typeInto(field, QStringLiteral("a"));
    EXPECT_EQ(field->text(), QStringLiteral("Oficina Acentral"));
}

TEST_F(GeneralPanel, AReportWhoseViewerCannotStartIsStillSavedAndSaysWhere) {
    useMachine(true);
    makePanel(true);
    runToEnd();
    opener_.result = false;
    panel_->findChild<QLineEdit *>("technical-business-name")->setText(QStringLiteral("Oficina"));
    button("export-general-diagnostic-pdf")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isExporting() && opener_.protocolLinks.size() == 1; }));
    const QString file = opener_.protocolLinks.first().toLocalFile();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(VynNotificationHost::of(panel_.get())->currentMessage(),
              QStringLiteral("Laudo salvo em ") + QDir::toNativeSeparators(file) +
                  QStringLiteral(". Não foi possível abri-lo."));
    EXPECT_FALSE(panel_->errorMessage().has_value()) << panel_->errorMessage()->toStdString();
    EXPECT_TRUE(button("export-general-diagnostic-pdf")->isEnabled());
}

TEST_F(GeneralPanel, AFailedExportSaysWhyKeepsTheReportAndHasSavedTheName) {
    useMachine(true);
    withoutProfile_ = true;
    makePanel(true);
    runToEnd();
    auto *field = panel_->findChild<QLineEdit *>("technical-business-name");
    field->setText(QStringLiteral("Oficina Central"));
    button("export-general-diagnostic-pdf")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isExporting() && panel_->errorMessage(); }));
    EXPECT_EQ(*panel_->errorMessage(),
              QStringLiteral("Não foi possível gerar o PDF: FileSystemException: Pasta do usuário não encontrada."));
    QWidget *message = panel_->findChild<QWidget *>("general-diagnostic-error");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("Atenção"));
    EXPECT_TRUE(opener_.protocolLinks.isEmpty()) << "nothing written, nothing opened";
    EXPECT_TRUE(VynNotificationHost::of(panel_.get())->currentMessage().isEmpty());

    // The report stays for another try, and the name was saved before the export failed.
    EXPECT_TRUE(panel_->report().has_value());
    EXPECT_TRUE(panel_->findChild<QWidget *>("general-diagnostic-identity")->isVisibleTo(panel_.get()));
    EXPECT_TRUE(button("export-general-diagnostic-pdf")->isEnabled());
    EXPECT_EQ(button("export-general-diagnostic-pdf")->text(), QStringLiteral("GERAR LAUDO PDF"));
    QFile identity(appData() + "/VYN Core/technician_identity.json");
    ASSERT_TRUE(identity.open(QIODevice::ReadOnly));
    EXPECT_EQ(identity.readAll(), QByteArray(R"({"businessName":"Oficina Central"})"));

    // A second try with the folder back writes the report and clears the message.
    withoutProfile_ = false;
    button("export-general-diagnostic-pdf")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !panel_->isExporting() && opener_.protocolLinks.size() == 1; }));
    EXPECT_FALSE(panel_->errorMessage().has_value());
}

TEST(GeneralPanelStepCard, TheStatusGivesColourAndBadgeAndOnlyFilledPartsAreShown) {
    const struct {
        GeneralDiagnosticStatus status;
        QRgb color;
        const char *badge;
        const char *shown;
    } cases[] = {
        {GeneralDiagnosticStatus::healthy, VynTheme::success, "APROVADO", "Aprovado"},
        {GeneralDiagnosticStatus::attention, VynTheme::warning, "ATENÇÃO", "Atenção"},
        {GeneralDiagnosticStatus::critical, VynTheme::error, "CRÍTICO", "Crítico"},
        {GeneralDiagnosticStatus::unavailable, VynTheme::mutedText, "INDISPONÍVEL", "Indisponível"},
        {GeneralDiagnosticStatus::failed, VynTheme::error, "FALHOU", "Falhou"},
    };
    for (const auto &c : cases) {
        const GeneralDiagnosticStepResult step{QStringLiteral("Etapa"), c.status, QStringLiteral("Resumo"),
                                               QStringLiteral("  \n "), {}};
        std::unique_ptr<QWidget> card(GeneralDiagnosticPanel::stepCard(step));
        const QList<VynStatusBadge *> badges = card->findChildren<VynStatusBadge *>();
        ASSERT_EQ(badges.size(), 1) << c.badge << ": no metric chips without metrics";
        EXPECT_EQ(badges[0]->label(), QString::fromUtf8(c.badge));
        EXPECT_EQ(badges[0]->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(badges[0]->color(), VynTheme::color(c.color)) << c.badge;
        EXPECT_FALSE(card->findChild<QPushButton *>("general-step-details-toggle")) << "blank details: no section";
    }

    const GeneralDiagnosticStepResult full{
        QStringLiteral("Rede"), GeneralDiagnosticStatus::healthy, QStringLiteral("Conectado"),
        QStringLiteral("gateway 192.168.0.1\nDNS ok"),
        {{QStringLiteral("Latência"), QStringLiteral("12 ms")}, {QStringLiteral("Perda"), QStringLiteral("0%")}}};
    std::unique_ptr<QWidget> card(GeneralDiagnosticPanel::stepCard(full));
    card->show();
    QStringList chips;
    for (VynStatusBadge *badge : card->findChild<QWidget *>("general-step-metrics")->findChildren<VynStatusBadge *>())
        chips.append(badge->label());
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Latência: 12 ms"), QStringLiteral("Perda: 0%")}));
    auto *details = card->findChild<QWidget *>("general-step-details");
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->isVisibleTo(card.get())) << "the details start collapsed";
    QTest::mouseClick(card->findChild<QPushButton *>("general-step-details-toggle"), Qt::LeftButton);
    EXPECT_TRUE(details->isVisibleTo(card.get()));
}

TEST(GeneralPanelSummary, CountsFailedStepsAmongTheCriticals) {
    GeneralDiagnosticStepResult ok{QStringLiteral("A"), GeneralDiagnosticStatus::healthy, {}, {}, {}};
    GeneralDiagnosticStepResult failed{QStringLiteral("B"), GeneralDiagnosticStatus::failed, {}, {}, {}};
    GeneralDiagnosticStepResult missing{QStringLiteral("C"), GeneralDiagnosticStatus::unavailable, {}, {}, {}};
    EXPECT_EQ(GeneralDiagnosticPanel::summaryTitle({ok, failed, missing}, true),
              QStringLiteral("Teste geral concluído com falhas"));
    EXPECT_EQ(GeneralDiagnosticPanel::summaryText({ok, failed, missing}, true),
              QStringLiteral("3 etapas registradas · 1 crítica(s)/falha(s) · 1 aviso(s) ou indisponível(is)."));
    EXPECT_EQ(GeneralDiagnosticPanel::summaryTitle({ok, missing}, true),
              QStringLiteral("Teste geral concluído com observações"));
    EXPECT_EQ(GeneralDiagnosticPanel::summaryTitle({ok, ok}, true), QStringLiteral("Teste geral aprovado"));
    EXPECT_EQ(GeneralDiagnosticPanel::summaryTitle({ok, ok}, false), QStringLiteral("2 etapa(s) concluída(s)"));
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

class GeneralPanelFromShell : public GeneralPanel {
protected:
    // The integrity screen as the shell builds it for a start with "--open-general-diagnostic".
    static std::unique_ptr<QWidget> openedToRun() {
        ShellPageContext context;
        context.openGeneralDiagnostic = true;
        context.autoStartGeneralDiagnostic = true;
        context.selectedIndex = destination::systemIntegrity;
        context.exitProgram = [](int) {};
        return std::unique_ptr<QWidget>(buildShellPage(destination::systemIntegrity, context).screen);
    }
};

TEST_F(GeneralPanelFromShell, ThePanelRunsWithTheShellsTechnicianServices) {
    ShellPageContext context;
    context.openGeneralDiagnostic = true; // shown, but not started
    context.selectedIndex = destination::systemIntegrity;
    std::unique_ptr<QWidget> page(buildShellPage(destination::systemIntegrity, context).screen);
    auto *panel = page->findChild<GeneralDiagnosticPanel *>();
    ASSERT_NE(panel, nullptr);
    const GeneralDiagnosticParts &parts = panel->service().parts();
    EXPECT_EQ(parts.machineService.timeout(), std::chrono::seconds(35));
    EXPECT_EQ(parts.integrityService.scanTimeout(), std::chrono::seconds(1500));
    EXPECT_EQ(parts.integrityService.repairTimeout(), std::chrono::seconds(2700));
    EXPECT_EQ(parts.driverService.timeout(), std::chrono::seconds(600));
    EXPECT_EQ(parts.toolkitService.scanTimeout(), std::chrono::seconds(25));
    EXPECT_EQ(parts.toolkitService.longTimeout(), std::chrono::seconds(1800));
    EXPECT_EQ(GeneralDiagnosticService::memoryTestMegabytes(), 128);
    EXPECT_FALSE(panel->isRunning());
}

TEST_F(GeneralPanelFromShell, TheStartFlagOpensThePanelWhichWaitsForTheUserWithoutRights) {
    useMachine(false);
    auto codes = std::make_shared<QList<int>>();
    ShellPageContext context;
    context.openGeneralDiagnostic = true;
    context.autoStartGeneralDiagnostic = true;
    context.selectedIndex = destination::systemIntegrity;
    context.exitProgram = [codes](int code) { codes->append(code); };
    std::unique_ptr<QWidget> page(buildShellPage(destination::systemIntegrity, context).screen);
    page->resize(1100, 900);
    page->show();
    auto *panel = page->findChild<GeneralDiagnosticPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([panel] { return panel->errorMessage().has_value(); }));
    EXPECT_FALSE(panel->isRunning());
    EXPECT_TRUE(codes->isEmpty());
    EXPECT_TRUE(loggedScript("is-administrator"));
    EXPECT_FALSE(loggedScript("relaunch-as-administrator"));
}

TEST_F(GeneralPanelFromShell, ARunKeepsItsViewAndTheNextGeneralViewStartsAfresh) {
    useMachine(true);
    std::unique_ptr<QWidget> page = openedToRun();
    page->resize(1100, 900);
    page->show();
    const auto toggle = [&page] {
        test::settle();
        return page->findChild<QPushButton *>("open-general-diagnostic");
    };
    QPointer<GeneralDiagnosticPanel> first = page->findChild<GeneralDiagnosticPanel *>();
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::waitUntil([&] { return first->isRunning(); }));
    EXPECT_FALSE(toggle()->isEnabled()) << "leaving would orphan the run";
    ASSERT_TRUE(test::waitUntil([&] { return first->report().has_value() && !first->isRunning(); }));
    ASSERT_TRUE(toggle()->isEnabled());

    QTest::mouseClick(toggle(), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(first) << "the Windows view drops the panel with its report";
    EXPECT_FALSE(page->findChild<GeneralDiagnosticPanel *>());

    QTest::mouseClick(toggle(), Qt::LeftButton);
    QPointer<GeneralDiagnosticPanel> second = page->findChild<GeneralDiagnosticPanel *>();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->report().has_value());
    ASSERT_TRUE(test::waitUntil([&] { return second->isRunning(); })) << "opened to run: it runs again";
    ASSERT_TRUE(test::waitUntil([&] { return second->report().has_value() && !second->isRunning(); }));
}

// Pictures of the general view after a run, for a look by eye: set VYN_TECH_SHOTS to a folder to write them.
TEST_F(GeneralPanelFromShell, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_TECH_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_TECH_SHOTS not set";
    VynTheme::dark().apply(*qApp);
    useMachine(true);
    std::unique_ptr<QWidget> page = openedToRun();
    VynWarmTextScope scope(page.get());
    scope.resize(1366, 768);
    scope.show();
    auto *panel = page->findChild<GeneralDiagnosticPanel *>();
    ASSERT_NE(panel, nullptr);
    // Under way: the bar and the first step cards.
    ASSERT_TRUE(test::waitUntil([panel] { return panel->steps().size() >= 2 || panel->report(); }));
    test::settleLayouts();
    scope.grab().save(folder + QStringLiteral("/general-running-1366x768.png"));
    ASSERT_TRUE(test::waitUntil([panel] { return panel->report().has_value() && !panel->isRunning(); }));
    panel->findChild<QLineEdit *>("technical-business-name")->setText(QStringLiteral("Oficina Central"));
    for (const QSize size : {QSize(1366, 768), QSize(1024, 700)}) {
        scope.resize(size);
        test::settleLayouts();
        QWidget *content = page->findChild<QScrollArea *>()->widget();
        content->grab().save(folder + QStringLiteral("/general-%1x%2-full.png").arg(size.width()).arg(size.height()));
        scope.grab().save(folder + QStringLiteral("/general-%1x%2.png").arg(size.width()).arg(size.height()));
        panel->findChild<QWidget *>("general-diagnostic-identity")
            ->grab()
            .save(folder + QStringLiteral("/general-identity-%1.png").arg(size.width()));
    }
    page->setParent(nullptr);
}

} // namespace
} // namespace vyn
