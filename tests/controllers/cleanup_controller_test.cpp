#include "controllers/cleanup_controller.h"

#include "domain/errors.h"
#include "services/cleanup/cleanup_test_tree.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;

CleanupCategoryResult category(const char *id, qint64 bytes, bool preselected) {
    return {QString::fromLatin1(id),
            QStringLiteral("Título"),
            QStringLiteral("Descrição"),
            bytes,
            bytes ? 1 : 0,
            preselected};
}

CleanupReport fourCategories() {
    CleanupReport report;
    report.categories = {category("temporary", 100, true), category("browser", 0, true),
                         category("shader_cache", 500, false), category("crash_reports", 7, true)};
    return report;
}

// Jobs whose answers the test sets; a job can be held on its worker until the test lets it go.
struct ScriptedJobs {
    std::shared_ptr<std::function<CleanupReport()>> scan = std::make_shared<std::function<CleanupReport()>>();
    std::shared_ptr<std::function<CleanupExecutionResult(const QStringList &)>> clean =
        std::make_shared<std::function<CleanupExecutionResult(const QStringList &)>>();
    std::shared_ptr<QStringList> cleanedIds = std::make_shared<QStringList>();

    CleanupController::Jobs jobs() const {
        return {[scan = scan] { return (*scan)(); },
                [clean = clean, seen = cleanedIds](const QStringList &ids) {
                    *seen = ids;
                    return (*clean)(ids);
                }};
    }
};

class CleanupControllerTest : public ::testing::Test {
protected:
    ScriptedJobs scripted;
    CleanupController controller{scripted.jobs()};
    QSignalSpy changes{&controller, &CleanupController::changed};
};

TEST(CleanupControllerInstance, StartsIdleEmptyAndIsOneObject) {
    CleanupController &controller = CleanupController::instance();
    EXPECT_EQ(&controller, &CleanupController::instance());
    EXPECT_EQ(controller.state(), CleanupState::idle);
    EXPECT_FALSE(controller.report());
    EXPECT_FALSE(controller.errorMessage());
    EXPECT_TRUE(controller.selectedIds().isEmpty());
}

TEST_F(CleanupControllerTest, AScanKeepsTheReportAndSelectsPreselectedCategoriesWithBytes) {
    *scripted.scan = [] {
        return fourCategories();
    };
    test::runTask(controller.scan());

    EXPECT_EQ(controller.state(), CleanupState::ready);
    ASSERT_TRUE(controller.report());
    EXPECT_EQ(controller.report()->categories.size(), 4);
    // shader_cache has bytes but is not preselected; browser is preselected with 0 bytes.
    EXPECT_EQ(controller.selectedIds(), (QStringList{"temporary", "crash_reports"}));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(CleanupControllerTest, AFailedScanKeepsTheEarlierReportAndSelection) {
    *scripted.scan = [] {
        return fourCategories();
    };
    test::runTask(controller.scan());
    controller.setCategorySelected("shader_cache", true);

    *scripted.scan = []() -> CleanupReport {
        throw FormatError(QStringLiteral("Leitura impossível"));
    };
    test::runTask(controller.scan());
    EXPECT_EQ(controller.state(), CleanupState::error);
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Leitura impossível"));
    EXPECT_EQ(controller.report()->categories.size(), 4);
    EXPECT_EQ(controller.selectedIds(), (QStringList{"temporary", "crash_reports", "shader_cache"}));

    // A failure without a text leaves none; the next scan clears the text as it starts.
    *scripted.scan = []() -> CleanupReport {
        throw 42;
    };
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    *scripted.scan = [open]() -> CleanupReport {
        open.wait();
        throw 42;
    };
    QCoro::Task<void> running = controller.scan();
    EXPECT_EQ(controller.state(), CleanupState::scanning);
    EXPECT_FALSE(controller.errorMessage());
    gate.set_value();
    test::runTask(std::move(running));
    EXPECT_EQ(controller.state(), CleanupState::error);
    EXPECT_FALSE(controller.errorMessage());
}

TEST_F(CleanupControllerTest, AScanOrRunDuringWorkCompletesAtOnceWithoutChange) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    *scripted.scan = [open] {
        open.wait();
        return fourCategories();
    };
    *scripted.clean = [open](const QStringList &) {
        open.wait();
        return CleanupExecutionResult{10, 1, 0};
    };

    QCoro::Task<void> run = controller.clean({"temporary"});
    EXPECT_EQ(controller.state(), CleanupState::cleaning);
    const int before = changes.count();
    test::runTask(controller.scan(), 2s); // the dashboard's rescan during a run
    test::runTask(controller.clean({"browser"}), 2s);
    EXPECT_EQ(changes.count(), before);
    EXPECT_EQ(controller.state(), CleanupState::cleaning);
    gate.set_value();
    test::runTask(std::move(run));
    EXPECT_EQ(*scripted.cleanedIds, QStringList{"temporary"});
    EXPECT_EQ(controller.state(), CleanupState::completed);
}

