#include "services/cleanup/cleanup_test_tree.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::CleanupTestTree;

const QSet<QString> allCategories{QStringLiteral("temporary"), QStringLiteral("browser"),
                                  QStringLiteral("shader_cache"), QStringLiteral("crash_reports"),
                                  QStringLiteral("roblox_cache")};

const CleanupCategoryResult *category(const CleanupReport &report, const QString &id) {
    for (const CleanupCategoryResult &result : report.categories)
        if (result.id == id)
            return &result;
    return nullptr;
}

QStringList ids(const CleanupReport &report) {
    QStringList list;
    for (const CleanupCategoryResult &result : report.categories)
        list.append(result.id);
    return list;
}

// The profile tree of every link trick: eligible and kept files in each category, a link to a file and a link
// to a folder of the victim, a category folder that is itself a link to the victim, and a sibling of Temp.
class CleanupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const QString &t = tree.temp;
        const QString &l = tree.local;
        // temporary, 24 hours
        tree.file(t + "/old.txt", 100, 25h);
        tree.file(t + "/just-older.txt", 30, 24h + 1ns);
        tree.file(t + "/at-cutoff.txt", 20, 24h);
        tree.file(t + "/new.txt", 10, 1h);
        tree.file(t + "/future.txt", 40, -1h);
        tree.file(t + "/empty-old.txt", 0, 48h);
        tree.file(t + "/deep/x/old-deep.txt", 7, 30h);
        tree.file(t + "/keep/new-kept.txt", 9, 1h);
        QDir().mkpath(t + "/nested/a/b");
        tree.file(l + "/Temp2/old-sibling.txt", 13, 48h);
        // browser, 2 hours
        tree.file(l + "/Google/Chrome/User Data/Default/Cache/old-cache", 500, 3h);
        tree.file(l + "/Google/Chrome/User Data/Default/Cache/fresh", 5, 1h);
        tree.file(l + "/Microsoft/Edge/User Data/Profile 3/Cache/data_1", 64, 3h);
        tree.file(l + "/Google/Chrome/User Data/Default/Cookies", 70, 100h);
        // shader cache, 14 days
        tree.file(l + "/D3DSCache/shader.bin", 300, 15 * 24h);
        tree.file(l + "/D3DSCache/recent.bin", 300, 13 * 24h);
        // crash reports, 3 days
        tree.file(l + "/CrashDumps/app.dmp", 1000, 4 * 24h);
        tree.file(l + "/Microsoft/Windows/WER/ReportQueue/r1/Report.wer", 200, 4 * 24h);
        // the victim outside the profile, reached by links
        tree.file(tree.victim + "/secret.txt", 11, 48 * 24h);
        tree.file(tree.victim + "/inner/old.txt", 12, 48 * 24h);
        CleanupTestTree::link(tree.victim + "/secret.txt", t + "/victim-file-link");
        CleanupTestTree::link(tree.victim, t + "/victim-dir-link");
        tree.touch(t + "/victim-file-link", 48h, true);
        tree.touch(t + "/victim-dir-link", 48h, true);
        QDir().mkpath(l + "/Roblox");
        CleanupTestTree::link(tree.victim, l + "/Roblox/logs");
    }

    void expectVictimIntact() const {
        EXPECT_TRUE(QFileInfo(tree.victim + "/secret.txt").isFile());
        EXPECT_EQ(QFileInfo(tree.victim + "/secret.txt").size(), 11);
        EXPECT_TRUE(QFileInfo(tree.victim + "/inner/old.txt").isFile());
    }

    CleanupTestTree tree;
};

