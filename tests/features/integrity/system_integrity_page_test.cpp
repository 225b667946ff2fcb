/*
 * Tests the system-integrity page by driving SystemIntegrityPage through scripted scan, repair,
 * administrator-test and relaunch jobs, then checking the labels, progress line, dialog, result
 * cards and buttons it shows. Work supplies each job as a member coroutine that parks on its
 * released signal. Each test therefore steps the controller one await at a time: it calls release,
 * then waits for a counter or for the controller to go idle. The fixture builds a page with those
 * jobs and with a general-panel factory that records each build. Its helpers settle pending events
 * before finding widgets by object name.
 */
#include "features/integrity/system_integrity_page.h"

#include "features/feature_test_helpers.h"
#include "features/integrity/integrity_messages.h"
#include "features/integrity/integrity_method_grid.h"
#include "features/integrity/integrity_result_card.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"
#include "widgets/vyn_warm_text_scope.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vyn {
namespace {

using test::settle;
using test::showsText;

// Builds one check result whose texts derive from id. For example, check("a", error) gives the
// title "Verificação a", the summary "Resumo de a" and empty output; only "permissions" gets the
// fixed administrative title. Empty output means the card has no details toggle.
IntegrityCheckResult check(const QString &id, IntegrityCheckStatus status, const QString &output = {}) {
    IntegrityCheckResult result;
    result.id = id;
    result.title = id == QLatin1String("permissions") ? QStringLiteral("Permissão administrativa")
                                                      : QStringLiteral("Verificação ") + id;
    result.description = QStringLiteral("Descrição de ") + id;
    result.status = status;
    result.summary = QStringLiteral("Resumo de ") + id;
    result.output = output;
    return result;
}

// Builds the report of an unelevated run (first field false). Permissions is unavailable, and
// independentSignals is attention when signals_ is true, otherwise healthy. It always carries
// output, so its card gets a details toggle; the summary test shows signals_ choosing between two
// titles.
SystemIntegrityReport notElevatedReport(bool signals_) {
    return {false,
            {check(QStringLiteral("permissions"), IntegrityCheckStatus::unavailable),
             check(QStringLiteral("independentSignals"),
                   signals_ ? IntegrityCheckStatus::attention : IntegrityCheckStatus::healthy,
                   QStringLiteral("Discos: status não disponibilizado"))}};
}

// Scripted work: each job waits until the test releases it.
class Work : public QObject {
    Q_OBJECT

public:
    // Resumes the job now parked on released. With no job waiting, the emission is lost, so tests
    // first wait on the counter or list that shows the job has reached its await.
    void release() { Q_EMIT released(); }

    // The jobs call member coroutines: a lambda coroutine would read its captures from a closure that dies
    // with the controller.
    SystemIntegrityController::Jobs jobs() {
        // Every lambda captures only this, so this Work must outlive the page and controller that
        // hold these jobs.
        SystemIntegrityController::Jobs jobs;
        jobs.scan = [this](TechnicalProgressCallback onProgress) { return runScan(std::move(onProgress)); };
        jobs.repair = [this](TechnicalProgressCallback onProgress) { return runRepair(std::move(onProgress)); };
        jobs.isAdministrator = [this] { return testAdministrator(); };
        jobs.relaunch = [this](QStringList arguments) { return runRelaunch(std::move(arguments)); };
        // Only records the code, so a test can see the program ask to exit without the test
        // process ending.
        jobs.exitProgram = [this](int code) { exitCodes.append(code); };
        return jobs;
    }