TEST_F(CleanupControllerTest, ARunKeepsItsTotalsRescansAndSelectsNothing) {
    EXPECT_FALSE(changes.count());
    test::runTask(controller.clean({}));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(controller.state(), CleanupState::idle);

    *scripted.scan = [] {
        return fourCategories();
    };
    *scripted.clean = [](const QStringList &) {
        return CleanupExecutionResult{4096, 3, 1};
    };
    test::runTask(controller.clean({"temporary", "crash_reports", "temporary"}));
    EXPECT_EQ(*scripted.cleanedIds, (QStringList{"temporary", "crash_reports"}));
    EXPECT_EQ(controller.state(), CleanupState::completed);
    ASSERT_TRUE(controller.lastExecution());
    EXPECT_EQ(controller.lastExecution()->freedBytes, 4096);
    EXPECT_EQ(controller.lastExecution()->deletedFiles, 3);
    EXPECT_EQ(controller.lastExecution()->skippedFiles, 1);
    EXPECT_EQ(controller.report()->categories.size(), 4);
    EXPECT_TRUE(controller.selectedIds().isEmpty());
    EXPECT_EQ(changes.count(), 2);

    // A later scan keeps the run totals.
    test::runTask(controller.scan());
    EXPECT_TRUE(controller.lastExecution());
}

TEST_F(CleanupControllerTest, AFailedRescanKeepsTheNewTotalsBesideTheOldReport) {
    *scripted.scan = [] {
        return fourCategories();
    };
    test::runTask(controller.scan());

    *scripted.clean = [](const QStringList &) {
        return CleanupExecutionResult{1, 1, 0};
    };
    *scripted.scan = []() -> CleanupReport {
        throw FormatError(QStringLiteral("Nova análise falhou"));
    };
    test::runTask(controller.clean(controller.selectedIds()));
    EXPECT_EQ(controller.state(), CleanupState::error);
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("Nova análise falhou"));
    EXPECT_EQ(controller.lastExecution()->deletedFiles, 1);
    EXPECT_EQ(controller.report()->totalBytes(), 607);
    EXPECT_EQ(controller.selectedIds(), (QStringList{"temporary", "crash_reports"}));

    // A failed deletion sets no totals.
    CleanupController fresh(scripted.jobs());
    *scripted.clean = [](const QStringList &) -> CleanupExecutionResult {
        throw FormatError(QStringLiteral("x"));
    };
    test::runTask(fresh.clean({"temporary"}));
    EXPECT_EQ(fresh.state(), CleanupState::error);
    EXPECT_FALSE(fresh.lastExecution());
}

TEST_F(CleanupControllerTest, ToggleAllSelectsExactlyTheCategoriesWithBytesOrClearsThem) {
    controller.toggleAllCategories(); // no report
    EXPECT_TRUE(controller.selectedIds().isEmpty());

    *scripted.scan = [] {
        return fourCategories();
    };
    test::runTask(controller.scan());
    controller.setCategorySelected("browser", true); // a 0-byte id, not checked against the report
    controller.toggleAllCategories();                // shader_cache was missing
    EXPECT_EQ(controller.selectedIds(), (QStringList{"temporary", "shader_cache", "crash_reports"}));
    controller.setCategorySelected("browser", true);
    controller.toggleAllCategories(); // all with bytes selected, plus a 0-byte id
    EXPECT_TRUE(controller.selectedIds().isEmpty());
    controller.setCategorySelected("temporary", true);
    controller.setCategorySelected("temporary", true);
    EXPECT_EQ(controller.selectedIds(), QStringList{"temporary"});
    controller.setCategorySelected("temporary", false);
    EXPECT_TRUE(controller.selectedIds().isEmpty());

    *scripted.scan = [] {
        CleanupReport report;
        report.categories = {category("temporary", 0, true)};
        return report;
    };
    test::runTask(controller.scan());
    controller.toggleAllCategories();
    EXPECT_TRUE(controller.selectedIds().isEmpty());
}

TEST(CleanupControllerOnFiles, ScansAndCleansARealProfileTreeOnWorkers) {
    test::CleanupTestTree tree;
    tree.file(tree.temp + "/old.tmp", 2048, 48h);
    tree.file(tree.temp + "/new.tmp", 10, 1h);
    tree.file(tree.local + "/D3DSCache/old.bin", 4096, 20 * 24h);
    const qint64 old = test::CleanupTestTree::allocated(tree.temp + "/old.tmp");
    const qint64 shader = test::CleanupTestTree::allocated(tree.local + "/D3DSCache/old.bin");
    const SafeCleanupService service = tree.service();
    CleanupController controller({[service] { return service.scan(); },
                                  [service](const QStringList &ids) {
                                      return service.clean(QSet<QString>(ids.cbegin(), ids.cend()));
                                  }});

    test::runTask(controller.scan());
    EXPECT_EQ(controller.report()->totalBytes(), old + shader);
    EXPECT_EQ(controller.selectedIds(), QStringList{"temporary"});

    test::runTask(controller.clean(controller.selectedIds()));
    EXPECT_EQ(controller.state(), CleanupState::completed);
    EXPECT_EQ(controller.lastExecution()->freedBytes, old);
    EXPECT_EQ(controller.report()->totalBytes(), shader);
    EXPECT_FALSE(QFileInfo::exists(tree.temp + "/old.tmp"));
    EXPECT_TRUE(QFileInfo::exists(tree.temp + "/new.tmp"));
    EXPECT_TRUE(QFileInfo::exists(tree.local + "/D3DSCache/old.bin"));
}

} // namespace
} // namespace vyn