TEST_F(CleanupFixture, ScanCountsOnlyOldRegularFilesAndSkipsALinkedCategoryFolder) {
    const CleanupReport report = tree.service().scan();

    // The Roblox logs folder is a link: the category stays, with nothing found in it.
    EXPECT_EQ(ids(report),
              (QStringList{"temporary", "browser", "shader_cache", "crash_reports", "roblox_cache"}));
    EXPECT_EQ(category(report, "roblox_cache")->bytes, 0);
    EXPECT_EQ(category(report, "roblox_cache")->fileCount, 0);
    const CleanupCategoryResult *temporary = category(report, "temporary");
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->fileCount, 4); // old, just-older, empty-old, old-deep
    EXPECT_EQ(temporary->bytes, 137);
    EXPECT_EQ(temporary->title, QStringLiteral("Arquivos temporários"));
    EXPECT_EQ(temporary->description,
              QStringLiteral("Arquivos do usuário sem alteração há pelo menos 24 horas"));
    EXPECT_TRUE(temporary->preselected);
    EXPECT_EQ(category(report, "browser")->bytes, 564);
    EXPECT_EQ(category(report, "browser")->fileCount, 2);
    EXPECT_EQ(category(report, "shader_cache")->bytes, 300);
    EXPECT_FALSE(category(report, "shader_cache")->preselected);
    EXPECT_EQ(category(report, "crash_reports")->bytes, 1200);
    EXPECT_EQ(report.totalBytes(), 137 + 564 + 300 + 1200);
    EXPECT_TRUE(tree.exists(tree.temp + "/old.txt")); // a scan deletes nothing
}

TEST_F(CleanupFixture, CleanRemovesExactlyTheEligibleFilesAndLeavesTheVictimIntact) {
    const CleanupExecutionResult result = tree.service().clean(allCategories);

    EXPECT_EQ(result.deletedFiles, 9);
    EXPECT_EQ(result.freedBytes, 137 + 564 + 300 + 1200);
    EXPECT_EQ(result.skippedFiles, 0);

    const QString &t = tree.temp;
    const QString &l = tree.local;
    for (const QString &gone :
         QStringList{t + "/old.txt", t + "/just-older.txt", t + "/empty-old.txt", t + "/deep",
                     l + "/Google/Chrome/User Data/Default/Cache/old-cache",
                     l + "/Microsoft/Edge/User Data/Profile 3/Cache/data_1", l + "/D3DSCache/shader.bin",
                     l + "/CrashDumps/app.dmp", l + "/Microsoft/Windows/WER/ReportQueue/r1", t + "/nested"})
        EXPECT_FALSE(tree.exists(gone)) << gone.toStdString();
    for (const QString &kept : QStringList{
             t + "/at-cutoff.txt", t + "/new.txt", t + "/future.txt", t + "/keep/new-kept.txt",
             t + "/victim-file-link", t + "/victim-dir-link", l + "/Temp2/old-sibling.txt",
             l + "/Google/Chrome/User Data/Default/Cache/fresh",
             l + "/Google/Chrome/User Data/Default/Cookies", l + "/D3DSCache/recent.bin", l + "/Roblox/logs"})
        EXPECT_TRUE(tree.exists(kept)) << kept.toStdString();
    // The category folders stay, even when left empty.
    EXPECT_TRUE(QFileInfo(t).isDir());
    EXPECT_TRUE(QFileInfo(l + "/CrashDumps").isDir());
    EXPECT_TRUE(QFileInfo(l + "/Microsoft/Windows/WER/ReportQueue").isDir());
    expectVictimIntact();

    // What is left is not eligible: a second run finds nothing.
    const CleanupExecutionResult again = tree.service().clean(allCategories);
    EXPECT_EQ(again.deletedFiles, 0);
    EXPECT_EQ(again.skippedFiles, 0);
}

TEST_F(CleanupFixture, CleanTouchesOnlyTheChosenCategories) {
    EXPECT_EQ(tree.service().clean({}).deletedFiles, 0);
    const CleanupExecutionResult unknown = tree.service().clean({QStringLiteral("downloads")});
    EXPECT_EQ(unknown.deletedFiles + unknown.freedBytes + unknown.skippedFiles, 0);
    EXPECT_TRUE(tree.exists(tree.temp + "/nested/a/b"));

    const CleanupExecutionResult crash = tree.service().clean({QStringLiteral("crash_reports")});
    EXPECT_EQ(crash.deletedFiles, 2);
    EXPECT_EQ(crash.freedBytes, 1200);
    EXPECT_TRUE(tree.exists(tree.temp + "/old.txt"));
    EXPECT_TRUE(tree.exists(tree.local + "/D3DSCache/shader.bin"));

    // The Roblox logs folder is a link to the victim: nothing at all happens there.
    const CleanupExecutionResult roblox = tree.service().clean({QStringLiteral("roblox_cache")});
    EXPECT_EQ(roblox.deletedFiles + roblox.skippedFiles, 0);
    expectVictimIntact();
}

