#include "features/cleanup/cleanup_page.h"

#include "controllers/cleanup_controller.h"
#include "features/feature_test_helpers.h"
#include "services/cleanup/cleanup_test_tree.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_status_badge.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

CleanupCategoryResult category(const char *id, const char *title, qint64 bytes, bool preselected) {
    return {QString::fromLatin1(id),
            QString::fromUtf8(title),
            QStringLiteral("Descrição"),
            bytes,
            bytes ? 3 : 0,
            preselected};
}

CleanupReport sampleReport() {
    CleanupReport report;
    report.categories = {category("temporary", "Arquivos temporários", 1536, true),
                         category("browser", "Cache de navegadores", 0, true),
                         category("shader_cache", "Cache gráfico antigo", 1048576, false),
                         category("crash_reports", "Relatórios de falha", 1073741824, true)};
    return report;
}

class CleanupPageTest : public ::testing::Test {
protected:
    void SetUp() override { VynTheme::dark().apply(*qApp); }

    void build() {
        controller =
            std::make_unique<CleanupController>(CleanupController::Jobs{[this] { return scanJob(); },
                                                                        [this](const QStringList &ids) {
                                                                            cleanCalls += 1;
                                                                            cleanedIds = ids;
                                                                            return cleanJob(ids);
                                                                        }});
        page = std::make_unique<CleanupPage>(*controller);
        page->resize(1280, 900);
        page->show();
    }

    QPushButton *scanButton() {
        test::settle();
        return page->findChild<QPushButton *>(QStringLiteral("scan-cleanup-button"));
    }
    QPushButton *button(const QString &text) { return buttonWithText<QPushButton>(page.get(), text); }
    VynDialog *openDialog() {
        for (VynDialog *dialog : page->findChildren<VynDialog *>())
            if (dialog->isOpen())
                return dialog;
        return nullptr;
    }
    QCheckBox *checkBoxOf(const QString &id) {
        test::settle();
        for (QWidget *row : page->findChildren<QWidget *>())
            if (row->property("categoryId").toString() == id)
                return row->findChild<QCheckBox *>();
        return nullptr;
    }
    QWidget *rowOf(const QString &id) {
        test::settle();
        for (QWidget *row : page->findChildren<QWidget *>())
            if (row->property("categoryId").toString() == id)
                return row;
        return nullptr;
    }

    std::function<CleanupReport()> scanJob = [] {
        return sampleReport();
    };
    std::function<CleanupExecutionResult(const QStringList &)> cleanJob = [](const QStringList &) {
        return CleanupExecutionResult{13002342, 310, 4};
    };
    std::atomic<int> cleanCalls{0};
    QStringList cleanedIds;
    std::unique_ptr<CleanupController> controller;
    std::unique_ptr<CleanupPage> page;
};

TEST_F(CleanupPageTest, BeforeAnyScanItInvitesToAnalyse) {
    build();
    ASSERT_TRUE(scanButton());
    EXPECT_EQ(scanButton()->text(), QStringLiteral("ANALISAR ESPAÇO"));
    EXPECT_TRUE(scanButton()->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Encontre arquivos que podem sair.")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Clique em “Analisar espaço” para começar.")));
    EXPECT_FALSE(button(QStringLiteral("SELECIONAR TUDO")));
    ASSERT_TRUE(button(QStringLiteral("LIMPAR SELECIONADOS")));
    EXPECT_FALSE(button(QStringLiteral("LIMPAR SELECIONADOS"))->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("0 de 0")));
    EXPECT_TRUE(
        showsText(page.get(), QStringLiteral("Downloads, documentos e fotos não fazem parte da limpeza.")));
    EXPECT_FALSE(page->findChild<QProgressBar *>());
}

