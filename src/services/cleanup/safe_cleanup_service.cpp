#include "services/cleanup/safe_cleanup_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace vyn {

using platform::CleanupEntryKind;
using platform::CleanupEntryStatus;
using platform::CleanupFileSystem;
using Handle = CleanupFileSystem::Handle;
namespace paths = cleanup_paths;

namespace {

// One folder searched for a category: its path text and the names that lead to it from the profile folder.
struct CleanupFolder {
    QString path;
    QStringList belowProfile;
};

struct CleanupDefinition {
    QString id;
    QString title;
    QString description;
    QString profile;
    QList<CleanupFolder> directories;
    std::chrono::seconds minimumAge;
    bool preselected;
};

// The device and mount a category folder lies on; nothing elsewhere is entered or deleted.
struct Place {
    quint64 device = 0;
    quint64 mount = 0;

    bool holds(const CleanupEntryStatus &status) const {
        return status.device == device && status.mount == mount;
    }
};

class FolderGuard {
public:
    FolderGuard(const CleanupFileSystem &fileSystem, Handle handle)
        : fileSystem_(fileSystem)
        , handle_(handle) {}
    ~FolderGuard() { fileSystem_.closeFolder(handle_); }
    FolderGuard(const FolderGuard &) = delete;
    FolderGuard &operator=(const FolderGuard &) = delete;
    Handle get() const { return handle_; }

private:
    const CleanupFileSystem &fileSystem_;
    Handle handle_;
};

QList<CleanupDefinition> definitions(const platform::CleanupEnvironment &environment,
                                     const CleanupFileSystem &fileSystem, paths::PathStyle style) {
    const QString profile = environment.variable(QStringLiteral("USERPROFILE")).trimmed();
    const paths::SafeUserPaths roots =
        paths::safeUserPaths(profile, environment.variable(QStringLiteral("LOCALAPPDATA")),
                             environment.variable(QStringLiteral("TEMP")), style, environment.currentFolder(),
                             [&](const QString &path) { return fileSystem.longPathForm(path); });

    const QStringList local{QStringLiteral("AppData"), QStringLiteral("Local")};
    const auto underLocal = [&](const QStringList &parts) -> CleanupFolder {
        const QStringList below = local + parts;
        return {paths::joinPath(QStringList{profile} + below, style), below};
    };
    const auto browserFolder = [&](const char *vendor, const char *product, const QString &profileName,
                                   const char *cache) {
        return underLocal({QString::fromLatin1(vendor), QString::fromLatin1(product),
                           QStringLiteral("User Data"), profileName, QString::fromLatin1(cache)});
    };

    QList<CleanupFolder> temporary;
    if (!roots.temporary.isEmpty())
        temporary.append(underLocal({QStringLiteral("Temp")}));

    QList<CleanupFolder> browser;
    QList<CleanupFolder> shader;
    QList<CleanupFolder> crash;
    QList<CleanupFolder> roblox;
    if (!roots.local.isEmpty()) {
        const QString defaultProfile = QStringLiteral("Default");
        browser.append(browserFolder("Google", "Chrome", defaultProfile, "Cache"));
        for (int i = 1; i <= 5; ++i) {
            const QString profileName = QStringLiteral("Profile ") + QString::number(i);
            browser.append(browserFolder("Google", "Chrome", profileName, "Cache"));
            browser.append(browserFolder("Microsoft", "Edge", profileName, "Cache"));
        }
        browser.append(browserFolder("Google", "Chrome", defaultProfile, "Code Cache"));
        browser.append(browserFolder("Microsoft", "Edge", defaultProfile, "Cache"));
        browser.append(browserFolder("Microsoft", "Edge", defaultProfile, "Code Cache"));

        shader.append(underLocal({QStringLiteral("D3DSCache")}));

        const QStringList wer{QStringLiteral("Microsoft"), QStringLiteral("Windows"), QStringLiteral("WER")};
        crash.append(underLocal({QStringLiteral("CrashDumps")}));
        crash.append(underLocal(wer + QStringList{QStringLiteral("ReportArchive")}));
        crash.append(underLocal(wer + QStringList{QStringLiteral("ReportQueue")}));

        roblox.append(underLocal({QStringLiteral("Roblox"), QStringLiteral("logs")}));
    }

    QList<CleanupDefinition> all{
        {QStringLiteral("temporary"), QStringLiteral("Arquivos temporários"),
         QStringLiteral("Arquivos do usuário sem alteração há pelo menos 24 horas"), profile, temporary,
         std::chrono::hours(24), true},
        {QStringLiteral("browser"), QStringLiteral("Cache de navegadores"),
         QStringLiteral("Cache do Chrome e Edge; logins não são removidos"), profile, browser,
         std::chrono::hours(2), true},
        {QStringLiteral("shader_cache"), QStringLiteral("Cache gráfico antigo"),
         QStringLiteral("Shaders DirectX com 14 dias ou mais; jogos podem recompilá-los na próxima abertura"),
         profile, shader, std::chrono::days(14), false},
        {QStringLiteral("crash_reports"), QStringLiteral("Relatórios de falha"),
         QStringLiteral("Dumps e relatórios antigos de aplicativos encerrados"), profile, crash,
         std::chrono::days(3), true},
        {QStringLiteral("roblox_cache"), QStringLiteral("Logs antigos do Roblox"),
         QStringLiteral("Somente logs com 7 dias ou mais; cliente e configurações são preservados"), profile,
         roblox, std::chrono::days(7), true},
    };
    QList<CleanupDefinition> usable;
    for (CleanupDefinition &definition : all)
        if (!definition.directories.isEmpty())
            usable.append(std::move(definition));
    return usable;
}

// The walk of one call: the file-system steps shared by scan and clean.
class CleanupWalk {
public:
    CleanupWalk(const CleanupFileSystem &fileSystem, paths::PathStyle style)
        : fileSystem_(fileSystem)
        , separator_(paths::separator(style)) {}