    // Counts the scan and keeps its progress callback so the test can push values through
    // work.progress. It then suspends until release. After resuming, it throws with the failure
    // text when one is set, otherwise it returns the scripted report.
    QCoro::Task<SystemIntegrityReport> runScan(TechnicalProgressCallback onProgress) {
        ++scans;
        progress = std::move(onProgress);
        co_await qCoro(this, &Work::released);
        if (failure)
            throw SystemIntegrityException(*failure);
        // A copy: co_return of a member would move it out, and the next scan would find it empty.
        co_return SystemIntegrityReport(scanReport);
    }
    // Same pattern as runScan without a failure path: count, keep the callback, wait for release,
    // return a copy of repairReport.
    QCoro::Task<SystemRepairReport> runRepair(TechnicalProgressCallback onProgress) {
        ++repairs;
        progress = std::move(onProgress);
        co_await qCoro(this, &Work::released);
        co_return SystemRepairReport(repairReport);
    }
    // Reads elevated only after release, so a test may still change it while the controller waits
    // on this job.
    QCoro::Task<bool> testAdministrator() {
        ++administratorTests;
        co_await qCoro(this, &Work::released);
        co_return elevated;
    }
    // Appends the arguments before suspending, so relaunches growing by one shows the job is
    // parked. refuse is read only after release, when it turns the relaunch into an exception
    // carrying refusal().
    QCoro::Task<void> runRelaunch(QStringList arguments) {
        relaunches.append(arguments);
        co_await qCoro(this, &Work::released);
        if (refuse)
            throw SystemIntegrityException(refusal());
    }
    // The exception text the tests then look for on the page.
    static QString refusal() { return QStringLiteral("The operation was canceled by the user."); }

    int scans = 0;
    int repairs = 0;
    int administratorTests = 0;
    QList<QStringList> relaunches;
    QList<int> exitCodes;
    // Latest callback handed over by a scan or repair; each new job overwrites it.
    TechnicalProgressCallback progress;
    bool elevated = false;
    bool refuse = false;
    // When set, the scan throws a SystemIntegrityException with this text once released.
    std::optional<QString> failure;
    // Default scan outcome: unelevated with no signals, which the page summarises as "Análise
    // independente concluída".
    SystemIntegrityReport scanReport = notElevatedReport(false);
    // Two healthy repair checks and a false restart flag, the combination the summary test maps to
    // "Reparo do Windows concluído".
    SystemRepairReport repairReport{{check(QStringLiteral("componentStoreRepair"), IntegrityCheckStatus::healthy),
                                     check(QStringLiteral("protectedFilesRepair"), IntegrityCheckStatus::healthy)},
                                    false};

Q_SIGNALS:
    void released();
};

class SystemIntegrityPageTest : public ::testing::Test {
protected:
    // Applies the dark theme to the application before every test, since the page reads its
    // colours from it.
    void SetUp() override { VynTheme::dark().apply(*qApp); }

    // Passing general both shows the general view and starts it at once. The panel factory records
    // its autoStart argument and returns a new bare widget named so it can be found. The page is
    // shown at the given width and 900 high.
    SystemIntegrityPage &build(bool autoStartRepair = false, bool general = false, int width = 1280) {
        SystemIntegrityPageOptions options;
        options.jobs = work.jobs();
        options.autoStartRepair = autoStartRepair;
        options.showGeneralDiagnostic = general;
        options.autoStartGeneralDiagnostic = general;
        options.generalPanel = [this](bool autoStart) {
            panelsBuilt.append(autoStart);
            auto *panel = new QWidget;
            panel->setObjectName(QStringLiteral("general-panel-under-test"));
            return panel;
        };
        // Assigning replaces any page from an earlier build call in the same test, which the width
        // loops rely on.
        page = std::make_unique<SystemIntegrityPage>(std::move(options));
        page->resize(width, 900);
        page->show();
        return *page;
    }

    // Settles first so state changes made by a click or a release reach the widgets; returns null
    // when no button has that name.
    QPushButton *button(const char *key) {
        settle();
        return page->findChild<QPushButton *>(QString::fromLatin1(key));
    }
    // Empty when no progress label exists, which is the case outside a running job.
    QString progressText() {
        settle();
        auto *line = page->findChild<QLabel *>(QStringLiteral("system-integrity-progress-text"));
        return line ? line->text() : QString();
    }
    // Returns the first open dialog among the page's children, or null when none is open.
    VynDialog *openDialog() {
        for (VynDialog *dialog : page->findChildren<VynDialog *>())
            if (dialog->isOpen())
                return dialog;
        return nullptr;
    }
    // Polls the controller until it is no longer busy; false if that never happens within
    // test::waitUntil.
    bool idle() {
        return test::waitUntil([&] { return !page->controller().isBusy(); });
    }
    // A confirmed repair, its administrator test and the repair itself let through to the end.
    void repairToItsEnd() {
        // The first release answers the administrator test and the second ends the repair. Waiting
        // for repairs == 1 between them keeps the second release from firing before the repair
        // awaits it. This needs work.elevated, otherwise the controller relaunches instead.
        page->repair(true);
        work.release();
        ASSERT_TRUE(test::waitUntil([&] { return work.repairs == 1; }));
        work.release();
        ASSERT_TRUE(idle());
    }
    void scan() {
        // One release finishes the scan the click started, using whatever scanReport holds.
        QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
        work.release();
        ASSERT_TRUE(idle());
        settle();
    }