TEST_F(CleanupPageTest, AScanShowsItsTotalRowsAndThePreselection) {
    build();
    QTest::mouseClick(scanButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return controller->state() == CleanupState::ready; }));

    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1.00 GB encontrados.")));
    EXPECT_EQ(scanButton()->text(), QStringLiteral("ANALISAR NOVAMENTE"));
    EXPECT_TRUE(checkBoxOf("temporary")->isChecked());
    EXPECT_TRUE(checkBoxOf("crash_reports")->isChecked());
    EXPECT_FALSE(checkBoxOf("shader_cache")->isChecked());
    // A 0-byte category is shown muted and cannot be used.
    EXPECT_FALSE(checkBoxOf("browser")->isEnabled());
    EXPECT_FALSE(rowOf("browser")->isEnabled());
    EXPECT_TRUE(showsText(rowOf("browser"), QStringLiteral("0 B")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Descrição · 3 arquivo(s)")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("2 de 4")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1.00 GB"))); // selected: 1.5 KB + 1 GB
    EXPECT_TRUE(button(QStringLiteral("SELECIONAR TUDO")));
    EXPECT_TRUE(button(QStringLiteral("LIMPAR SELECIONADOS"))->isEnabled());

    // Ticking the shader cache selects every category with bytes: the action turns to clearing them.
    checkBoxOf("shader_cache")->click();
    EXPECT_EQ(controller->selectedIds(), (QStringList{"temporary", "crash_reports", "shader_cache"}));
    ASSERT_TRUE(button(QStringLiteral("DESMARCAR TUDO")));
    button(QStringLiteral("DESMARCAR TUDO"))->click();
    EXPECT_TRUE(controller->selectedIds().isEmpty());
    EXPECT_FALSE(button(QStringLiteral("LIMPAR SELECIONADOS"))->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("0 de 4")));

    // Tapping a row flips it; a disabled row does nothing.
    QTest::mouseClick(rowOf("temporary"), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(controller->selectedIds(), QStringList{"temporary"});
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1 de 4")));
    QTest::mouseClick(rowOf("browser"), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(controller->selectedIds(), QStringList{"temporary"});
}

TEST_F(CleanupPageTest, WhileScanningEverythingWaits) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    scanJob = [open] {
        open.wait();
        return sampleReport();
    };
    build();
    scanButton()->click();
    EXPECT_EQ(scanButton()->text(), QStringLiteral("ANALISANDO..."));
    EXPECT_FALSE(scanButton()->isEnabled());
    EXPECT_TRUE(page->findChild<QProgressBar *>());
    ASSERT_TRUE(button(QStringLiteral("PROCESSANDO...")));
    EXPECT_FALSE(button(QStringLiteral("PROCESSANDO..."))->isEnabled());
    gate.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return controller->state() == CleanupState::ready; }));
    test::settle();
    EXPECT_FALSE(page->findChild<QProgressBar *>());
}

TEST_F(CleanupPageTest, AReportWithoutCategoriesShowsZeroAndTheEmptyState) {
    scanJob = [] {
        return CleanupReport{};
    };
    build();
    test::runTask(controller->scan());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("0 B encontrados.")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Clique em “Analisar espaço” para começar.")));
    EXPECT_FALSE(button(QStringLiteral("SELECIONAR TUDO")));
}

TEST_F(CleanupPageTest, TheDialogAsksFirstAndCancellingStartsNothing) {
    build();
    test::runTask(controller->scan());
    button(QStringLiteral("LIMPAR SELECIONADOS"))->click();
    VynDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(showsText(dialog, QStringLiteral("Confirmar limpeza")));
    EXPECT_TRUE(showsText(
        dialog, QStringLiteral("O VYN Core tentará remover 1.00 GB de arquivos antigos nas categorias "
                               "selecionadas. Arquivos em uso serão ignorados. Esta ação não pode "
                               "ser desfeita.")));
    buttonWithText<QPushButton>(dialog, QStringLiteral("CANCELAR"))->click();
    EXPECT_FALSE(openDialog());

    // Escape and a press outside the dialog count as no as well.
    button(QStringLiteral("LIMPAR SELECIONADOS"))->click();
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    EXPECT_FALSE(openDialog());
    button(QStringLiteral("LIMPAR SELECIONADOS"))->click();
    QTest::mouseClick(openDialog(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(openDialog());

    test::drainEvents();
    EXPECT_EQ(cleanCalls, 0);
    EXPECT_EQ(controller->state(), CleanupState::ready);
}

TEST_F(CleanupPageTest, ConfirmingCleansTheSelectionAndShowsTheTotals) {
    build();
    test::runTask(controller->scan());
    button(QStringLiteral("LIMPAR SELECIONADOS"))->click();
    buttonWithText<QPushButton>(openDialog(), QStringLiteral("CONFIRMAR LIMPEZA"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return controller->state() == CleanupState::completed; }));

    EXPECT_EQ(cleanedIds, (QStringList{"temporary", "crash_reports"}));
    EXPECT_TRUE(showsText(page.get(),
                          QStringLiteral("12.4 MB liberados · 310 arquivo(s) removido(s) · 4 ignorado(s)")));
    EXPECT_FALSE(checkBoxOf("temporary")->isChecked());
    EXPECT_FALSE(button(QStringLiteral("LIMPAR SELECIONADOS"))->isEnabled());
    EXPECT_TRUE(scanButton()->isEnabled());
}

// A run that could not open or list a category folder says so under a warning, not under the success mark.
TEST_F(CleanupPageTest, ARunThatCouldNotReadAFolderShowsAWarningNamingIt) {
    build();
    test::runTask(controller->scan());
    const QString folder = QStringLiteral("C:\\Users\\bob\\AppData\\Local\\Temp");
    cleanJob = [folder](const QStringList &) {
        CleanupExecutionResult result{0, 0, 0};
        result.unreadableFolders = {folder};
        return result;
    };
    test::runTask(controller->clean(controller->selectedIds()));
    EXPECT_EQ(controller->unreadableFolderCount(), 1);
    const QString warning =
        QStringLiteral("Limpeza incompleta: não foi possível abrir ou listar 1 pasta(s): ") + folder;
    EXPECT_TRUE(showsText(page.get(), warning));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("0 B liberados · 0 arquivo(s) removido(s) · 0 ignorado(s)")));
    test::settle();
    auto *panel = page->findChild<QWidget *>(QStringLiteral("cleanup-execution-panel"));
    ASSERT_TRUE(panel);
    if (qEnvironmentVariableIsSet("VYN_GRAB"))
        page->grab().save(QStringLiteral("/tmp/cleanup_page_warning.png"));

    // The next run that reads every folder shows the plain success again.
    cleanJob = [](const QStringList &) { return CleanupExecutionResult{2048, 1, 0}; };
    controller->setCategorySelected(QStringLiteral("temporary"), true);
    test::runTask(controller->clean(controller->selectedIds()));
    EXPECT_EQ(controller->unreadableFolderCount(), 0);
    EXPECT_FALSE(showsText(page.get(), warning));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("2.0 KB liberados · 1 arquivo(s) removido(s) · 0 ignorado(s)")));
}