    // A category folder: `opened` only when it was reached without a link; `unreadable` when it exists but
    // could not be opened (a link, another file system or a non-folder in its own place, access denied, an
    // I/O error). A folder that does not exist, or lies behind a link on the way, is neither.
    struct Root {
        bool opened = false;
        bool unreadable = false;
        Handle handle = CleanupFileSystem::invalidHandle;
        Place place;
    };

    // Opens a category folder from the profile folder, one name at a time without following links. A folder
    // on the way that is a link (or lies on another file system or volume), a name that does not exist and
    // one that cannot be opened leave this one folder unopened; the category's other folders are unaffected.
    Root openRoot(const QString &profile, const QStringList &belowProfile) const {
        Root root;
        const auto failed = [&](int error) {
            root.unreadable = error != ENOENT;
            return root;
        };
        Handle current = CleanupFileSystem::invalidHandle;
        if (const int error = fileSystem_.openFolderPath(profile, current))
            return failed(error);
        CleanupEntryStatus status;
        if (const int error = fileSystem_.folderStatus(current, status)) {
            fileSystem_.closeFolder(current);
            return failed(error);
        }
        const Place place{status.device, status.mount};
        for (qsizetype i = 0; i < belowProfile.size(); ++i) {
            const QByteArray name = platform::cleanupName(belowProfile[i]);
            FolderGuard parent(fileSystem_, current);
            current = CleanupFileSystem::invalidHandle;
            if (const int error = fileSystem_.entryStatus(parent.get(), name, status))
                return failed(error);
            // Something else in place of a folder on the way: the category folder is not there. In place of
            // the category folder itself it is reported.
            if (status.kind != CleanupEntryKind::folder || !place.holds(status))
                return failed(i + 1 == belowProfile.size() ? ELOOP : ENOENT);
            if (const int error = fileSystem_.openChildFolder(parent.get(), name, current))
                return failed(error == ENOENT ? EIO : error);
            if (fileSystem_.folderStatus(current, status) != 0 || status.kind != CleanupEntryKind::folder ||
                !place.holds(status)) {
                fileSystem_.closeFolder(current);
                return failed(ELOOP);
            }
        }
        root.opened = true;
        root.handle = current;
        root.place = place;
        return root;
    }