    // Declared before page, so it is destroyed after the page whose jobs capture it.
    Work work;
    // One entry per general panel built, holding the autoStart it was built with.
    QList<bool> panelsBuilt;
    std::unique_ptr<SystemIntegrityPage> page;
};

TEST_F(SystemIntegrityPageTest, AScanWithoutElevationOffersTheRelaunch) {
    build();
    EXPECT_EQ(button("run-system-integrity")->text(), QStringLiteral("INICIAR ANÁLISE"));
    // Before any scan has reported no elevation, the relaunch button does not exist at all.
    EXPECT_FALSE(button("relaunch-as-administrator"));
    QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
    EXPECT_EQ(button("run-system-integrity")->text(), QStringLiteral("ANALISANDO…"));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Verificando a integridade do Windows…")));
    // The line shows 0% and a preparing step before the job reports any progress.
    EXPECT_EQ(progressText(), QStringLiteral("0% · Preparando análise"));
    // Pushes a progress value through the callback the scan stored; the line shows percent and
    // text joined by " · ".
    work.progress({8, QStringLiteral("Verificando repositório de componentes"), true});
    EXPECT_EQ(progressText(), QStringLiteral("8% · Verificando repositório de componentes"));
    // The general diagnostic cannot be opened while a scan is running.
    EXPECT_FALSE(button("open-general-diagnostic")->isEnabled());
    work.release();
    ASSERT_TRUE(idle());

    EXPECT_EQ(button("run-system-integrity")->text(), QStringLiteral("ANALISAR NOVAMENTE"));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Análise independente concluída")));
    // An unelevated report brings the relaunch button into existence.
    ASSERT_TRUE(button("relaunch-as-administrator"));
    EXPECT_TRUE(button("relaunch-as-administrator")->isEnabled());
    const QList<IntegrityResultCard *> cards = page->findChildren<IntegrityResultCard *>();
    ASSERT_EQ(cards.size(), 2);
    // Cards follow report order: permissions first, with its unavailable badge.
    EXPECT_EQ(cards[0]->findChild<VynStatusBadge *>()->label(), QStringLiteral("Indisponível"));
    EXPECT_FALSE(cards[0]->detailsToggle()) << "no output, no details section";
    ASSERT_TRUE(cards[1]->detailsToggle());
    // A card with output starts with its details hidden until the toggle is clicked.
    EXPECT_FALSE(cards[1]->details()->isVisibleTo(cards[1]));
    QTest::mouseClick(cards[1]->detailsToggle(), Qt::LeftButton);
    EXPECT_TRUE(cards[1]->details()->isVisibleTo(cards[1]));
}

TEST_F(SystemIntegrityPageTest, TheSummaryFollowsElevationAndProblems) {
    SystemIntegrityReport elevatedHealthy{true, {check(QStringLiteral("componentStore"), IntegrityCheckStatus::healthy)}};
    SystemIntegrityReport elevatedProblem{true, {check(QStringLiteral("componentStore"), IntegrityCheckStatus::attention)}};
    // Each report with the title and colour the summary must pick. Both unelevated reports warn,
    // even without signals; only the elevated healthy report gets success.
    const struct {
        SystemIntegrityReport report;
        const char *title;
        QRgb color;
    } cases[] = {
        {notElevatedReport(true), "Sinais encontrados; análise oficial pendente", VynTheme::warning},
        {notElevatedReport(false), "Análise independente concluída", VynTheme::warning},
        {elevatedHealthy, "Integridade aprovada", VynTheme::success},
        {elevatedProblem, "Revisão técnica necessária", VynTheme::warning},
    };
    for (const auto &c : cases) {
        // The summary comes back as a raw pointer that the test takes ownership of here.
        std::unique_ptr<IntegrityMessage> message(integritySummary(c.report));
        EXPECT_EQ(message->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(message->color(), c.color) << c.title;
    }
    // An error check asks for review, a true restart flag recommends a restart, and otherwise the
    // repair is simply done.
    const struct {
        SystemRepairReport report;
        const char *title;
    } repairs[] = {
        {SystemRepairReport({check(QStringLiteral("a"), IntegrityCheckStatus::error)}, false),
         "Reparo concluído com pontos para revisar"},
        {SystemRepairReport({check(QStringLiteral("a"), IntegrityCheckStatus::healthy)}, false),
         "Reparo do Windows concluído"},
        {SystemRepairReport({check(QStringLiteral("a"), IntegrityCheckStatus::healthy)}, true),
         "Reparo concluído · reinicialização recomendada"},
    };
    for (const auto &c : repairs)
        EXPECT_EQ(std::unique_ptr<IntegrityMessage>(repairSummary(c.report))->title(), QString::fromUtf8(c.title));
}

TEST(IntegrityMethodGridTest, FourCardsPerRowFrom1000TwoFrom620ElseOne) {
    VynTheme::dark().apply(*qApp);
    IntegrityMethodGrid methods;
    const struct {
        int width;
        int columns;
    } cases[] = {{1180, 4}, {1000, 4}, {999, 2}, {620, 2}, {619, 1}, {320, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(methods.grid()->columnsFor(c.width), c.columns) << c.width;

    // At 999 px the four cards stand two by two, of one width, 12 px apart.
    methods.resize(999, 600);
    methods.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&methods));
    const QList<QWidget *> cards = methods.grid()->cards();
    ASSERT_EQ(cards.size(), 4);
    // With a 12 px gap, integer division gives (999 - 12) / 2 = 493 px per card.
    EXPECT_EQ(cards[0]->width(), (999 - 12) / 2);
    // The second card starts after the first card and the gap: 493 + 12 = 505.
    EXPECT_EQ(cards[1]->x(), cards[0]->width() + 12);
    EXPECT_EQ(cards[2]->x(), 0);
    // The third card opens the second row, one card height plus the gap below the first.
    EXPECT_EQ(cards[2]->y(), cards[0]->height() + 12);
    const QStringList titles = {QStringLiteral("DISM ScanHealth"), QStringLiteral("SFC VerifyOnly"),
                                QStringLiteral("Análise VYN independente"),
                                QStringLiteral("Reparo somente após confirmação")};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(showsText(cards[i], titles[i])) << i;
}

TEST_F(SystemIntegrityPageTest, CancellingTheDialogChangesNothing) {
    build();
    QTest::mouseClick(button("repair-windows"), Qt::LeftButton);
    VynDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    // This dialog kind ignores clicks outside it, so only its buttons can close it.
    EXPECT_EQ(dialog->kind(), VynDialog::Kind::ignoresOutsideClick);
    EXPECT_TRUE(showsText(dialog, QStringLiteral("Reparar componentes do Windows?")));
    QTest::mouseClick(test::buttonWithText<QPushButton>(dialog, QStringLiteral("CANCELAR")), Qt::LeftButton);
    // Lets the cancel click's handling run before the controller is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->controller().isBusy());
    // No administrator test means cancelling started no job at all.
    EXPECT_EQ(work.administratorTests, 0);
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARAR WINDOWS"));
}

TEST_F(SystemIntegrityPageTest, TheConfirmationTextStandsInsideTheDialogAtMost520Wide) {
    // Each width builds a new page and opens the confirmation, from a wide window down to a narrow
    // one.
    for (const int width : {1366, 1024, 480}) {
        build(false, false, width);
        QTest::mouseClick(button("repair-windows"), Qt::LeftButton);
        VynDialog *dialog = openDialog();
        ASSERT_TRUE(dialog) << width;
        settle();
        QWidget *surface = dialog->surface();
        const QList<VynText *> texts = dialog->content()->findChildren<VynText *>();
        ASSERT_EQ(texts.size(), 2) << width; // the title and the body
        for (VynText *text : texts) {
            const QRect box(text->mapTo(surface, QPoint(0, 0)), text->size());
            // The title and body keep a 20 px margin left and right and 18 px at the top of the
            // surface, and never grow past 520 px wide.
            EXPECT_GE(box.left(), 20) << width << ": " << text->text().left(20).toStdString();
            EXPECT_GE(box.top(), 18) << width;
            EXPECT_LE(box.right(), surface->width() - 20) << width;
            EXPECT_LE(box.width(), 520) << width;
        }
        QPushButton *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirm-repair-windows"));
        const QRect action(confirm->mapTo(surface, QPoint(0, 0)), confirm->size());
        EXPECT_LE(action.right(), surface->width() - 20) << width;
        // The confirm button keeps a 20 px right margin and a 14 px bottom margin inside the
        // surface.
        EXPECT_LE(action.bottom(), surface->height() - 14) << width;
        // Closes the dialog before the next width builds its page.
        dialog->reject();
        settle();
    }
}

TEST_F(SystemIntegrityPageTest, AConfirmedRepairWithoutElevationRestartsElevatedAndEnds) {
    build();
    QTest::mouseClick(button("repair-windows"), Qt::LeftButton);
    QTest::mouseClick(openDialog()->findChild<QPushButton *>(QStringLiteral("confirm-repair-windows")), Qt::LeftButton);
    // A confirmed repair first tests for administrator rights.
    EXPECT_EQ(progressText(), QStringLiteral("0% · Verificando permissão administrativa"));
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARANDO…"));
    // The released administrator test returns false, so the controller goes on to relaunch.
    work.release(); // not elevated
    ASSERT_TRUE(test::waitUntil([&] { return work.relaunches.size() == 1; }));
    EXPECT_EQ(progressText(), QStringLiteral("0% · Aguardando autorização do Windows"));
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARANDO…"));
    // The repair's relaunch passes a flag so the new copy opens straight into the repair; a plain
    // relaunch passes none.
    EXPECT_EQ(work.relaunches[0], QStringList{QStringLiteral("--open-system-repair")});
    // The program must not exit while the relaunch is still waiting on the elevation prompt.
    EXPECT_TRUE(work.exitCodes.isEmpty());
    work.release(); // Windows started the copy
    // A relaunch that completes without throwing leads the page to exit with code 0.
    ASSERT_TRUE(test::waitUntil([&] { return !work.exitCodes.isEmpty(); }));
    EXPECT_EQ(work.exitCodes, QList<int>{0});
}

TEST_F(SystemIntegrityPageTest, ARefusedPromptShowsItsTextAndFreesTheButtons) {
    build();
    // Set before the releases because runRelaunch reads refuse only after its own release.
    work.refuse = true;
    page->repair(true);
    work.release();
    ASSERT_TRUE(test::waitUntil([&] { return work.relaunches.size() == 1; }));
    work.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Diagnóstico não concluído")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("The operation was canceled by the user.")));
    // A refused prompt never exits, and both Windows buttons become usable again.
    EXPECT_TRUE(work.exitCodes.isEmpty());
    EXPECT_TRUE(button("repair-windows")->isEnabled());
    EXPECT_TRUE(button("run-system-integrity")->isEnabled());
}

TEST_F(SystemIntegrityPageTest, TheRepairFlagRepairsAfterTheFirstFrameWithoutTheDialog) {
    work.elevated = true;
    build(true);
    // With the flag, the page begins the repair by itself after it is shown, skipping the
    // confirmation dialog.
    ASSERT_TRUE(test::waitUntil([&] { return work.administratorTests == 1; }));
    EXPECT_FALSE(openDialog());
    EXPECT_EQ(progressText(), QStringLiteral("0% · Verificando permissão administrativa"));
    work.release();
    ASSERT_TRUE(test::waitUntil([&] { return work.repairs == 1; }));
    // Progress pushed during the repair itself replaces the administrator step on the line.
    work.progress({30, QStringLiteral("Executando componentStoreRepair"), false});
    EXPECT_EQ(progressText(), QStringLiteral("30% · Executando componentStoreRepair"));
    work.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Reparo do Windows concluído")));
    EXPECT_EQ(page->findChildren<IntegrityResultCard *>().size(), 2);

    // A scan afterwards keeps the repair above it.
    scan();
    // After a scan, the two repair cards stay first and the scan's cards follow from index 2.
    const QList<IntegrityResultCard *> cards = page->findChildren<IntegrityResultCard *>();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0]->property("checkId").toString(), QStringLiteral("componentStoreRepair"));
    EXPECT_EQ(cards[2]->property("checkId").toString(), QStringLiteral("permissions"));
}