TEST_F(CleanupFixture, OnlyTheFoldersBehindALinkedParentAreSkippedNotTheirCategories) {
    // Microsoft under AppData\Local turned into a link whose target holds an old crash report: the Edge and
    // WER folders lie below it, Chrome's cache and CrashDumps do not.
    tree.file(tree.victim + "/Windows/WER/ReportArchive/a/Report.wer", 50, 10 * 24h);
    tree.file(tree.victim + "/Edge/User Data/Default/Cache/edge-old", 40, 10 * 24h);
    QDir(tree.local + "/Microsoft").removeRecursively();
    CleanupTestTree::link(tree.victim, tree.local + "/Microsoft");

    const CleanupReport report = tree.service().scan();
    ASSERT_TRUE(category(report, "crash_reports"));
    EXPECT_EQ(category(report, "crash_reports")->bytes, 1000);
    ASSERT_TRUE(category(report, "browser"));
    EXPECT_EQ(category(report, "browser")->bytes, 500);
    EXPECT_EQ(category(report, "browser")->fileCount, 1);

    const CleanupExecutionResult result = tree.service().clean(allCategories);
    EXPECT_EQ(result.deletedFiles, 7); // temporary, shader cache, Chrome's cache and CrashDumps
    EXPECT_EQ(result.skippedFiles, 0);
    EXPECT_FALSE(tree.exists(tree.local + "/CrashDumps/app.dmp"));
    EXPECT_FALSE(tree.exists(tree.local + "/Google/Chrome/User Data/Default/Cache/old-cache"));
    EXPECT_TRUE(tree.exists(tree.victim + "/Windows/WER/ReportArchive/a/Report.wer"));
    EXPECT_TRUE(tree.exists(tree.victim + "/Windows/WER/ReportArchive/a"));
    EXPECT_TRUE(tree.exists(tree.victim + "/Edge/User Data/Default/Cache/edge-old"));
    EXPECT_TRUE(QFileInfo(tree.local + "/Microsoft").isSymLink());
    expectVictimIntact();
}

TEST_F(CleanupFixture, ALinkedCategoryFolderDropsOnlyThatFolder) {
    // One Chrome profile's cache and the WER archive moved elsewhere by links.
    tree.file(tree.victim + "/cache/old-moved", 30, 10 * 24h);
    tree.file(tree.victim + "/archive/a/Report.wer", 50, 10 * 24h);
    CleanupTestTree::link(tree.victim + "/cache", tree.local + "/Google/Chrome/User Data/Profile 2/Cache");
    CleanupTestTree::link(tree.victim + "/archive", tree.local + "/Microsoft/Windows/WER/ReportArchive");

    const CleanupReport report = tree.service().scan();
    ASSERT_TRUE(category(report, "browser"));
    ASSERT_TRUE(category(report, "crash_reports"));
    EXPECT_EQ(category(report, "browser")->bytes, 564);
    EXPECT_EQ(category(report, "crash_reports")->bytes, 1200);

    const CleanupExecutionResult result = tree.service().clean({"browser", "crash_reports"});
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_EQ(result.freedBytes, 564 + 1200);
    EXPECT_TRUE(tree.exists(tree.victim + "/cache/old-moved"));
    EXPECT_TRUE(tree.exists(tree.victim + "/archive/a/Report.wer"));
    EXPECT_FALSE(tree.exists(tree.local + "/Microsoft/Edge/User Data/Profile 3/Cache/data_1"));
    EXPECT_FALSE(tree.exists(tree.local + "/Microsoft/Windows/WER/ReportQueue/r1"));
}