    // Opens every folder of a category, in order.
    std::vector<Root> openRoots(const CleanupDefinition &definition) const {
        std::vector<Root> roots;
        for (const CleanupFolder &folder : definition.directories)
            roots.push_back(openRoot(definition.profile, folder.belowProfile));
        return roots;
    }

    void closeRoots(std::vector<Root> &roots) const {
        for (Root &root : roots) {
            fileSystem_.closeFolder(root.handle);
            root.handle = CleanupFileSystem::invalidHandle;
        }
    }

    // What a walk does besides visiting files: in a clean it removes the empty sub-folders it leaves and, where
    // held folders can move, confirms before each delete that the folder lies where the walk found it.
    struct Deleting {
        bool removes = false;
        bool confirmsPlace = false;
    };

    // One opened folder of the walk; the stack of them is the chain of folders from the category folder.
    struct Frame {
        Handle handle = CleanupFileSystem::invalidHandle;
        QByteArray name;           // in the folder below it on the stack; empty for the category folder
        CleanupEntryStatus opened; // read when the walk opened it, before any of the clean's deletes
        QList<QByteArray> names;
        qsizetype next = 0;
        qsizetype pathLength = 0; // of the walk's path text up to this folder
        bool moved = false;
    };

    // Walks `root` depth first with an explicit stack of opened folders (no recursion over the depth) and
    // calls `visit(walk, frame, name, path, status)` for every regular file below it last modified and last
    // changed strictly before `cutoff`. Links and entries elsewhere are neither entered nor visited; an entry
    // whose status cannot be read is passed over, and so is a sub-folder that cannot be opened or listed,
    // which adds one to `unreadable`, as does a disputed entry (the system's sources disagree on a link or a
    // folder); the walk then goes on with the next entry. In a clean, each sub-folder that the walk first saw
    // old is removed when it is left empty, a child before its parent; the category folder itself stays.
    // False when `root` itself could not be listed.
    template <typename Visit>
    bool walk(Handle root, const QString &rootPath, const Place &place, std::chrono::nanoseconds cutoff,
              const Deleting &deleting, Visit &visit, qint64 &unreadable) {
        stack_.clear();
        Frame top;
        top.handle = root;
        if (fileSystem_.listFolder(root, top.names) != 0 || fileSystem_.folderStatus(root, top.opened) != 0)
            return false;
        QString path = rootPath;
        top.pathLength = path.size();
        stack_.push_back(std::move(top));
        while (!stack_.empty()) {
            Frame &frame = stack_.back();
            if (frame.next == frame.names.size()) {
                leave(cutoff, deleting);
                if (!stack_.empty())
                    path.truncate(stack_.back().pathLength);
                continue;
            }
            const QByteArray name = frame.names[frame.next++];
            CleanupEntryStatus status;
            if (fileSystem_.entryStatus(frame.handle, name, status) != 0 || !place.holds(status))
                continue;
            path.truncate(frame.pathLength);
            path += separator_;
            path += platform::cleanupNameText(name);
            if (status.kind == CleanupEntryKind::regularFile) {
                if (isOld(status, cutoff))
                    visit(*this, frame, name, path, status);
            } else if (status.kind == CleanupEntryKind::disputed) {
                unreadable += 1;
            } else if (status.kind == CleanupEntryKind::folder) {
                Frame child;
                const SubFolderOpen open = openSubFolder(frame.handle, name, place, child);
                if (open == SubFolderOpen::passedOver)
                    continue;
                if (open == SubFolderOpen::failed || fileSystem_.listFolder(child.handle, child.names) != 0) {
                    fileSystem_.closeFolder(child.handle);
                    unreadable += 1;
                    continue;
                }
                child.name = name;
                child.pathLength = path.size();
                stack_.push_back(std::move(child));
            }
        }
        return true;
    }

    static bool isOld(const CleanupEntryStatus &status, std::chrono::nanoseconds cutoff) {
        return status.modified < cutoff && status.changed < cutoff;
    }