TEST_F(SystemIntegrityPageTest, ACopyStartedToRepairNeverStartsAnotherOne) {
    // With the flag the page acts as the relaunched copy. A failed administrator test then ends
    // with a message telling the user to reopen from the repair button, instead of relaunching
    // again.
    build(true); // still not elevated
    ASSERT_TRUE(test::waitUntil([&] { return work.administratorTests == 1; }));
    work.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(work.relaunches.isEmpty());
    EXPECT_TRUE(work.exitCodes.isEmpty());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("O reparo exige permissão de administrador. Reabra o VYN Core "
                                                     "pelo botão de reparo.")));
}

TEST_F(SystemIntegrityPageTest, TheRelaunchButtonWaitsForWindowsAndIsNeverOfferedDuringWork) {
    build();
    scan();
    QPushButton *relaunch = button("relaunch-as-administrator");
    ASSERT_TRUE(relaunch);
    // While a scan runs the relaunch would end the program in the middle of it.
    QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
    // During a scan the relaunch button is disabled.
    EXPECT_FALSE(button("relaunch-as-administrator")->isEnabled());
    work.release();
    ASSERT_TRUE(idle());

    QTest::mouseClick(button("relaunch-as-administrator"), Qt::LeftButton);
    EXPECT_EQ(button("relaunch-as-administrator")->text(), QStringLiteral("AGUARDANDO PERMISSÃO…"));
    EXPECT_FALSE(button("relaunch-as-administrator")->isEnabled());
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARAR WINDOWS"));
    ASSERT_EQ(work.relaunches.size(), 1);
    // A relaunch from this button passes no arguments, unlike the repair's.
    EXPECT_TRUE(work.relaunches[0].isEmpty());
    // Set before release because the relaunch job reads refuse only after resuming.
    work.refuse = true;
    work.release();
    ASSERT_TRUE(idle());
    EXPECT_EQ(button("relaunch-as-administrator")->text(), QStringLiteral("REABRIR COMO ADMINISTRADOR"));
    EXPECT_TRUE(button("relaunch-as-administrator")->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("The operation was canceled by the user.")));

    // A second attempt after a refusal proceeds normally and ends in exit code 0.
    work.refuse = false;
    QTest::mouseClick(button("relaunch-as-administrator"), Qt::LeftButton);
    work.release();
    ASSERT_TRUE(test::waitUntil([&] { return !work.exitCodes.isEmpty(); }));
    EXPECT_EQ(work.exitCodes, QList<int>{0});
}