TEST_F(CleanupFixture, FoldersOnAnotherDeviceAreTreatedLikeLinks) {
    tree.file(tree.temp + "/mounted/old-on-other.txt", 80, 48h);
    tree.fileSystem->afterStatus = [](const QByteArray &name, platform::CleanupEntryStatus &status,
                                      int result) {
        if (result == 0 && (name == "mounted" || name == "CrashDumps"))
            status.device += 1;
        return result;
    };

    const CleanupReport report = tree.service().scan();
    EXPECT_EQ(category(report, "temporary")->bytes, 137);
    ASSERT_TRUE(category(report, "crash_reports"));
    EXPECT_EQ(category(report, "crash_reports")->bytes, 200); // the WER queue only

    tree.service().clean(allCategories);
    EXPECT_TRUE(tree.exists(tree.temp + "/mounted/old-on-other.txt"));
    EXPECT_TRUE(tree.exists(tree.local + "/CrashDumps/app.dmp"));
    EXPECT_FALSE(tree.exists(tree.local + "/Microsoft/Windows/WER/ReportQueue/r1/Report.wer"));
}

TEST_F(CleanupFixture, FilesInUseOrDeniedAreSkippedAndTheRestIsCleaned) {
    tree.file(tree.temp + "/locked.tmp", 1000, 48h);
    tree.file(tree.temp + "/denied.tmp", 1000, 48h);
    tree.fileSystem->beforeRemoveFile = [](const QByteArray &name) {
        return name == "locked.tmp" ? EBUSY : 0;
    };
    tree.fileSystem->afterStatus = [](const QByteArray &name, platform::CleanupEntryStatus &, int result) {
        return name == "denied.tmp" ? EACCES : result;
    };

    EXPECT_EQ(category(tree.service().scan(), "temporary")->bytes, 1137);

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_EQ(result.freedBytes, 137);
    EXPECT_EQ(result.skippedFiles, 1);
    EXPECT_TRUE(tree.exists(tree.temp + "/locked.tmp"));
    EXPECT_TRUE(tree.exists(tree.temp + "/denied.tmp"));
    EXPECT_FALSE(tree.exists(tree.temp + "/old.txt"));
}

TEST_F(CleanupFixture, ALinkSwappedInAfterTheWalkIsNotFollowedAtTheDelete) {
    tree.file(tree.temp + "/swap.tmp", 25, 48h);
    const QString swap = tree.temp + "/swap.tmp";
    const QString victimFile = tree.victim + "/secret.txt";
    // As soon as the walk has read the file's status, the file is replaced by a link to the victim.
    tree.fileSystem->afterStatus = [&, swapped = false](const QByteArray &name,
                                                        platform::CleanupEntryStatus &, int result) mutable {
        if (name == "swap.tmp" && !swapped) {
            swapped = true;
            QFile::remove(swap);
            CleanupTestTree::link(victimFile, swap);
        }
        return result;
    };

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.skippedFiles, 1);
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_TRUE(QFileInfo(swap).isSymLink());
    expectVictimIntact();
}

TEST_F(CleanupFixture, AParentSwappedForALinkCannotRedirectADelete) {
    tree.file(tree.temp + "/sub/moved.tmp", 5, 48h);
    tree.file(tree.victim + "/moved.tmp", 6, 48h);
    const QString sub = tree.temp + "/sub";
    const QString victim = tree.victim;
    tree.fileSystem->beforeRemoveFile = [&](const QByteArray &name) {
        if (name == "moved.tmp" && !QFileInfo(sub).isSymLink()) {
            QDir().rename(sub, sub + "-away");
            CleanupTestTree::link(victim, sub);
        }
        return 0;
    };

    tree.service().clean({QStringLiteral("temporary")});
    EXPECT_TRUE(tree.exists(tree.victim + "/moved.tmp"));
    EXPECT_FALSE(tree.exists(sub + "-away/moved.tmp"));
    expectVictimIntact();
}

