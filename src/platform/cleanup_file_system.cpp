#include "platform/cleanup_file_system.h"

#include "platform/windows_cleanup_rules.h"

#ifdef Q_OS_WIN
#include "platform/windows_cleanup_core.h"

#include <string>
#include <vector>
#endif

#include <QDir>
#include <QFile>

#include <cerrno>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#endif

namespace vyn::platform {

namespace {

class SystemEnvironment final : public CleanupEnvironment {
public:
    QString variable(const QString &name) const override {
        return qEnvironmentVariable(name.toLocal8Bit().constData());
    }
    std::chrono::nanoseconds now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch());
    }
    QString currentFolder() const override { return QDir::toNativeSeparators(QDir::currentPath()); }
};

#ifndef Q_OS_WIN

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

CleanupEntryKind kindOf(unsigned mode) {
    if (S_ISREG(mode))
        return CleanupEntryKind::regularFile;
    if (S_ISDIR(mode))
        return CleanupEntryKind::folder;
    if (S_ISLNK(mode))
        return CleanupEntryKind::link;
    return CleanupEntryKind::other;
}

// One status query without following a link: statx where the kernel has it (it also names the mount, which
// tells a bind mount apart from the folder it stands in), else fstatat.
int statusAt(int folder, const char *name, int flags, CleanupEntryStatus &status) {
#if defined(STATX_MNT_ID)
    static std::atomic<bool> statxMissing{false};
    if (!statxMissing.load(std::memory_order_relaxed)) {
        struct statx info {};
        const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BLOCKS | STATX_NLINK |
                              STATX_INO | STATX_MNT_ID;
        if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) == 0) {
            status.kind = kindOf(info.stx_mode);
            status.size = static_cast<qint64>(info.stx_size);
            status.allocated = static_cast<qint64>(info.stx_blocks) * 512;
            status.links = info.stx_nlink;
            status.fileId = info.stx_ino;
            status.modified = std::chrono::seconds(info.stx_mtime.tv_sec) +
                              std::chrono::nanoseconds(info.stx_mtime.tv_nsec);
            status.changed = std::chrono::seconds(info.stx_ctime.tv_sec) +
                             std::chrono::nanoseconds(info.stx_ctime.tv_nsec);
            status.device = (static_cast<quint64>(info.stx_dev_major) << 32) | info.stx_dev_minor;
            status.mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
            return 0;
        }
        if (errno != ENOSYS)
            return errno;
        statxMissing.store(true, std::memory_order_relaxed);
    }
#endif
    struct stat info {};
    if (::fstatat(folder, name, &info, flags | AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    status.kind = kindOf(info.st_mode);
    status.size = static_cast<qint64>(info.st_size);
    status.allocated = static_cast<qint64>(info.st_blocks) * 512;
    status.links = static_cast<quint64>(info.st_nlink);
    status.fileId = static_cast<quint64>(info.st_ino);
    status.modified =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    status.changed =
        std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec);
    status.device = static_cast<quint64>(info.st_dev);
    status.mount = 0;
    return 0;
}

class PosixCleanupFileSystem final : public CleanupFileSystem {
public:
    int openFolderPath(const QString &path, Handle &folder) const override {
        folder = invalidHandle;
        if (path.isEmpty())
            return ENOENT;
        const int fd = ::open(QFile::encodeName(path).constData(), folderFlags);
        if (fd < 0)
            return errno;
        folder = fd;
        return 0;
    }

    int openChildFolder(Handle parent, const QByteArray &name, Handle &folder) const override {
        folder = invalidHandle;
        const int fd = ::openat(parent, name.constData(), folderFlags | O_NOFOLLOW);
        if (fd < 0)
            return errno;
        folder = fd;
        return 0;
    }

    int folderStatus(Handle folder, CleanupEntryStatus &status) const override {
        return statusAt(folder, "", AT_EMPTY_PATH, status);
    }

    int entryStatus(Handle parent, const QByteArray &name, CleanupEntryStatus &status) const override {
        return statusAt(parent, name.constData(), 0, status);
    }

    int listFolder(Handle folder, QList<QByteArray> &names) const override {
        names.clear();
        // The directory stream gets a descriptor of its own, so the folder handle stays open and unmoved.
        const int fd = ::openat(folder, ".", folderFlags);
        if (fd < 0)
            return errno;
        DIR *stream = ::fdopendir(fd);
        if (!stream) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(stream);
            if (!entry) {
                error = errno;
                break;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            names.append(QByteArray(name));
        }
        ::closedir(stream);
        return error;
    }

    int removeFile(Handle parent, const QByteArray &name,
                   std::chrono::nanoseconds changedBefore) const override {
        CleanupEntryStatus status;
        if (const int error = statusAt(parent, name.constData(), 0, status))
            return error;
        if (status.modified >= changedBefore || status.changed >= changedBefore)
            return EAGAIN;
        return ::unlinkat(parent, name.constData(), 0) == 0 ? 0 : errno;
    }

    int removeEmptyFolder(Handle parent, const QByteArray &name) const override {
        return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }

    void closeFolder(Handle folder) const override {
        if (folder >= 0)
            ::close(folder);
    }

    QString longPathForm(const QString &path) const override { return path; } // no short names here

    bool heldFoldersCanMove() const override { return true; }
};

#endif

} // namespace