TEST_F(SystemIntegrityPageTest, TheRepairsElevatedRestartWaitsOnTheRelaunchButtonToo) {
    build();
    scan(); // not elevated: the relaunch button is offered
    page->repair(true);
    work.release(); // still not elevated
    // The repair's own relaunch also puts the relaunch button into its waiting state.
    ASSERT_TRUE(test::waitUntil([&] { return work.relaunches.size() == 1; }));
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARANDO…"));
    EXPECT_EQ(button("relaunch-as-administrator")->text(), QStringLiteral("AGUARDANDO PERMISSÃO…"));
    EXPECT_FALSE(button("relaunch-as-administrator")->isEnabled());
    work.refuse = true;
    work.release();
    ASSERT_TRUE(idle());
    EXPECT_EQ(button("relaunch-as-administrator")->text(), QStringLiteral("REABRIR COMO ADMINISTRADOR"));
    EXPECT_TRUE(button("relaunch-as-administrator")->isEnabled());
    EXPECT_EQ(button("repair-windows")->text(), QStringLiteral("REPARAR WINDOWS"));
}

TEST_F(SystemIntegrityPageTest, TheGeneralViewHoldsAFreshPanelEachTimeAndDisablesTheWindowsButtons) {
    build(false, true);
    EXPECT_TRUE(page->isShowingGeneral());
    // The factory ran exactly once, told to start on its own.
    ASSERT_EQ(panelsBuilt, QList<bool>{true});
    EXPECT_TRUE(page->generalPanel()->isVisibleTo(page.get()));
    EXPECT_FALSE(button("run-system-integrity")->isEnabled());
    EXPECT_FALSE(button("repair-windows")->isEnabled());
    EXPECT_EQ(button("open-general-diagnostic")->text(), QStringLiteral("VOLTAR À ANÁLISE DO WINDOWS"));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("integrity-method-grid")));

    QPointer<QWidget> first = page->generalPanel();
    QTest::mouseClick(button("open-general-diagnostic"), Qt::LeftButton);
    EXPECT_FALSE(page->isShowingGeneral());
    EXPECT_EQ(button("open-general-diagnostic")->text(), QStringLiteral("ANÁLISE GERAL"));
    EXPECT_TRUE(button("run-system-integrity")->isEnabled());
    // Back in the Windows view, the page no longer holds a general panel.
    EXPECT_FALSE(page->generalPanel());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("integrity-method-grid")));
    // Settling lets the page finish removing the panel, after which the QPointer reads null.
    settle();
    EXPECT_FALSE(first) << "the Windows view drops the panel with its steps and report";

    // Back again: a fresh panel, which starts by itself again as the page was opened to run.
    QTest::mouseClick(button("open-general-diagnostic"), Qt::LeftButton);
    // Returning builds a second panel, again told to start on its own.
    EXPECT_EQ(panelsBuilt, (QList<bool>{true, true}));
    ASSERT_TRUE(page->generalPanel());
    EXPECT_TRUE(page->generalPanel()->isVisibleTo(page.get()));
}