// Another program replaces an old temporary file by a fresh one, written beside it and renamed over it, after
// the walk has read the old one: before the look taken right before the delete, or between that look and
// the delete itself. The fresh file stays and counts as skipped; the old files not swapped are deleted.
TEST(SafeCleanupSwap, AFileReplacedByAFreshOneAfterTheWalkStaysAndCountsAsSkipped) {
    enum class Moment { beforeTheLastLook, atTheDelete };
    for (const Moment moment : {Moment::beforeTheLastLook, Moment::atTheDelete}) {
        CleanupTestTree tree;
        const QString &t = tree.temp;
        tree.file(t + "/old.tmp", 10, 48h);
        tree.file(t + "/sub/old.tmp", 20, 48h);
        tree.file(t + "/swap.tmp", 100, 48h);
        bool swapped = false;
        int deletesTried = 0;
        const auto replace = [&] {
            if (swapped)
                return;
            swapped = true;
            tree.file(t + "/swap.new", 5, 5min);
            ASSERT_EQ(::rename(QFile::encodeName(t + "/swap.new").constData(),
                               QFile::encodeName(t + "/swap.tmp").constData()),
                      0);
        };
        if (moment == Moment::beforeTheLastLook)
            tree.fileSystem->afterStatus = [&](const QByteArray &name, platform::CleanupEntryStatus &,
                                               int result) {
                if (name == "swap.tmp")
                    replace(); // the walk has its status already
                return result;
            };
        tree.fileSystem->beforeRemoveFile = [&](const QByteArray &name) {
            if (name == "swap.tmp") {
                deletesTried += 1;
                if (moment == Moment::atTheDelete)
                    replace();
            }
            return 0;
        };

        const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
        EXPECT_TRUE(swapped);
        // Before the last look the fresh file is seen there and not even tried; at the delete it refuses.
        EXPECT_EQ(deletesTried, moment == Moment::beforeTheLastLook ? 0 : 1);
        EXPECT_EQ(result.deletedFiles, 2);
        EXPECT_EQ(result.freedBytes, 30);
        EXPECT_EQ(result.skippedFiles, 1);
        EXPECT_EQ(QFileInfo(t + "/swap.tmp").size(), 5);
        EXPECT_FALSE(tree.exists(t + "/old.tmp"));
        EXPECT_FALSE(tree.exists(t + "/sub/old.tmp"));
    }
}

// A sub-folder that cannot be listed (its listing fails) or opened (access denied): it is passed over and
// counted as skipped, and the rest of the category folder is still walked and emptied.
TEST(SafeCleanupUnreadable, AnUnreadableSubFolderIsPassedOverCountedAndTheWalkGoesOn) {
    enum class Fault { listing, opening };
    for (const Fault fault : {Fault::listing, Fault::opening}) {
        CleanupTestTree tree;
        const QString &t = tree.temp;
        for (const char *name : {"a-old.txt", "m-old.txt", "z-old.txt"})
            tree.file(t + "/" + QString::fromLatin1(name), 10, 48h);
        tree.file(t + "/broken/old.txt", 3, 48h);
        tree.file(t + "/broken/poison", 1, 1h);
        tree.file(t + "/deeper/broken/old.txt", 4, 48h);
        tree.file(t + "/deeper/broken/poison", 1, 1h);
        tree.file(t + "/deeper/old.txt", 5, 48h);
        QDir().mkpath(t + "/empty/inner");
        if (fault == Fault::listing)
            tree.fileSystem->beforeList = [](const QByteArray &name) { return name == "poison" ? EIO : 0; };
        else
            tree.fileSystem->beforeOpenChild = [](const QByteArray &name) {
                return name == "broken" ? EACCES : 0;
            };

        const CleanupReport report = tree.service().scan();
        const CleanupCategoryResult *temporary = category(report, "temporary");
        EXPECT_EQ(temporary->fileCount, 4);
        EXPECT_EQ(temporary->bytes, 35);
        const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
        EXPECT_EQ(result.deletedFiles, 4);
        EXPECT_EQ(result.freedBytes, 35);
        EXPECT_EQ(result.skippedFiles, 2); // the two unreadable folders
        EXPECT_TRUE(tree.exists(t + "/broken/old.txt"));
        EXPECT_TRUE(tree.exists(t + "/deeper/broken/old.txt"));
        EXPECT_FALSE(tree.exists(t + "/z-old.txt"));
        EXPECT_FALSE(tree.exists(t + "/deeper/old.txt"));
        EXPECT_FALSE(tree.exists(t + "/empty"));
        EXPECT_TRUE(tree.exists(t + "/deeper"));
    }
}

