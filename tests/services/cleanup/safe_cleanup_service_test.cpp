#include "services/cleanup/cleanup_test_tree.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/resource.h>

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

        // What deleting them frees on the disk.
        temporaryBytes = CleanupTestTree::allocated(
            {t + "/old.txt", t + "/just-older.txt", t + "/empty-old.txt", t + "/deep/x/old-deep.txt"});
        oldCacheBytes = CleanupTestTree::allocated(l + "/Google/Chrome/User Data/Default/Cache/old-cache");
        browserBytes = oldCacheBytes + CleanupTestTree::allocated(l + "/Microsoft/Edge/User Data/Profile 3/Cache/data_1");
        shaderBytes = CleanupTestTree::allocated(l + "/D3DSCache/shader.bin");
        appDmpBytes = CleanupTestTree::allocated(l + "/CrashDumps/app.dmp");
        werBytes = CleanupTestTree::allocated(l + "/Microsoft/Windows/WER/ReportQueue/r1/Report.wer");
        crashBytes = appDmpBytes + werBytes;
    }

    void expectVictimIntact() const {
        EXPECT_TRUE(QFileInfo(tree.victim + "/secret.txt").isFile());
        EXPECT_EQ(QFileInfo(tree.victim + "/secret.txt").size(), 11);
        EXPECT_TRUE(QFileInfo(tree.victim + "/inner/old.txt").isFile());
    }

    CleanupTestTree tree;
    qint64 temporaryBytes = 0;
    qint64 oldCacheBytes = 0;
    qint64 browserBytes = 0;
    qint64 shaderBytes = 0;
    qint64 appDmpBytes = 0;
    qint64 werBytes = 0;
    qint64 crashBytes = 0;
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
    EXPECT_EQ(temporary->bytes, temporaryBytes);
    EXPECT_EQ(temporary->title, QStringLiteral("Arquivos temporários"));
    EXPECT_EQ(temporary->description,
              QStringLiteral("Arquivos do usuário sem alteração há pelo menos 24 horas"));
    EXPECT_TRUE(temporary->preselected);
    EXPECT_EQ(category(report, "browser")->bytes, browserBytes);
    EXPECT_EQ(category(report, "browser")->fileCount, 2);
    EXPECT_EQ(category(report, "shader_cache")->bytes, shaderBytes);
    EXPECT_FALSE(category(report, "shader_cache")->preselected);
    EXPECT_EQ(category(report, "crash_reports")->bytes, crashBytes);
    EXPECT_EQ(report.totalBytes(), temporaryBytes + browserBytes + shaderBytes + crashBytes);
    EXPECT_TRUE(tree.exists(tree.temp + "/old.txt")); // a scan deletes nothing
}

