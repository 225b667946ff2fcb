#include "platform/cleanup_file_system.h"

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
        const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_MNT_ID;
        if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) == 0) {
            status.kind = kindOf(info.stx_mode);
            status.size = static_cast<qint64>(info.stx_size);
            status.modified = std::chrono::seconds(info.stx_mtime.tv_sec) +
                              std::chrono::nanoseconds(info.stx_mtime.tv_nsec);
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
    status.modified =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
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

    int removeFile(Handle parent, const QByteArray &name) const override {
        return ::unlinkat(parent, name.constData(), 0) == 0 ? 0 : errno;
    }

    int removeEmptyFolder(Handle parent, const QByteArray &name) const override {
        return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }

    void closeFolder(Handle folder) const override {
        if (folder >= 0)
            ::close(folder);
    }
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
// Handle-relative calls that never follow a reparse point still wait for a Windows layer of their own; until
// then every call fails, so the cleanup measures and deletes nothing there.
class UnavailableCleanupFileSystem final : public CleanupFileSystem {
public:
    int openFolderPath(const QString &, Handle &folder) const override { return unavailable(folder); }
    int openChildFolder(Handle, const QByteArray &, Handle &folder) const override {
        return unavailable(folder);
    }
    int folderStatus(Handle, CleanupEntryStatus &) const override { return ENOSYS; }
    int entryStatus(Handle, const QByteArray &, CleanupEntryStatus &) const override { return ENOSYS; }
    int listFolder(Handle, QList<QByteArray> &) const override { return ENOSYS; }
    int removeFile(Handle, const QByteArray &) const override { return ENOSYS; }
    int removeEmptyFolder(Handle, const QByteArray &) const override { return ENOSYS; }
    void closeFolder(Handle) const override {}

private:
    static int unavailable(Handle &folder) {
        folder = invalidHandle;
        return ENOSYS;
    }
};
} // namespace

std::shared_ptr<const CleanupFileSystem> systemCleanupFileSystem() {
    static const auto system = std::make_shared<const UnavailableCleanupFileSystem>();
    return system;
}
#endif

QByteArray cleanupName(const QString &text) { return text.toUtf8(); }

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and code points past
// U+10FFFF are not valid).
qsizetype validSequenceLength(const QByteArray &bytes, qsizetype at, char32_t &codePoint) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

} // namespace

QString cleanupNameText(const QByteArray &name) {
    QString text;
    text.reserve(name.size());
    for (qsizetype at = 0; at < name.size();) {
        char32_t codePoint = 0;
        const qsizetype length = validSequenceLength(name, at, codePoint);
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[at]))));
            at += 1;
            continue;
        }
        text.append(QString::fromUcs4(&codePoint, 1));
        at += length;
    }
    return text;
}

std::shared_ptr<const CleanupEnvironment> systemCleanupEnvironment() {
    static const auto system = std::make_shared<const SystemEnvironment>();
    return system;
}

} // namespace vyn::platform