// An entry the system reports as disputed (its listing and its own handle disagree on a link or a folder,
// either way) is neither entered nor deleted, and each counts as skipped; the rest of the walk goes on. A
// disputed folder on the way to a category folder leaves that folder unopened.
TEST(SafeCleanupDisputed, ADisputedEntryIsNeitherEnteredNorDeletedAndCountsAsSkipped) {
    CleanupTestTree tree;
    const QString &t = tree.temp;
    tree.file(t + "/plain-old.txt", 10, 48h);
    tree.file(t + "/disputed-file.txt", 20, 48h);             // a file the listing calls a folder or a link
    tree.file(t + "/disputed-folder/inner-old.txt", 30, 48h); // a folder the listing calls a file or a link
    tree.file(tree.local + "/CrashDumps/app.dmp", 40, 4 * 24h);
    tree.fileSystem->afterStatus = [](const QByteArray &name, platform::CleanupEntryStatus &status,
                                      int result) {
        if (name == "disputed-file.txt" || name == "disputed-folder" || name == "CrashDumps")
            status.kind = platform::CleanupEntryKind::disputed;
        return result;
    };

    const CleanupReport report = tree.service().scan();
    EXPECT_EQ(category(report, "temporary")->fileCount, 1);
    EXPECT_EQ(category(report, "temporary")->bytes, 10);
    EXPECT_EQ(category(report, "crash_reports")->fileCount, 0);

    const CleanupExecutionResult result =
        tree.service().clean({QStringLiteral("temporary"), QStringLiteral("crash_reports")});
    EXPECT_EQ(result.deletedFiles, 1);
    EXPECT_EQ(result.freedBytes, 10);
    EXPECT_EQ(result.skippedFiles, 2); // the disputed file and the disputed folder
    EXPECT_FALSE(tree.exists(t + "/plain-old.txt"));
    EXPECT_TRUE(tree.exists(t + "/disputed-file.txt"));
    EXPECT_TRUE(tree.exists(t + "/disputed-folder/inner-old.txt"));
    EXPECT_TRUE(tree.exists(tree.local + "/CrashDumps/app.dmp"));
}

TEST_F(CleanupFixture, ACategoryFolderThatCannotBeListedEndsItsWalkSilentlyAndRemovesNoFolder) {
    tree.file(tree.temp + "/poison", 1, 1h);
    tree.fileSystem->beforeList = [](const QByteArray &name) { return name == "poison" ? EIO : 0; };

    EXPECT_EQ(category(tree.service().scan(), "temporary")->fileCount, 0);
    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles + result.skippedFiles, 0);
    EXPECT_TRUE(tree.exists(tree.temp + "/old.txt"));
    EXPECT_TRUE(tree.exists(tree.temp + "/nested/a/b"));
}