TEST_F(CleanupFixture, CleanRemovesExactlyTheEligibleFilesAndLeavesTheVictimIntact) {
    const CleanupExecutionResult result = tree.service().clean(allCategories);

    EXPECT_EQ(result.deletedFiles, 9);
    EXPECT_EQ(result.freedBytes, temporaryBytes + browserBytes + shaderBytes + crashBytes);
    EXPECT_EQ(result.skippedFiles, 0);
    // The Roblox logs folder is a link: named, as a folder the run could not read.
    EXPECT_EQ(result.unreadableFolders, QStringList{tree.local + "/Roblox/logs"});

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
    EXPECT_EQ(crash.freedBytes, crashBytes);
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
    EXPECT_EQ(category(report, "crash_reports")->bytes, appDmpBytes);
    ASSERT_TRUE(category(report, "browser"));
    EXPECT_EQ(category(report, "browser")->bytes, oldCacheBytes);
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
    EXPECT_EQ(category(report, "browser")->bytes, browserBytes);
    EXPECT_EQ(category(report, "crash_reports")->bytes, crashBytes);

    const CleanupExecutionResult result = tree.service().clean({"browser", "crash_reports"});
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_EQ(result.freedBytes, browserBytes + crashBytes);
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
    EXPECT_EQ(category(report, "temporary")->bytes, temporaryBytes);
    ASSERT_TRUE(category(report, "crash_reports"));
    EXPECT_EQ(category(report, "crash_reports")->bytes, werBytes); // the WER queue only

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

    EXPECT_EQ(category(tree.service().scan(), "temporary")->bytes,
              temporaryBytes + CleanupTestTree::allocated(tree.temp + "/locked.tmp"));

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_EQ(result.freedBytes, temporaryBytes);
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
        const qint64 oldBytes = CleanupTestTree::allocated({t + "/old.tmp", t + "/sub/old.tmp"});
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
        EXPECT_EQ(result.freedBytes, oldBytes);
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
        const qint64 readable = CleanupTestTree::allocated(
            {t + "/a-old.txt", t + "/m-old.txt", t + "/z-old.txt", t + "/deeper/old.txt"});
        if (fault == Fault::listing)
            tree.fileSystem->beforeList = [](const QByteArray &name) { return name == "poison" ? EIO : 0; };
        else
            tree.fileSystem->beforeOpenChild = [](const QByteArray &name) {
                return name == "broken" ? EACCES : 0;
            };

        const CleanupReport report = tree.service().scan();
        const CleanupCategoryResult *temporary = category(report, "temporary");
        EXPECT_EQ(temporary->fileCount, 4);
        EXPECT_EQ(temporary->bytes, readable);
        const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
        EXPECT_EQ(result.deletedFiles, 4);
        EXPECT_EQ(result.freedBytes, readable);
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
    const qint64 plain = CleanupTestTree::allocated(t + "/plain-old.txt");
    tree.fileSystem->afterStatus = [](const QByteArray &name, platform::CleanupEntryStatus &status,
                                      int result) {
        if (name == "disputed-file.txt" || name == "disputed-folder" || name == "CrashDumps")
            status.kind = platform::CleanupEntryKind::disputed;
        return result;
    };

    const CleanupReport report = tree.service().scan();
    EXPECT_EQ(category(report, "temporary")->fileCount, 1);
    EXPECT_EQ(category(report, "temporary")->bytes, plain);
    EXPECT_EQ(category(report, "crash_reports")->fileCount, 0);

    const CleanupExecutionResult result =
        tree.service().clean({QStringLiteral("temporary"), QStringLiteral("crash_reports")});
    EXPECT_EQ(result.deletedFiles, 1);
    EXPECT_EQ(result.freedBytes, plain);
    EXPECT_EQ(result.skippedFiles, 2); // the disputed file and the disputed folder
    EXPECT_FALSE(tree.exists(t + "/plain-old.txt"));
    EXPECT_TRUE(tree.exists(t + "/disputed-file.txt"));
    EXPECT_TRUE(tree.exists(t + "/disputed-folder/inner-old.txt"));
    EXPECT_TRUE(tree.exists(tree.local + "/CrashDumps/app.dmp"));
}

// A category folder that exists but cannot be listed, opened, or holds a link in its place is named in the
// clean's result, its files and folders left alone; one that does not exist at all is no failure.
TEST_F(CleanupFixture, ACategoryFolderThatCannotBeReadIsNamedInTheResult) {
    enum class Fault { listing, opening, missing };
    const QString logs = tree.local + "/Roblox/logs"; // a link to the victim in every case
    for (const Fault fault : {Fault::listing, Fault::opening, Fault::missing}) {
        SCOPED_TRACE(static_cast<int>(fault));
        tree.fileSystem->beforeList = nullptr;
        tree.fileSystem->beforeOpenChild = nullptr;
        if (fault == Fault::listing) {
            tree.file(tree.temp + "/poison", 1, 1h);
            tree.fileSystem->beforeList = [](const QByteArray &name) { return name == "poison" ? EIO : 0; };
        } else if (fault == Fault::opening) {
            tree.fileSystem->beforeOpenChild = [](const QByteArray &name) { return name == "Temp" ? EACCES : 0; };
        } else {
            QDir(tree.temp).removeRecursively();
        }

        const CleanupExecutionResult result =
            tree.service().clean({QStringLiteral("temporary"), QStringLiteral("roblox_cache")});
        EXPECT_EQ(result.deletedFiles + result.skippedFiles, 0);
        EXPECT_EQ(result.unreadableFolders,
                  fault == Fault::missing ? QStringList{logs} : (QStringList{tree.temp, logs}));
        if (fault != Fault::missing) {
            EXPECT_TRUE(tree.exists(tree.temp + "/old.txt"));
            EXPECT_TRUE(tree.exists(tree.temp + "/nested/a/b"));
        }
        expectVictimIntact();
    }
}

// Another program moves a folder out of the category while the clean walks it (the move happens as soon as
// the walk has looked at the folder's first entry): nothing in its new place is deleted, the rest of the
// category is cleaned.
TEST_F(CleanupFixture, AFolderMovedAwayDuringTheWalkLosesNothingInItsNewPlace) {
    const QString work = tree.temp + "/work";
    const QString documents = tree.dir.filePath("Users/bob/Documents");
    for (const char *name : {"w1.old", "w2.old", "sub/w3.old"})
        tree.file(work + "/" + QString::fromLatin1(name), 10, 48h);
    QDir().mkpath(documents);
    bool moved = false;
    tree.fileSystem->afterStatus = [&](const QByteArray &name, platform::CleanupEntryStatus &, int result) {
        if (!moved && (name == "w1.old" || name == "w2.old" || name == "sub")) {
            moved = true;
            EXPECT_TRUE(QDir().rename(work, documents + "/work"));
        }
        return result;
    };

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_TRUE(moved);
    for (const char *name : {"w1.old", "w2.old", "sub/w3.old"})
        EXPECT_TRUE(tree.exists(documents + "/work/" + QString::fromLatin1(name))) << name;
    EXPECT_EQ(result.deletedFiles, 4); // the category's own old files
    EXPECT_GE(result.skippedFiles, 1);
    EXPECT_FALSE(tree.exists(tree.temp + "/old.txt"));
}