    // Whether the folder on top of the stack still lies where the walk found it, at its names from the
    // category folder; a file is deleted in it only then. A folder found moved (or renamed) stays moved with
    // every folder above it on the stack, and the walk goes no further in them. Each level costs one status
    // query, so a file deep down costs its depth.
    bool topInPlace(const Deleting &deleting) {
        if (deleting.confirmsPlace)
            for (std::size_t level = 1; level < stack_.size(); ++level)
                confirmLevel(level);
        return !stack_.back().moved;
    }

private:
    enum class SubFolderOpen { opened, passedOver, failed };

    // Opens a sub-folder found by a walk. One that has turned into a link or a file since its status was
    // read, or that lies elsewhere, is passed over; any other error is a failure. `child.handle` is to be
    // closed.
    SubFolderOpen openSubFolder(Handle parent, const QByteArray &name, const Place &place, Frame &child) const {
        const int error = fileSystem_.openChildFolder(parent, name, child.handle);
        if (error == ELOOP || error == ENOTDIR)
            return SubFolderOpen::passedOver;
        if (error != 0)
            return SubFolderOpen::failed;
        if (fileSystem_.folderStatus(child.handle, child.opened) != 0 ||
            child.opened.kind != CleanupEntryKind::folder || !place.holds(child.opened)) {
            fileSystem_.closeFolder(child.handle);
            child.handle = CleanupFileSystem::invalidHandle;
            return SubFolderOpen::passedOver;
        }
        return SubFolderOpen::opened;
    }

    // Leaves the folder on top of the stack. In a clean, a sub-folder that the walk first saw old, that has
    // not moved and that has no entry left is removed from its parent, which is still held; where held
    // folders can move, the folder is first confirmed at its name in that parent.
    void leave(std::chrono::nanoseconds cutoff, const Deleting &deleting) {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty())
            return; // the category folder: its handle belongs to the caller, and it stays
        // The removal itself refuses a folder with entries.
        const bool removable =
            deleting.removes && !done.moved && !stack_.back().moved && isOld(done.opened, cutoff);
        fileSystem_.closeFolder(done.handle);
        if (!removable)
            return;
        if (deleting.confirmsPlace) {
            stack_.push_back(std::move(done));
            confirmLevel(stack_.size() - 1);
            done = std::move(stack_.back());
            stack_.pop_back();
            if (done.moved)
                return;
        }
        fileSystem_.removeEmptyFolder(stack_.back().handle, done.name);
    }

    // Marks the folder at `level` of the stack moved (and done with) unless it is still the folder at its name
    // in the folder below it, itself not moved.
    void confirmLevel(std::size_t level) {
        Frame &frame = stack_[level];
        if (frame.moved)
            return;
        CleanupEntryStatus status;
        const bool same = !stack_[level - 1].moved &&
                          fileSystem_.entryStatus(stack_[level - 1].handle, frame.name, status) == 0 &&
                          status.kind == CleanupEntryKind::folder && status.fileId == frame.opened.fileId &&
                          status.device == frame.opened.device;
        if (!same) {
            frame.moved = true;
            frame.next = frame.names.size();
        }
    }

    const CleanupFileSystem &fileSystem_;
    QChar separator_;
    std::vector<Frame> stack_;
};

// Counts what deleting the files a scan finds would free: a file's allocated size once every one of its names
// has been found, nothing while one of them lies outside what was found.
class FreedSpace {
public:
    qint64 add(const CleanupEntryStatus &status) {
        if (status.links <= 1)
            return status.allocated;
        const auto key = std::make_pair(status.device, status.fileId);
        quint64 &found = names_[key];
        found += 1;
        return found == status.links ? status.allocated : 0;
    }

private:
    std::map<std::pair<quint64, quint64>, quint64> names_;
};

} // namespace

SafeCleanupService::SafeCleanupService()
    : SafeCleanupService(platform::systemCleanupEnvironment(), platform::systemCleanupFileSystem()) {}

SafeCleanupService::SafeCleanupService(std::shared_ptr<const platform::CleanupEnvironment> environment,
                                       std::shared_ptr<const platform::CleanupFileSystem> fileSystem,
                                       cleanup_paths::PathStyle style)
    : environment_(std::move(environment))
    , fileSystem_(std::move(fileSystem))
    , style_(style) {}