// Names that are not valid UTF-8 are told apart by their bytes, also from the valid name that their decoded
// text would give ("bad\uFFFD.old"), and are removed by those bytes.
TEST(SafeCleanupNames, NamesThatAreNotValidUtf8AreEachCountedAndRemoved) {
    CleanupTestTree tree;
    const QByteArray temp = QFile::encodeName(tree.temp) + '/';
    const auto at = [&](const QByteArray &name) { return QByteArray(temp + name); };
    const QList<QByteArray> names{"bad\xff.old", "bad\xfe.old", "bad\xef\xbf\xbd.old", "bad\xc0\xaf.old",
                                  "bad\xed\xa0\x80.old", "caf\xc3\xa9.old"};
    for (const QByteArray &name : names)
        tree.rawFile(at(name), 10, 48h);
    ASSERT_EQ(::mkdir(at("dir\xff").constData(), 0755), 0);
    tree.rawFile(at("dir\xff/old\xfe"), 7, 48h);
    tree.rawFile(at("dir\xff/old\xfd"), 7, 48h);

    const CleanupReport report = tree.service().scan();
    const CleanupCategoryResult *temporary = category(report, "temporary");
    EXPECT_EQ(temporary->fileCount, names.size() + 2);
    EXPECT_EQ(temporary->bytes, 10 * names.size() + 14);

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles, names.size() + 2);
    EXPECT_EQ(result.skippedFiles, 0);
    struct stat info {};
    for (const QByteArray &name : names)
        EXPECT_NE(::lstat(at(name).constData(), &info), 0) << name.toHex().constData();
    EXPECT_NE(::lstat(at("dir\xff").constData(), &info), 0); // emptied, then removed
    EXPECT_TRUE(QDir(tree.temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

TEST(SafeCleanupRoots, AnEnvironmentThatDoesNotCheckOutYieldsFewerCategoriesOrNone) {
    CleanupTestTree tree;
    tree.file(tree.temp + "/old.txt", 100, 48h);
    tree.file(tree.local + "/CrashDumps/app.dmp", 10, 10 * 24h);

    // TEMP naming another folder drops only the temporary category.
    tree.environment->variables["TEMP"] = tree.local + "/Temp2";
    CleanupReport report = tree.service().scan();
    EXPECT_EQ(ids(report), (QStringList{"browser", "shader_cache", "crash_reports", "roblox_cache"}));
    EXPECT_EQ(tree.service().clean({QStringLiteral("temporary")}).deletedFiles, 0);
    EXPECT_TRUE(tree.exists(tree.temp + "/old.txt"));

    // A missing TEMP does the same; a trailing separator on TEMP still confirms it.
    tree.environment->variables.remove("TEMP");
    EXPECT_EQ(tree.service().scan().categories.size(), 4);
    tree.environment->variables["TEMP"] = tree.temp + "/";
    EXPECT_EQ(tree.service().scan().categories.size(), 5);

    // LOCALAPPDATA elsewhere, in another letter case, missing; a profile that is the file-system root.
    for (const QString &local :
         QStringList{tree.dir.filePath("Other/AppData/Local"), tree.local.toUpper(), QString()}) {
        tree.environment->variables["LOCALAPPDATA"] = local;
        EXPECT_TRUE(tree.service().scan().categories.isEmpty()) << local.toStdString();
        EXPECT_EQ(tree.service().clean(allCategories).deletedFiles, 0);
    }
    tree.environment->variables["USERPROFILE"] = "/";
    tree.environment->variables["LOCALAPPDATA"] = "/AppData/Local";
    EXPECT_TRUE(tree.service().scan().categories.isEmpty());
    tree.environment->variables["USERPROFILE"] = QString();
    EXPECT_TRUE(tree.service().scan().categories.isEmpty());
    EXPECT_TRUE(tree.exists(tree.local + "/CrashDumps/app.dmp"));
}

// Windows often holds TEMP with a short (8.3) name in it ("JOAOSI~1"): TEMP confirms the temporary folder
// when the long forms that the file system gives name the same path; a short name of another folder does not.
TEST(SafeCleanupRoots, ATempWithAShortNameInItConfirmsTheTemporaryFolderByItsLongForm) {
    CleanupTestTree tree;
    tree.file(tree.temp + "/old.txt", 100, 48h);
    const QString shortProfile = tree.dir.filePath(QStringLiteral("Users/BOB~1"));
    tree.environment->variables["TEMP"] = shortProfile + "/AppData/Local/Temp";
    QString longProfile = tree.profile;
    tree.fileSystem->longForm = [&](const QString &path) {
        return path.startsWith(shortProfile) ? longProfile + path.mid(shortProfile.size()) : path;
    };

    const CleanupReport report = tree.service().scan();
    ASSERT_TRUE(category(report, "temporary"));
    EXPECT_EQ(category(report, "temporary")->bytes, 100);
    EXPECT_EQ(tree.service().clean({QStringLiteral("temporary")}).deletedFiles, 1);
    EXPECT_FALSE(tree.exists(tree.temp + "/old.txt"));

    longProfile = tree.dir.filePath(QStringLiteral("Users/bobby"));
    EXPECT_EQ(ids(tree.service().scan()),
              (QStringList{"browser", "shader_cache", "crash_reports", "roblox_cache"}));
}

TEST(SafeCleanupRoots, MissingCategoryFoldersGiveEmptyCategories) {
    CleanupTestTree tree;
    const CleanupReport report = tree.service().scan();
    EXPECT_EQ(report.categories.size(), 5);
    EXPECT_EQ(report.totalBytes(), 0);
    const CleanupExecutionResult result = tree.service().clean(allCategories);
    EXPECT_EQ(result.deletedFiles + result.skippedFiles + result.freedBytes, 0);
}

} // namespace
} // namespace vyn