// A file copied or extracted into a category a moment ago keeps its source's old write time; its change time
// is fresh, and it is neither counted nor deleted: not by the walk, not at the last look before the delete
// (the copy lands after the walk), not by the deleting call itself.
TEST(SafeCleanupAge, AFileCopiedInAMomentAgoIsNotOldWhateverItsWriteTime) {
    {
        CleanupTestTree tree;
        // The clock an hour after the files were made: their change times are an hour old.
        tree.environment->clock -= CleanupTestTree::changedBeforeClock - 1h;
        tree.file(tree.temp + "/copied.tmp", 100, 30 * 24h);
        tree.file(tree.temp + "/Temp1_x.zip/setup.exe", 100, 30 * 24h);
        EXPECT_EQ(tree.service().scan().categories.front().fileCount, 0);
        const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
        EXPECT_EQ(result.deletedFiles + result.skippedFiles, 0);
        EXPECT_TRUE(tree.exists(tree.temp + "/copied.tmp"));
        EXPECT_TRUE(tree.exists(tree.temp + "/Temp1_x.zip/setup.exe"));
    }
    {
        CleanupTestTree tree;
        tree.file(tree.temp + "/old.tmp", 10, 48h);
        tree.file(tree.temp + "/copied.tmp", 10, 48h);
        int looks = 0;
        const auto clock = tree.environment->clock;
        tree.fileSystem->afterStatus = [&](const QByteArray &name, platform::CleanupEntryStatus &status,
                                           int result) {
            if (name == "copied.tmp" && ++looks > 1)
                status.changed = clock - 5min; // the copy landed after the walk
            return result;
        };
        const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
        EXPECT_EQ(result.deletedFiles, 1);
        EXPECT_EQ(result.skippedFiles, 1);
        EXPECT_TRUE(tree.exists(tree.temp + "/copied.tmp"));
    }
    {
        CleanupTestTree tree;
        tree.file(tree.temp + "/copied.tmp", 10, 48h);
        const auto system = platform::systemCleanupFileSystem();
        platform::CleanupFileSystem::Handle temp = platform::CleanupFileSystem::invalidHandle;
        ASSERT_EQ(system->openFolderPath(tree.temp, temp), 0);
        const auto realNow = tree.environment->clock - CleanupTestTree::changedBeforeClock;
        EXPECT_EQ(system->removeFile(temp, "copied.tmp", realNow - 1h), EAGAIN);
        EXPECT_TRUE(tree.exists(tree.temp + "/copied.tmp"));
        EXPECT_EQ(system->removeFile(temp, "copied.tmp", tree.environment->clock), 0);
        system->closeFolder(temp);
    }
}

// An empty folder goes only when the walk first saw it old: one a running installer made a moment ago stays,
// one the clean itself emptied goes, and so does its parent once emptied.
TEST(SafeCleanupFolders, AFreshEmptyFolderStaysAndFoldersTheCleanEmptiedGo) {
    CleanupTestTree tree;
    const QString &t = tree.temp;
    tree.file(t + "/emptied/inner/old.tmp", 10, 48h);
    QDir().mkpath(t + "/installer-new/sub");
    QDir().mkpath(t + "/outer/fresh");
    tree.touch(t + "/installer-new/sub", 1min);
    tree.touch(t + "/installer-new", 1min);
    tree.touch(t + "/outer/fresh", 1min);
    tree.touch(t + "/outer", 48h);

    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles, 1);
    EXPECT_FALSE(tree.exists(t + "/emptied"));
    EXPECT_TRUE(tree.exists(t + "/installer-new/sub"));
    EXPECT_TRUE(tree.exists(t + "/outer/fresh"));
}

