#pragma once

// A user profile tree in a temporary folder for the safe cleanup, with a fixed clock and a file system that
// can inject faults.

#include "platform/cleanup_file_system.h"
#include "services/cleanup/safe_cleanup_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn::test {

class FixedCleanupEnvironment final : public platform::CleanupEnvironment {
public:
    QMap<QString, QString> variables;
    std::chrono::nanoseconds clock{};

    QString variable(const QString &name) const override { return variables.value(name); }
    std::chrono::nanoseconds now() const override { return clock; }
    QString currentFolder() const override { return QStringLiteral("/"); }
};

// The system file system with hooks. A hook returning a non-zero error number makes the call fail with it.
class HookedCleanupFileSystem final : public platform::CleanupFileSystem {
public:
    std::function<int(const QByteArray &name, platform::CleanupEntryStatus &status, int result)> afterStatus;
    std::function<int(const QByteArray &name)> beforeRemoveFile;
    std::function<int(const QByteArray &name)> beforeList;
    std::function<int(const QByteArray &name)> beforeOpenChild;
    // The long form of a path; the system's when unset.
    std::function<QString(const QString &path)> longForm;

    int openFolderPath(const QString &path, Handle &folder) const override {
        return system_->openFolderPath(path, folder);
    }
    int openChildFolder(Handle parent, const QByteArray &name, Handle &folder) const override {
        folder = invalidHandle;
        if (beforeOpenChild)
            if (const int error = beforeOpenChild(name))
                return error;
        return system_->openChildFolder(parent, name, folder);
    }
    int folderStatus(Handle folder, platform::CleanupEntryStatus &status) const override {
        return system_->folderStatus(folder, status);
    }
    int entryStatus(Handle parent, const QByteArray &name,
                    platform::CleanupEntryStatus &status) const override {
        const int result = system_->entryStatus(parent, name, status);
        return afterStatus ? afterStatus(name, status, result) : result;
    }
    int listFolder(Handle folder, QList<QByteArray> &names) const override {
        const int result = system_->listFolder(folder, names);
        if (result != 0 || !beforeList)
            return result;
        for (const QByteArray &name : std::as_const(names))
            if (const int error = beforeList(name))
                return error;
        return 0;
    }
    int removeFile(Handle parent, const QByteArray &name,
                   std::chrono::nanoseconds changedBefore) const override {
        if (beforeRemoveFile)
            if (const int error = beforeRemoveFile(name))
                return error;
        return system_->removeFile(parent, name, changedBefore);
    }
    int removeEmptyFolder(Handle parent, const QByteArray &name) const override {
        return system_->removeEmptyFolder(parent, name);
    }
    void closeFolder(Handle folder) const override { system_->closeFolder(folder); }
    QString longPathForm(const QString &path) const override {
        return longForm ? longForm(path) : system_->longPathForm(path);
    }
    bool heldFoldersCanMove() const override { return system_->heldFoldersCanMove(); }

private:
    std::shared_ptr<const platform::CleanupFileSystem> system_ = platform::systemCleanupFileSystem();
};

// The tree's environment, with a gate that holds the next worker that reads it (an installation check or a
// log cleaning) until the test lets it go: the test then sees the controller in the middle of the operation
// however fast the worker is.
class GatedCleanupEnvironment final : public platform::CleanupEnvironment {
public:
    explicit GatedCleanupEnvironment(std::shared_ptr<const platform::CleanupEnvironment> inner)
        : inner_(std::move(inner)) {}

    void holdNextWorker() { armed_ = true; }
    void release() { gate_.release(); }

    QString variable(const QString &name) const override {
        if (armed_.exchange(false))
            gate_.acquire();
        return inner_->variable(name);
    }
    std::chrono::nanoseconds now() const override { return inner_->now(); }
    QString currentFolder() const override { return inner_->currentFolder(); }

private:
    std::shared_ptr<const platform::CleanupEnvironment> inner_;
    mutable std::atomic<bool> armed_{false};
    mutable QSemaphore gate_;
};

// A profile folder with AppData\Local and Temp, the three variables pointing at it, a "victim" folder outside
// it, and a clock fixed 60 days after the moment the tree was made: the system sets a file's change time to
// the real time whatever the test writes as its last write, so every file and folder of the tree was last
// changed 60 days before the clock, older than every category's age.
class CleanupTestTree {
public:
    CleanupTestTree() {
        environment = std::make_shared<FixedCleanupEnvironment>();
        fileSystem = std::make_shared<HookedCleanupFileSystem>();
        environment->clock = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()) +
                             changedBeforeClock;
        profile = dir.filePath(QStringLiteral("Users/bob"));
        local = profile + QStringLiteral("/AppData/Local");
        temp = local + QStringLiteral("/Temp");
        victim = dir.filePath(QStringLiteral("victim"));
        QDir().mkpath(temp);
        QDir().mkpath(victim);
        environment->variables.insert(QStringLiteral("USERPROFILE"), profile);
        environment->variables.insert(QStringLiteral("LOCALAPPDATA"), local);
        environment->variables.insert(QStringLiteral("TEMP"), temp);
    }

    SafeCleanupService service() const { return SafeCleanupService(environment, fileSystem); }

    // Writes a file of `size` bytes last modified `age` before the clock (negative: in the future).
    void file(const QString &path, qint64 size, std::chrono::nanoseconds age) const {
        QDir().mkpath(QFileInfo(path).path());
        rawFile(QFile::encodeName(path), size, age);
    }

    // The same for a path given as the system's own bytes, which need not be valid UTF-8; its folder must
    // exist.
    void rawFile(const QByteArray &path, qint64 size, std::chrono::nanoseconds age) const {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot write fixture file");
        const QByteArray content(size, 'x');
        const bool written = ::write(fd, content.constData(), content.size()) == content.size();
        ::close(fd);
        if (!written)
            throw std::runtime_error("cannot write fixture file");
        rawTouch(path, age);
    }

    void touch(const QString &path, std::chrono::nanoseconds age, bool link = false) const {
        rawTouch(QFile::encodeName(path), age, link);
    }

    void rawTouch(const QByteArray &path, std::chrono::nanoseconds age, bool link = false) const {
        const auto when = environment->clock - age;
        timespec times[2];
        for (timespec &t : times) {
            t.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(when).count());
            t.tv_nsec = static_cast<long>((when - std::chrono::seconds(t.tv_sec)).count());
        }
        ::utimensat(AT_FDCWD, path.constData(), times, link ? AT_SYMLINK_NOFOLLOW : 0);
    }

    static void link(const QString &target, const QString &at) {
        QDir().mkpath(QFileInfo(at).path());
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) != 0)
            throw std::runtime_error("cannot make fixture link");
    }

    // What the file at `path` takes on the disk.
    static qint64 allocated(const QString &path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            throw std::runtime_error("no fixture file");
        return static_cast<qint64>(info.st_blocks) * 512;
    }

    static qint64 allocated(const QStringList &paths) {
        qint64 total = 0;
        for (const QString &path : paths)
            total += allocated(path);
        return total;
    }

    static constexpr std::chrono::hours changedBeforeClock{60 * 24};

    static bool exists(const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    }

    QTemporaryDir dir;
    std::shared_ptr<FixedCleanupEnvironment> environment;
    std::shared_ptr<HookedCleanupFileSystem> fileSystem;
    QString profile;
    QString local;
    QString temp;
    QString victim;
};

} // namespace vyn::test
