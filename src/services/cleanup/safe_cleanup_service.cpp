#include "services/cleanup/safe_cleanup_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

    // A category folder; `opened` only when it was reached without a link.
    struct Root {
        bool opened = false;
        Handle handle = CleanupFileSystem::invalidHandle;
        Place place;
    };

    // Opens a category folder from the profile folder, one name at a time without following links. A folder
    // on the way that is a link (or lies on another file system or volume), a name that does not exist and
    // one that cannot be opened leave this one folder unopened; the category's other folders are unaffected.
    Root openRoot(const QString &profile, const QStringList &belowProfile) const {
        Root root;
        Handle current = CleanupFileSystem::invalidHandle;
        if (fileSystem_.openFolderPath(profile, current) != 0)
            return root;
        CleanupEntryStatus status;
        if (fileSystem_.folderStatus(current, status) != 0) {
            fileSystem_.closeFolder(current);
            return root;
        }
        const Place place{status.device, status.mount};
        for (const QString &part : belowProfile) {
            const QByteArray name = platform::cleanupName(part);
            FolderGuard parent(fileSystem_, current);
            current = CleanupFileSystem::invalidHandle;
            if (fileSystem_.entryStatus(parent.get(), name, status) != 0)
                return root;
            if (status.kind != CleanupEntryKind::folder || !place.holds(status))
                return root;
            if (fileSystem_.openChildFolder(parent.get(), name, current) != 0)
                return root;
            if (fileSystem_.folderStatus(current, status) != 0 || status.kind != CleanupEntryKind::folder ||
                !place.holds(status)) {
                fileSystem_.closeFolder(current);
                return root;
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

    // Calls `visit(parent, name, path, status)` for every regular file below `folder` last modified strictly
    // before `cutoff`. Links and entries elsewhere are neither entered nor visited; an entry whose status
    // cannot be read is passed over, and so is a sub-folder that cannot be opened or listed, which adds one
    // to `unreadable`, as does a disputed entry (the system's sources disagree on a link or a folder); the
    // walk then goes on with the next entry. False when `folder` itself could not be listed.
    template <typename Visit>
    bool walk(Handle folder, const QString &path, const Place &place, std::chrono::nanoseconds cutoff,
              Visit &visit, qint64 &unreadable) const {
        QList<QByteArray> names;
        if (fileSystem_.listFolder(folder, names) != 0)
            return false;
        for (const QByteArray &name : std::as_const(names)) {
            CleanupEntryStatus status;
            if (fileSystem_.entryStatus(folder, name, status) != 0 || !place.holds(status))
                continue;
            const QString childPath = path + separator_ + platform::cleanupNameText(name);
            if (status.kind == CleanupEntryKind::regularFile) {
                if (status.modified < cutoff)
                    visit(folder, name, childPath, status);
            } else if (status.kind == CleanupEntryKind::disputed) {
                unreadable += 1;
            } else if (status.kind == CleanupEntryKind::folder) {
                Handle child = CleanupFileSystem::invalidHandle;
                const SubFolderOpen open = openSubFolder(folder, name, place, child);
                FolderGuard guard(fileSystem_, child);
                if (open == SubFolderOpen::passedOver)
                    continue;
                if (open == SubFolderOpen::failed || !walk(child, childPath, place, cutoff, visit, unreadable))
                    unreadable += 1;
            }
        }
        return true;
    }

    // Removes the empty sub-folders below an opened category folder, deepest paths first; the folder itself
    // stays. Nothing is removed when the category folder cannot be listed; a sub-folder that cannot be opened
    // or listed is left out, with everything below it.
    void removeEmptyChildren(const Root &root) const {
        std::vector<SubFolder> folders;
        QList<QByteArray> chain;
        if (!collectFolders(root.handle, root.place, chain, 0, folders))
            return;
        std::stable_sort(folders.begin(), folders.end(),
                         [](const SubFolder &a, const SubFolder &b) { return a.pathLength > b.pathLength; });
        for (const SubFolder &folder : folders)
            removeIfEmpty(root, folder.chain);
    }

private:
    enum class SubFolderOpen { opened, passedOver, failed };

    // Opens a sub-folder found by a walk. One that has turned into a link or a file since its status was
    // read, or that lies elsewhere, is passed over; any other error is a failure. `child` is to be closed.
    SubFolderOpen openSubFolder(Handle parent, const QByteArray &name, const Place &place,
                                Handle &child) const {
        const int error = fileSystem_.openChildFolder(parent, name, child);
        if (error == ELOOP || error == ENOTDIR)
            return SubFolderOpen::passedOver;
        if (error != 0)
            return SubFolderOpen::failed;
        CleanupEntryStatus opened;
        if (fileSystem_.folderStatus(child, opened) != 0 || opened.kind != CleanupEntryKind::folder ||
            !place.holds(opened))
            return SubFolderOpen::passedOver;
        return SubFolderOpen::opened;
    }

    struct SubFolder {
        QList<QByteArray> chain; // names from the category folder
        qsizetype pathLength;
    };

    bool collectFolders(Handle folder, const Place &place, QList<QByteArray> &chain, qsizetype pathLength,
                        std::vector<SubFolder> &out) const {
        QList<QByteArray> names;
        if (fileSystem_.listFolder(folder, names) != 0)
            return false;
        for (const QByteArray &name : std::as_const(names)) {
            CleanupEntryStatus status;
            if (fileSystem_.entryStatus(folder, name, status) != 0 ||
                status.kind != CleanupEntryKind::folder || !place.holds(status))
                continue;
            Handle child = CleanupFileSystem::invalidHandle;
            const SubFolderOpen open = openSubFolder(folder, name, place, child);
            FolderGuard guard(fileSystem_, child);
            if (open != SubFolderOpen::opened)
                continue;
            chain.append(name);
            const qsizetype length = pathLength + 1 + platform::cleanupNameText(name).size();
            std::vector<SubFolder> below;
            if (collectFolders(child, place, chain, length, below)) {
                out.push_back({chain, length});
                out.insert(out.end(), std::make_move_iterator(below.begin()),
                           std::make_move_iterator(below.end()));
            }
            chain.removeLast();
        }
        return true;
    }

    // Reopens the folder by its names from the category folder, without following links, and deletes it when
    // it has no entry at all. Errors leave it in place.
    void removeIfEmpty(const Root &root, const QList<QByteArray> &chain) const {
        std::vector<Handle> opened;
        Handle parent = root.handle;
        bool reached = true;
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            Handle next = CleanupFileSystem::invalidHandle;
            CleanupEntryStatus status;
            if (fileSystem_.openChildFolder(parent, chain[i], next) != 0) {
                reached = false;
                break;
            }
            opened.push_back(next);
            if (fileSystem_.folderStatus(next, status) != 0 || !root.place.holds(status)) {
                reached = false;
                break;
            }
            parent = next;
        }
        if (reached) {
            Handle target = CleanupFileSystem::invalidHandle;
            if (fileSystem_.openChildFolder(parent, chain.last(), target) == 0) {
                QList<QByteArray> names;
                CleanupEntryStatus status;
                const bool empty = fileSystem_.listFolder(target, names) == 0 && names.isEmpty() &&
                                   fileSystem_.folderStatus(target, status) == 0 && root.place.holds(status);
                fileSystem_.closeFolder(target);
                if (empty)
                    fileSystem_.removeEmptyFolder(parent, chain.last());
            }
        }
        for (Handle handle : opened)
            fileSystem_.closeFolder(handle);
    }

    const CleanupFileSystem &fileSystem_;
    QChar separator_;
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
    const CleanupWalk walker(*fileSystem_, style_);
    const QString currentFolder = environment_->currentFolder();
    QSet<QString> seen;
    CleanupReport report;
    for (const CleanupDefinition &definition : definitions(*environment_, *fileSystem_, style_)) {
        std::vector<CleanupWalk::Root> roots = walker.openRoots(definition);
        CleanupCategoryResult result{definition.id,         definition.title, definition.description, 0, 0,
                                     definition.preselected};
        auto count = [&](Handle, const QByteArray &, const QString &path, const CleanupEntryStatus &status) {
            const QString key = paths::normalizePath(path, style_, currentFolder);
            if (seen.contains(key))
                return;
            seen.insert(key);
            result.bytes += status.size;
            result.fileCount += 1;
        };
        for (qsizetype i = 0; i < definition.directories.size(); ++i) {
            const CleanupWalk::Root &root = roots[static_cast<size_t>(i)];
            if (!root.opened)
                continue;
            const auto cutoff = environment_->now() - definition.minimumAge;
            qint64 unreadable = 0;
            walker.walk(root.handle, definition.directories[i].path, root.place, cutoff, count, unreadable);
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
    const CleanupWalk walker(*fileSystem_, style_);
    const QString currentFolder = environment_->currentFolder();
    QSet<QString> seen;
    for (const CleanupDefinition &definition : definitions(*environment_, *fileSystem_, style_)) {
        if (!categoryIds.contains(definition.id))
            continue;
        std::vector<CleanupWalk::Root> roots = walker.openRoots(definition);
        for (qsizetype i = 0; i < definition.directories.size(); ++i) {
            const CleanupWalk::Root &root = roots[static_cast<size_t>(i)];
            if (!root.opened)
                continue;
            const QString rootKey =
                paths::normalizePath(definition.directories[i].path, style_, currentFolder);
            const auto cutoff = environment_->now() - definition.minimumAge;
            auto remove = [&](Handle parent, const QByteArray &name, const QString &path,
                              const CleanupEntryStatus &) {
                const QString key = paths::normalizePath(path, style_, currentFolder);
                if (seen.contains(key))
                    return;
                seen.insert(key);
                if (!paths::isInside(key, rootKey, style_)) {
                    totals.skippedFiles += 1;
                    return;
                }
                // Looked at again right before the delete, without following a link: still an old regular
                // file in its place. One another program has replaced by a fresh file since the walk read
                // it is younger now and stays; the delete itself judges the age once more.
                CleanupEntryStatus current;
                if (fileSystem_->entryStatus(parent, name, current) != 0 ||
                    current.kind != CleanupEntryKind::regularFile || !root.place.holds(current) ||
                    current.modified >= cutoff || fileSystem_->removeFile(parent, name, cutoff) != 0) {
                    totals.skippedFiles += 1;
                    return;
                }
                totals.freedBytes += current.size;
                totals.deletedFiles += 1;
            };
            walker.walk(root.handle, definition.directories[i].path, root.place, cutoff, remove,
                        totals.skippedFiles);
            walker.removeEmptyChildren(root);
        }
        walker.closeRoots(roots);
    }
    return totals;
}

} // namespace vyn