// What "liberados" and the scan's total count is what deleting frees on the disk: nothing for a name whose
// file keeps a name outside, a file with two names in the category once, a sparse file by what it holds.
TEST(SafeCleanupSizes, SizesAreWhatDeletingFrees) {
    CleanupTestTree tree;
    const QString &t = tree.temp;
    tree.file(tree.victim + "/original.dat", 20000, 48h);
    ASSERT_EQ(::link(QFile::encodeName(tree.victim + "/original.dat").constData(),
                     QFile::encodeName(t + "/linked.tmp").constData()),
              0);
    tree.file(t + "/one.tmp", 20000, 48h);
    QDir().mkpath(t + "/sub");
    ASSERT_EQ(::link(QFile::encodeName(t + "/one.tmp").constData(), QFile::encodeName(t + "/sub/two.tmp").constData()),
              0);
    const int fd = ::open(QFile::encodeName(t + "/sparse.tmp").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, qint64(1) << 30), 0);
    ::close(fd);
    for (const QString &path : QStringList{t + "/linked.tmp", t + "/one.tmp", t + "/sparse.tmp"})
        tree.touch(path, 48h);
    const qint64 oneFile = CleanupTestTree::allocated(t + "/one.tmp");
    ASSERT_GT(oneFile, 0);
    const qint64 sparse = CleanupTestTree::allocated(t + "/sparse.tmp");
    ASSERT_LT(sparse, qint64(1) << 20);

    const CleanupCategoryResult scanned = tree.service().scan().categories.front();
    EXPECT_EQ(scanned.fileCount, 4);
    EXPECT_EQ(scanned.bytes, oneFile + sparse);
    const CleanupExecutionResult result = tree.service().clean({QStringLiteral("temporary")});
    EXPECT_EQ(result.deletedFiles, 4);
    EXPECT_EQ(result.freedBytes, oneFile + sparse);
    EXPECT_TRUE(tree.exists(tree.victim + "/original.dat"));
}

// A tree far deeper than any call stack would hold, scanned and cleaned on a thread with a 512 KiB stack.
TEST(SafeCleanupDepth, ATreeTenThousandLevelsDeepIsScannedAndCleanedOnASmallStack) {
    CleanupTestTree tree;
    constexpr int depth = 10000;
    // The walk holds a descriptor per level of the chain: the soft limit goes up to the hard one while it runs.
    struct DescriptorLimit {
        rlimit saved{};
        DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &saved); }
        ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    } limit;
    rlimit raised = limit.saved;
    raised.rlim_cur = raised.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    ASSERT_GE(raised.rlim_cur, static_cast<rlim_t>(depth + 64)) << "the hard limit of open files is too low";
    int folder = ::open(QFile::encodeName(tree.temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto oldFile = [&](int at) {
        const int fd = ::openat(at, "old.tmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        const auto when = std::chrono::duration_cast<std::chrono::seconds>(tree.environment->clock - 48h);
        const timespec times[2] = {{static_cast<time_t>(when.count()), 0}, {static_cast<time_t>(when.count()), 0}};
        ::futimens(fd, times);
        ::close(fd);
    };
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(folder, "a", 0755), 0);
        const int next = ::openat(folder, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
        if (level == depth / 2)
            oldFile(folder);
    }
    oldFile(folder);
    ::close(folder);

    CleanupReport report;
    CleanupExecutionResult result;
    const SafeCleanupService service = tree.service();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        report = service.scan();
        result = service.clean({QStringLiteral("temporary")});
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait());
    EXPECT_EQ(report.categories.front().fileCount, 2);
    EXPECT_EQ(result.deletedFiles, 2);
    EXPECT_EQ(result.skippedFiles, 0);
    EXPECT_FALSE(tree.exists(tree.temp + "/a")); // every level emptied and removed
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
    // Every one of them small enough for one allocation unit.
    EXPECT_EQ(temporary->bytes, CleanupTestTree::allocated(tree.temp + QString::fromUtf8("/caf\xc3\xa9.old")) *
                                    (names.size() + 2));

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

// Windows often holds TEMP and LOCALAPPDATA with a short (8.3) name in them ("JOAOSI~1"): each confirms its
// folder when the long forms that the file system gives name the same path; a short name of another folder
// does not.
TEST(SafeCleanupRoots, VariablesWithAShortNameInThemConfirmTheirFoldersByTheirLongForms) {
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
    EXPECT_EQ(category(report, "temporary")->bytes, CleanupTestTree::allocated(tree.temp + "/old.txt"));
    EXPECT_EQ(tree.service().clean({QStringLiteral("temporary")}).deletedFiles, 1);
    EXPECT_FALSE(tree.exists(tree.temp + "/old.txt"));

    longProfile = tree.dir.filePath(QStringLiteral("Users/bobby"));
    EXPECT_EQ(ids(tree.service().scan()),
              (QStringList{"browser", "shader_cache", "crash_reports", "roblox_cache"}));

    // LOCALAPPDATA with the same short name keeps all five categories; one of another folder none.
    longProfile = tree.profile;
    tree.environment->variables["LOCALAPPDATA"] = shortProfile + "/AppData/Local";
    EXPECT_EQ(tree.service().scan().categories.size(), 5);
    longProfile = tree.dir.filePath(QStringLiteral("Users/bobby"));
    EXPECT_TRUE(tree.service().scan().categories.isEmpty());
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
