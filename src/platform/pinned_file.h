#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vyn::platform {

// A downloaded file held open from its proof to its start, so that what was proved is what starts.
//
// On Windows the file stays open with write and delete sharing denied: nobody can change, replace, rename or
// delete it (nor rename a folder above it) while it is held. Elsewhere the open descriptor remembers the
// file's identity (device, inode, size, change time), and `isUnchangedAt` tells whether the path still names
// that same, unchanged file.
class PinnedFile {
public:
    // Opens an existing regular file for reading; none when it cannot be opened or is not a regular file.
    static std::optional<PinnedFile> open(const QString &path);

    PinnedFile(PinnedFile &&) noexcept;
    PinnedFile &operator=(PinnedFile &&) noexcept;
    ~PinnedFile();

    // The SHA-256 of the held file's content, read from the start through the held handle, in lower-case
    // hex. Throws std::runtime_error when reading fails.
    QString sha256() const;
    // True when `path` still names the held file and the file was not changed since it was opened.
    bool isUnchangedAt(const QString &path) const;

private:
    struct Handle;
    explicit PinnedFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// True when every existing folder above `folder`, up to the user's home folder or the first folder owned by
// the system administrator (both included), belongs to this user or the administrator and is writable by
// nobody else (a sticky folder of the administrator, such as the shared temporary folder, excepted): then no
// other user can move a folder of the path away and put another in its place. Always true on Windows, where
// the per-user folders are closed to other users by their access lists.
bool ancestorsClosedToOthers(const QString &folder);

} // namespace vyn::platform