TEST_F(SystemIntegrityPageTest, ANewScansProgressKeepsTheReaderWhereTheEarlierResultsAre) {
    work.elevated = true;
    build(false, false, 1280);
    // A shorter window makes the results overflow so there is something to scroll.
    page->resize(1280, 600);
    // A repair followed by a scan leaves four cards, enough to give the scroll bar a range over
    // 200 px.
    ASSERT_NO_FATAL_FAILURE(repairToItsEnd());
    scan();
    QScrollBar *scroll = page->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > 200; }));
    scroll->setValue(scroll->maximum());
    const int reading = scroll->value();

    // Every progress value rebuilds the view; the column keeps its height through each rebuild.
    QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
    for (const int percent : {8, 40}) {
        work.progress({percent, QStringLiteral("Verificando repositório de componentes"), false});
        const QString line = QString::number(percent) + QStringLiteral("% · Verificando repositório de componentes");
        ASSERT_TRUE(test::waitUntil(
            [&] {
                auto *text = page->findChild<QLabel *>(QStringLiteral("system-integrity-progress-text"));
                return text && text->isVisible() && text->text() == line;
            }));
        // Flushes posted events, such as layout and scroll updates, before the scroll position is
        // read.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(scroll->value(), reading) << percent;
    }
    work.release();
    ASSERT_TRUE(idle());
    // The same report again: its cards are all there, reachable at the bottom.
    EXPECT_EQ(page->findChildren<IntegrityResultCard *>().size(), 4);
}