CleanupReport SafeCleanupService::scan() const {
    CleanupWalk walker(*fileSystem_, style_);
    const QString currentFolder = environment_->currentFolder();
    QSet<QString> seen;
    FreedSpace freed;
    CleanupReport report;
    for (const CleanupDefinition &definition : definitions(*environment_, *fileSystem_, style_)) {
        std::vector<CleanupWalk::Root> roots = walker.openRoots(definition);
        CleanupCategoryResult result{definition.id,         definition.title, definition.description, 0, 0,
                                     definition.preselected};
        auto count = [&](CleanupWalk &, CleanupWalk::Frame &, const QByteArray &, const QString &path,
                         const CleanupEntryStatus &status) {
            const QString key = paths::normalizePath(path, style_, currentFolder);
            if (seen.contains(key))
                return;
            seen.insert(key);
            result.bytes += freed.add(status);
            result.fileCount += 1;
        };
        for (qsizetype i = 0; i < definition.directories.size(); ++i) {
            const CleanupWalk::Root &root = roots[static_cast<size_t>(i)];
            if (!root.opened)
                continue;
            const auto cutoff = environment_->now() - definition.minimumAge;
            qint64 unreadable = 0;
            walker.walk(root.handle, definition.directories[i].path, root.place, cutoff, {}, count, unreadable);
        }
        walker.closeRoots(roots);
        report.categories.append(result);
    }
    return report;
}

CleanupExecutionResult SafeCleanupService::clean(const QSet<QString> &categoryIds) const {
    CleanupExecutionResult totals;
    if (categoryIds.isEmpty())
        return totals;
    CleanupWalk walker(*fileSystem_, style_);
    const QString currentFolder = environment_->currentFolder();
    const CleanupWalk::Deleting deleting{true, fileSystem_->heldFoldersCanMove()};
    QSet<QString> seen;
    for (const CleanupDefinition &definition : definitions(*environment_, *fileSystem_, style_)) {
        if (!categoryIds.contains(definition.id))
            continue;
        std::vector<CleanupWalk::Root> roots = walker.openRoots(definition);
        for (qsizetype i = 0; i < definition.directories.size(); ++i) {
            const CleanupWalk::Root &root = roots[static_cast<size_t>(i)];
            const QString &folderPath = definition.directories[i].path;
            if (root.unreadable)
                totals.unreadableFolders.append(folderPath);
            if (!root.opened)
                continue;
            const QString rootKey = paths::normalizePath(folderPath, style_, currentFolder);
            const auto cutoff = environment_->now() - definition.minimumAge;
            auto remove = [&](CleanupWalk &walk, CleanupWalk::Frame &frame, const QByteArray &name,
                              const QString &path, const CleanupEntryStatus &) {
                const QString key = paths::normalizePath(path, style_, currentFolder);
                if (seen.contains(key))
                    return;
                seen.insert(key);
                if (!paths::isInside(key, rootKey, style_)) {
                    totals.skippedFiles += 1;
                    return;
                }
                // Looked at again right before the delete, without following a link: still an old regular
                // file in its place, in a folder that still lies where the walk found it. One another program
                // has replaced by a fresh file since the walk read it is younger now and stays; the delete
                // itself judges the age once more.
                CleanupEntryStatus current;
                if (!walk.topInPlace(deleting) || fileSystem_->entryStatus(frame.handle, name, current) != 0 ||
                    current.kind != CleanupEntryKind::regularFile || !root.place.holds(current) ||
                    !CleanupWalk::isOld(current, cutoff) || fileSystem_->removeFile(frame.handle, name, cutoff) != 0) {
                    totals.skippedFiles += 1;
                    return;
                }
                // A name whose file keeps another name frees nothing.
                totals.freedBytes += current.links <= 1 ? current.allocated : 0;
                totals.deletedFiles += 1;
            };
            if (!walker.walk(root.handle, folderPath, root.place, cutoff, deleting, remove,
                             totals.skippedFiles))
                totals.unreadableFolders.append(folderPath);
        }
        walker.closeRoots(roots);
    }
    return totals;
}

} // namespace vyn