TEST_F(CleanupPageTest, AFailedRescanShowsTheErrorBesideTheRunTotals) {
    build();
    test::runTask(controller->scan());
    scanJob = []() -> CleanupReport {
        throw std::runtime_error("Pasta ilegível");
    };
    test::runTask(controller->clean(controller->selectedIds()));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Pasta ilegível")));
    EXPECT_TRUE(showsText(page.get(),
                          QStringLiteral("12.4 MB liberados · 310 arquivo(s) removido(s) · 4 ignorado(s)")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1.00 GB encontrados.")));
    EXPECT_TRUE(button(QStringLiteral("LIMPAR SELECIONADOS"))->isEnabled());

    scanJob = []() -> CleanupReport {
        throw 7;
    };
    test::runTask(controller->scan());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Falha desconhecida")));
}

TEST(CleanupPageOnFiles, CancelDeletesNothingAndConfirmDeletesOnlyOldFiles) {
    VynTheme::dark().apply(*qApp);
    test::CleanupTestTree tree;
    tree.file(tree.temp + "/old.tmp", 3000, 48h);
    tree.file(tree.temp + "/new.tmp", 10, 1h);
    tree.file(tree.victim + "/secret.txt", 5, 90 * 24h);
    test::CleanupTestTree::link(tree.victim, tree.temp + "/victim");
    const SafeCleanupService service = tree.service();
    CleanupController controller({[service] { return service.scan(); },
                                  [service](const QStringList &ids) {
                                      return service.clean(QSet<QString>(ids.cbegin(), ids.cend()));
                                  }});
    CleanupPage page(controller);
    page.resize(900, 800);
    page.show();
    const QString oldSize = formatBytes(test::CleanupTestTree::allocated(tree.temp + "/old.tmp"));
    test::runTask(controller.scan());
    EXPECT_TRUE(showsText(&page, oldSize + QStringLiteral(" encontrados.")));

    buttonWithText<QPushButton>(&page, QStringLiteral("LIMPAR SELECIONADOS"))->click();
    VynDialog *dialog = page.findChild<VynDialog *>();
    ASSERT_TRUE(dialog);
    buttonWithText<QPushButton>(dialog, QStringLiteral("CANCELAR"))->click();
    test::drainEvents();
    EXPECT_TRUE(QFileInfo::exists(tree.temp + "/old.tmp"));

    buttonWithText<QPushButton>(&page, QStringLiteral("LIMPAR SELECIONADOS"))->click();
    test::settle();
    for (VynDialog *open : page.findChildren<VynDialog *>())
        if (open->isOpen())
            buttonWithText<QPushButton>(open, QStringLiteral("CONFIRMAR LIMPEZA"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return controller.state() == CleanupState::completed; }));
    EXPECT_FALSE(QFileInfo::exists(tree.temp + "/old.tmp"));
    EXPECT_TRUE(QFileInfo::exists(tree.temp + "/new.tmp"));
    EXPECT_TRUE(QFileInfo::exists(tree.victim + "/secret.txt"));
    EXPECT_TRUE(
        showsText(&page, oldSize + QStringLiteral(" liberados · 1 arquivo(s) removido(s) · 0 ignorado(s)")));
    if (qEnvironmentVariableIsSet("VYN_GRAB")) {
        ASSERT_TRUE(test::waitUntilStill(&page));
        page.grab().save(QStringLiteral("/tmp/cleanup_page.png"));
        page.resize(1280, 900);
        controller.setCategorySelected(QStringLiteral("temporary"), true);
        ASSERT_TRUE(test::waitUntilStill(&page));
        page.grab().save(QStringLiteral("/tmp/cleanup_page_wide.png"));
    }
}

} // namespace
} // namespace vyn