TEST_F(SystemIntegrityPageTest, ResultsArrivingAfterThePageWentAwayAreDropped) {
    build();
    QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
    // Keeps the callback the page handed to the scan, to call it after the page is gone.
    TechnicalProgressCallback progress = work.progress;
    page.reset();
    progress({50, QStringLiteral("x"), false});
    // Resumes the scan coroutine, whose report now has no page to reach.
    work.release();
    QCoreApplication::processEvents();
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

// Pictures of the page for a look by eye: set VYN_TECH_SHOTS to a folder to write them.
TEST_F(SystemIntegrityPageTest, TheHeaderButtonsWrapInRowsAlignedToTheEnd) {
    for (const int width : {1920, 1366, 1024, 760}) {
        build(false, false, width);
        test::settleLayouts();
        // All three header buttons share this parent row.
        QWidget *row = button("run-system-integrity")->parentWidget();
        // Buttons are grouped by their top edge. For example, two buttons at top 0 with right
        // edges 300 and 620 leave rightmostOfRow[0] at 620.
        QMap<int, int> rightmostOfRow; // top of each row: right edge of its last button
        for (const char *key : {"run-system-integrity", "repair-windows", "open-general-diagnostic"}) {
            const QRect box = button(key)->geometry();
            // Every button must lie fully inside the row at every width; the message prints its
            // geometry when it does not.
            ASSERT_TRUE(row->rect().contains(box)) << key << " at " << width << ": " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " in " << row->width() << "x" << row->height();
            rightmostOfRow[box.top()] = std::max(rightmostOfRow.value(box.top()), box.right());
        }
        for (const int right : rightmostOfRow)
            EXPECT_EQ(right, row->rect().right()) << width;
    }
}

TEST_F(SystemIntegrityPageTest, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_TECH_SHOTS");
    // Only runs when the variable names a folder to write the pictures into.
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_TECH_SHOTS not set";
    work.elevated = true;
    // Repair checks with output and a true restart flag, so the pictures show details and the
    // restart title.
    work.repairReport = SystemRepairReport(
        {check(QStringLiteral("componentStoreRepair"), IntegrityCheckStatus::healthy, QStringLiteral("The restore operation completed successfully.")),
         check(QStringLiteral("protectedFilesRepair"), IntegrityCheckStatus::attention, QStringLiteral("Windows Resource Protection found corrupt files."))},
        true);
    work.scanReport = notElevatedReport(true);
    build();
    ASSERT_NO_FATAL_FAILURE(repairToItsEnd());
    scan();
    // As the shell shows it: in the light text of a warm-text scope.
    VynWarmTextScope scope(page.get());
    scope.show();
    // Each size saves the whole scroll content and the visible window.
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
        scope.resize(size);
        test::settleLayouts();
        QWidget *content = page->findChild<QScrollArea *>()->widget();
        // Grabbing the content widget includes the parts scrolled out of view.
        content->grab().save(folder + QStringLiteral("/integrity-%1x%2-full.png").arg(size.width()).arg(size.height()));
        scope.grab().save(folder + QStringLiteral("/integrity-%1x%2.png").arg(size.width()).arg(size.height()));
    }
    // The repair confirmation over the page, at the smallest window.
    // A second scan under way, with its bar over the earlier results.
    QTest::mouseClick(button("run-system-integrity"), Qt::LeftButton);
    work.progress({8, QStringLiteral("Verificando repositório de componentes"), true});
    test::settleLayouts();
    scope.grab().save(folder + QStringLiteral("/integrity-scanning-1024x700.png"));
    work.release();
    ASSERT_TRUE(idle());
    // The dialog stands in the window, here the scope.
    QTest::mouseClick(button("repair-windows"), Qt::LeftButton);
    VynDialog *dialog = nullptr;
    for (VynDialog *shown : scope.findChildren<VynDialog *>())
        dialog = shown->isOpen() ? shown : dialog;
    test::settleLayouts();
    // Saves only when a dialog opened; the assertion comes after the page is detached.
    if (dialog) {
        scope.grab().save(folder + QStringLiteral("/integrity-confirmation-1024x700.png"));
        dialog->reject();
    }
    // Takes the page out of the scope, whose Qt child deletion would otherwise destroy a page the
    // fixture's unique_ptr also owns.
    page->setParent(nullptr);
    // Placed after the detach, because a failing ASSERT returns at once and would otherwise skip
    // it.
    ASSERT_TRUE(dialog);
}

} // namespace
} // namespace vyn

#include "system_integrity_page_test.moc"