#ifndef Q_OS_WIN
std::shared_ptr<const CleanupFileSystem> systemCleanupFileSystem() {
    static const auto system = std::make_shared<const PosixCleanupFileSystem>();
    return system;
}
#else
namespace {

namespace windows = windows_cleanup;

windows::NativeHandle native(CleanupFileSystem::Handle handle) {
    return reinterpret_cast<windows::NativeHandle>(handle);
}

// A name of the seam (generalized UTF-8) as the system's UTF-16 name; false for bytes no name gives.
bool systemName(const QByteArray &name, std::wstring &wide) {
    return windows::fromWtf8(std::string_view(name.constData(), static_cast<std::size_t>(name.size())), wide);
}

CleanupEntryKind kindOf(windows::EntryKind kind) {
    switch (kind) {
    case windows::EntryKind::regularFile:
        return CleanupEntryKind::regularFile;
    case windows::EntryKind::folder:
        return CleanupEntryKind::folder;
    case windows::EntryKind::link:
        return CleanupEntryKind::link;
    case windows::EntryKind::disputed:
        return CleanupEntryKind::disputed;
    case windows::EntryKind::other:
        break;
    }
    return CleanupEntryKind::other;
}

int statusOf(int error, const windows::EntryInfo &info, CleanupEntryStatus &status) {
    if (error != 0)
        return error;
    status.kind = kindOf(info.kind);
    status.size = info.size;
    status.allocated = info.allocated;
    status.links = info.links;
    status.fileId = info.fileId;
    status.modified = std::chrono::nanoseconds(info.modified);
    status.changed = std::chrono::nanoseconds(info.changed);
    status.device = info.volume; // a folder on another volume is never entered
    status.mount = 0;
    return 0;
}

// The seam's Qt types over the plain Win32 layer (windows_cleanup_core.h).
class WindowsCleanupFileSystem final : public CleanupFileSystem {
public:
    int openFolderPath(const QString &path, Handle &folder) const override {
        windows::NativeHandle opened = nullptr;
        const int error = windows::openFolderPath(path.toStdWString(), opened);
        folder = error == 0 ? reinterpret_cast<Handle>(opened) : invalidHandle;
        return error;
    }
    int openChildFolder(Handle parent, const QByteArray &name, Handle &folder) const override {
        folder = invalidHandle;
        std::wstring wide;
        if (!systemName(name, wide))
            return ENOENT;
        windows::NativeHandle opened = nullptr;
        const int error = windows::openChildFolder(native(parent), wide, opened);
        if (error == 0)
            folder = reinterpret_cast<Handle>(opened);
        return error;
    }
    int folderStatus(Handle folder, CleanupEntryStatus &status) const override {
        windows::EntryInfo info;
        return statusOf(windows::folderStatus(native(folder), info), info, status);
    }
    int entryStatus(Handle parent, const QByteArray &name, CleanupEntryStatus &status) const override {
        std::wstring wide;
        if (!systemName(name, wide))
            return ENOENT;
        windows::EntryInfo info;
        return statusOf(windows::entryStatus(native(parent), wide, info), info, status);
    }
    int listFolder(Handle folder, QList<QByteArray> &names) const override {
        names.clear();
        std::vector<std::wstring> wide;
        const int error = windows::listFolder(native(folder), wide);
        for (const std::wstring &name : wide) {
            const std::string bytes = windows::toWtf8(name);
            names.append(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
        return error;
    }
    int removeFile(Handle parent, const QByteArray &name,
                   std::chrono::nanoseconds changedBefore) const override {
        std::wstring wide;
        return systemName(name, wide) ? windows::removeFile(native(parent), wide, changedBefore.count())
                                      : ENOENT;
    }
    int removeEmptyFolder(Handle parent, const QByteArray &name) const override {
        std::wstring wide;
        return systemName(name, wide) ? windows::removeEmptyFolder(native(parent), wide) : ENOENT;
    }
    void closeFolder(Handle folder) const override {
        if (folder != invalidHandle)
            windows::closeFolder(native(folder));
    }
    QString longPathForm(const QString &path) const override {
        std::wstring longForm;
        return windows::longPathName(path.toStdWString(), longForm) == 0 ? QString::fromStdWString(longForm)
                                                                         : path;
    }
    bool heldFoldersCanMove() const override { return false; }
};
} // namespace

std::shared_ptr<const CleanupFileSystem> systemCleanupFileSystem() {
    static const auto system = std::make_shared<const WindowsCleanupFileSystem>();
    return system;
}
#endif

QByteArray cleanupName(const QString &text) { return text.toUtf8(); }

QString cleanupNameText(const QByteArray &name) {
    QString text;
    text.reserve(name.size());
    for (qsizetype at = 0; at < name.size();) {
        std::uint32_t codePoint = 0;
        const auto length = static_cast<qsizetype>(windows_cleanup::decodeUtf8Sequence(
            std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
            static_cast<std::size_t>(at), codePoint, false));
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[at]))));
            at += 1;
            continue;
        }
        const auto unicode = static_cast<char32_t>(codePoint);
        text.append(QString::fromUcs4(&unicode, 1));
        at += length;
    }
    return text;
}

std::shared_ptr<const CleanupEnvironment> systemCleanupEnvironment() {
    static const auto system = std::make_shared<const SystemEnvironment>();
    return system;
}

} // namespace vyn::platform
