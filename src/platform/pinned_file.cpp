/*
 * Keeps a file open from the moment it is hashed until it is used, so the bytes that were checked
 * are the bytes that are later used. open() builds a platform Handle: a Windows HANDLE shared for
 * reading only, or a POSIX descriptor plus a stat snapshot taken at open. It refuses links,
 * directories and other non-regular files. sha256() streams the held handle through sha256Of, and
 * isUnchangedAt() compares what the path names now against the held file.
 * ancestorsClosedToOthers() separately walks the parent folders, checking ownership and write
 * permission bits.
 */
#include "platform/pinned_file.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vyn::platform {

namespace {

// sha256Of allocates one buffer of this size and reuses it for every chunk.
constexpr std::size_t readChunkBytes = 1 << 20;

// Streams chunks from `read` (bytes read, 0 at the end, negative on failure) into a SHA-256 digest.
template <typename Read> QString sha256Of(Read read) {
    // The unique_ptr frees the digest context on every exit, including each throw below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot start the digest");
    std::vector<unsigned char> buffer(readChunkBytes);
    while (true) {
        // A short count is not the end of the data; only 0 stops the loop, and a negative count
        // throws.
        const long long count = read(buffer.data(), buffer.size());
        if (count < 0)
            throw std::runtime_error("cannot read the installer");
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1)
            throw std::runtime_error("cannot digest the installer");
    }
    // EVP_MAX_MD_SIZE fits any digest; length reports how many bytes SHA-256 actually wrote, which
    // is 32, so the hex text has 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("cannot finish the digest");
    // toHex produces lower-case digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace

#ifdef Q_OS_WIN

// Owns the Windows handle and closes it on destruction, unless CreateFileW failed and left
// INVALID_HANDLE_VALUE.
struct PinnedFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

std::optional<PinnedFile> PinnedFile::open(const QString &path) {
    // The handle lives in a unique_ptr from the start, so each early return below closes whatever
    // CreateFileW opened.
    auto handle = std::make_unique<Handle>();
    const std::wstring name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Read sharing only: writers, deleters and renamers are refused while the handle is open.
    handle->file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    // FILE_FLAG_OPEN_REPARSE_POINT opened a link itself rather than its target, so this attribute
    // check rejects links as well as directories; a failed query also yields no file.
    if (!GetFileInformationByHandle(handle->file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return std::nullopt;
    return PinnedFile(std::move(handle));
}

QString PinnedFile::sha256() const {
    // Rewinds the handle's file pointer so that each call hashes from byte 0, even after an
    // earlier call read to the end.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle_->file, start, nullptr, FILE_BEGIN))
        throw std::runtime_error("cannot read the installer");
    return sha256Of([this](unsigned char *data, std::size_t size) -> long long {
        DWORD count = 0;
        // ReadFile reports a count of 0 at the end of the file, which ends the loop in sha256Of;
        // the 1 MiB size fits in a DWORD.
        if (!ReadFile(handle_->file, data, static_cast<DWORD>(size), &count, nullptr))
            return -1;
        return count;
    });
}

bool PinnedFile::isUnchangedAt(const QString &path) const {
    // Nobody could write, replace or rename it while it was held; the path is checked all the same.
    const std::wstring name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Access 0 asks only for attributes, so this second open is not refused by the held handle's
    // read-only sharing; it does not follow a link at the path.
    HANDLE other = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION named{};
    // The same volume serial number and 64-bit file index mean the same file; any failed query
    // counts as a different file.
    const bool same = GetFileInformationByHandle(handle_->file, &held) &&
                      GetFileInformationByHandle(other, &named) &&
                      held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
    // The second handle is closed before returning on every path past the open.
    CloseHandle(other);
    return same;
}

bool ancestorsClosedToOthers(const QString &) {
    return true;
}

#else

// Holds the descriptor together with the stat taken right after open; isUnchangedAt compares
// against that snapshot.
struct PinnedFile::Handle {
    int descriptor = -1;
    struct stat opened {};
    ~Handle() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

std::optional<PinnedFile> PinnedFile::open(const QString &path) {
    auto handle = std::make_unique<Handle>();
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; O_CLOEXEC
    // keeps the descriptor out of programs this process execs later.
    handle->descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // fstat on the descriptor, not on the path, so the snapshot describes the file actually
    // opened; S_ISREG rejects directories, devices and pipes.
    if (handle->descriptor < 0 || ::fstat(handle->descriptor, &handle->opened) != 0 ||
        !S_ISREG(handle->opened.st_mode))
        return std::nullopt;
    return PinnedFile(std::move(handle));
}

QString PinnedFile::sha256() const {
    off_t offset = 0;
    return sha256Of([this, &offset](unsigned char *data, std::size_t size) -> long long {
        // pread at an explicit offset leaves the descriptor's own position alone, so every call
        // hashes from byte 0 without seeking; the offset advances only by bytes actually read.
        const ssize_t count = ::pread(handle_->descriptor, data, size, offset);
        if (count > 0)
            offset += count;
        return count;
    });
}

bool PinnedFile::isUnchangedAt(const QString &path) const {
    struct stat now {};
    struct stat named {};
    // fstat gives the held file's current state, and lstat gives what the path names now without
    // following a final link; either call failing counts as changed.
    if (::fstat(handle_->descriptor, &now) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    const struct stat &was = handle_->opened;
    // The path must name the same device and inode, and the held file's size, modification time
    // and status-change time must all match the snapshot to the nanosecond.
    return named.st_dev == was.st_dev && named.st_ino == was.st_ino && now.st_size == was.st_size &&
           now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

bool ancestorsClosedToOthers(const QString &folder) {
    const uid_t self = ::geteuid();
    const QString home = QDir::cleanPath(QDir::homePath());
    // absolutePath of the cleaned folder is its parent, so the walk starts one level above the
    // folder itself.
    QString current = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    while (true) {
        struct stat info {};
        // A folder that cannot be examined is skipped rather than failing the check, and the walk
        // moves on to its parent.
        if (::lstat(QFile::encodeName(current).constData(), &info) == 0) {
            // lstat does not follow links, so a symbolic link among the ancestors fails the check.
            if (!S_ISDIR(info.st_mode))
                return false;
            if (info.st_uid != self && info.st_uid != 0)
                return false;
            // Writable by others: only the shared temporary folder's kind is safe, a folder of the
            // administrator whose sticky bit lets nobody move what another user put there.
            const bool sharedSticky = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
            // Group- or world-writable fails, unless the folder is root-owned and sticky.
            if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sharedSticky)
                return false;
            // The walk ends with true at the home folder or the first root-owned folder. For
            // example, with folder /home/u/dl/x and home /home/u, it checks /home/u/dl, then
            // /home/u, and stops there.
            if (current == home || info.st_uid == 0)
                return true;
        }
        const QString parent = QFileInfo(current).absolutePath();
        // At the filesystem root the parent equals the path itself, which ends the walk with true.
        if (parent == current)
            return true;
        current = parent;
    }
}

#endif

PinnedFile::PinnedFile(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}
// These are defined here, where Handle is complete, because unique_ptr<Handle> needs the full type
// to destroy or move-assign it.
PinnedFile::PinnedFile(PinnedFile &&) noexcept = default;
PinnedFile &PinnedFile::operator=(PinnedFile &&) noexcept = default;
PinnedFile::~PinnedFile() = default;

} // namespace vyn::platform
