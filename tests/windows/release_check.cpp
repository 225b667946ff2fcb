// vyn-release-check: what the installer's trial under Wine (scripts/windows_release_test.sh) asks of the
// Windows program itself, answered by the program's own code and by Windows' own reading of a file.
//
//   vyn-release-check installer-arguments
//       prints the arguments the updater starts the installer with (appInstallerArguments), one a line;
//   vyn-release-check program FILE VERSION
//       checks the resources of the installed vyn-core.exe at FILE as Windows reads them: the first icon
//       group with every size from 16 to 256 px, each image one Windows can make an icon of; the version
//       information (FileVersion, ProductVersion, ProductName "VYN Core", the Portuguese FileDescription with
//       its accents, the fixed version numbers) of VERSION; the manifest (Windows 10 and 11, asInvoker,
//       PerMonitorV2). When VERSION is this build's own, also that the updater's running version
//       (AppUpdateService::currentVersion after a check) is the one of the version information;
//   vyn-release-check running
//       prints each running vyn-core.exe, one a line: its full path and the ProductVersion of that file;
//   vyn-release-check digest CHECKSUM-FILE INSTALLER
//       reads CHECKSUM-FILE with the updater's checksum reader and compares its digest with the SHA-256 of
//       INSTALLER as the updater computes it: exit code 0 when they agree, 1 when not.
//
// Prints one line per failed check ("FAILED file:line: ...") and exits non-zero when any failed.

#include "services/update/app_update_service.h"
#include "support/run_task.h"
#include "windows/windows_checks.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vyn;
using namespace vyn::windows_checks;

const wchar_t *wide(const QString &text) {
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

void print(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A release feed without releases: the check then only reads the running version.
class EmptyFeed : public AppUpdateTransport {
public:
    QCoro::Task<QString> getText(QUrl) const override { co_return QStringLiteral("[]"); }
    QCoro::Task<void> download(QUrl, QString, qint64, Progress) const override { co_return; }
};

QString updaterRunningVersion() {
    AppUpdateCollaborators collaborators;
    collaborators.transport = std::make_shared<EmptyFeed>();
    AppUpdateService service(AppUpdateSettings{}, collaborators);
    test::runTask(service.checkForUpdates());
    CHECK(service.state() == AppUpdateState::upToDate);
    return service.currentVersion();
}

// ----- version information

struct VersionInformation {
    QString fileVersion;
    QString productVersion;
    QString productName;
    QString fileDescription;
    QString fixedFileVersion;
    QString fixedProductVersion;
};

std::optional<VersionInformation> readVersionInformation(const QString &file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide(file), &ignored);
    if (size == 0)
        return std::nullopt;
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfoW(wide(file), 0, size, block.data()))
        return std::nullopt;
    const auto text = [&block](const QString &name) {
        void *value = nullptr;
        UINT length = 0;
        const QString path = QStringLiteral("\\StringFileInfo\\041604B0\\") + name;
        if (!VerQueryValueW(block.constData(), wide(path), &value, &length) || !value || length == 0)
            return QString();
        return QString::fromWCharArray(static_cast<const wchar_t *>(value)).trimmed();
    };
    VersionInformation information{text(QStringLiteral("FileVersion")), text(QStringLiteral("ProductVersion")),
                                   text(QStringLiteral("ProductName")), text(QStringLiteral("FileDescription")),
                                   {}, {}};
    void *fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.constData(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *info = static_cast<const VS_FIXEDFILEINFO *>(fixed);
        const auto numbers = [](DWORD high, DWORD low) {
            return QStringLiteral("%1.%2.%3.%4")
                .arg(HIWORD(high)).arg(LOWORD(high)).arg(HIWORD(low)).arg(LOWORD(low));
        };
        information.fixedFileVersion = numbers(info->dwFileVersionMS, info->dwFileVersionLS);
        information.fixedProductVersion = numbers(info->dwProductVersionMS, info->dwProductVersionLS);
    }
    return information;
}

// ----- icon and manifest

// The first name of a resource type: a number, or a text that lives only during the enumeration.
struct ResourceName {
    ULONG_PTR number = 0;
    std::wstring text;
    LPCWSTR get() const { return text.empty() ? MAKEINTRESOURCEW(number) : text.c_str(); }
};

BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto *first = reinterpret_cast<std::optional<ResourceName> *>(found);
    if (IS_INTRESOURCE(name))
        *first = ResourceName{reinterpret_cast<ULONG_PTR>(name), {}};
    else
        *first = ResourceName{0, name};
    return FALSE;
}

QByteArray resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC resource = FindResourceW(module, name, type);
    if (!resource)
        return {};
    HGLOBAL loaded = LoadResource(module, resource);
    const void *data = loaded ? LockResource(loaded) : nullptr;
    return data ? QByteArray(static_cast<const char *>(data), qsizetype(SizeofResource(module, resource)))
                : QByteArray();
}

// The sizes of the first icon group whose images Windows turns into icons.
QList<int> iconSizes(HMODULE module) {
    std::optional<ResourceName> first;
    EnumResourceNamesW(module, RT_GROUP_ICON, firstName, reinterpret_cast<LONG_PTR>(&first));
    if (!first)
        return {};
    const QByteArray group = resourceBytes(module, first->get(), RT_GROUP_ICON);
    if (group.size() < 6)
        return {};
    const auto word = [&group](qsizetype at) {
        return int(quint8(group[at])) | (int(quint8(group[at + 1])) << 8);
    };
    const int count = word(4);
    QList<int> sizes;
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
        const qsizetype entry = 6 + 14 * i;
        const int width = quint8(group[entry]) == 0 ? 256 : quint8(group[entry]);
        const int id = word(entry + 12);
        QByteArray image = resourceBytes(module, MAKEINTRESOURCEW(id), RT_ICON);
        HICON icon = image.isEmpty() ? nullptr
                                     : CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()),
                                                                DWORD(image.size()), TRUE, 0x00030000, width,
                                                                width, LR_DEFAULTCOLOR);
        if (icon) {
            sizes.append(width);
            DestroyIcon(icon);
        } else {
            print(QStringLiteral("    the %1 px icon image is not one Windows reads").arg(width));
        }
    }
    return sizes;
}

int checkProgram(const QString &file, const QString &version) {
    const std::optional<VersionInformation> information = readVersionInformation(file);
    CHECK(information.has_value());
    if (information) {
        CHECK_EQ(information->fileVersion, version);
        CHECK_EQ(information->productVersion, version);
        CHECK_EQ(information->fixedFileVersion, version + QStringLiteral(".0"));
        CHECK_EQ(information->fixedProductVersion, version + QStringLiteral(".0"));
        CHECK_EQ(information->productName, QStringLiteral("VYN Core"));
        CHECK_EQ(information->fileDescription,
                 QStringLiteral("VYN Core: diagnóstico, desempenho e manutenção do PC"));
        print(QStringLiteral("Version information: %1 %2, \"%3\"")
                  .arg(information->productName, information->fileVersion, information->fileDescription));
        if (version == QStringLiteral(VYN_VERSION)) {
            // The updater compares the version it runs as; it must be the one Windows shows for the file.
            const QString running = updaterRunningVersion();
            CHECK_EQ(running, information->productVersion);
            print(QStringLiteral("The updater's running version: %1").arg(running));
        }
    }

    HMODULE module = LoadLibraryExW(wide(file), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(module != nullptr);
    if (!module)
        return 1;
    const QList<int> sizes = iconSizes(module);
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        if (!sizes.contains(size)) {
            CHECK(sizes.contains(size));
            print(QStringLiteral("    no %1 px icon").arg(size));
        }
    }
    QStringList sizeTexts;
    for (const int size : sizes)
        sizeTexts.append(QString::number(size));
    print(QStringLiteral("Icon: %1 px").arg(sizeTexts.join(QStringLiteral(", "))));

    const QString manifest = QString::fromUtf8(resourceBytes(module, MAKEINTRESOURCEW(1), RT_MANIFEST));
    FreeLibrary(module);
    CHECK(manifest.contains(QStringLiteral("level=\"asInvoker\"")));
    CHECK(manifest.contains(QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")));
    CHECK(manifest.contains(QStringLiteral(">PerMonitorV2</dpiAwareness>")));
    print(QStringLiteral("Manifest: %1 characters").arg(manifest.size()));
    return failures == 0 ? 0 : 1;
}

int listRunningPrograms() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 2;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (QString::fromWCharArray(entry.szExeFile).compare(QStringLiteral("vyn-core.exe"), Qt::CaseInsensitive))
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        wchar_t path[MAX_PATH * 4];
        DWORD length = DWORD(std::size(path));
        if (process && QueryFullProcessImageNameW(process, 0, path, &length)) {
            const QString file = QString::fromWCharArray(path, int(length));
            const std::optional<VersionInformation> information = readVersionInformation(file);
            print(file + QLatin1Char(' ') + (information ? information->productVersion : QStringLiteral("?")));
        }
        if (process)
            CloseHandle(process);
    }
    CloseHandle(snapshot);
    return 0;
}

int checkDigest(const QString &checksumFile, const QString &installer) {
    QFile file(checksumFile);
    if (!file.open(QIODevice::ReadOnly)) {
        print(QStringLiteral("FAILED: cannot read %1").arg(checksumFile));
        return 2;
    }
    const std::optional<QString> published = appUpdateChecksumFileSha256(QString::fromUtf8(file.readAll()));
    if (!published) {
        print(QStringLiteral("The checksum file holds no digest for VYN-Core-Setup.exe"));
        return 1;
    }
    const QString actual = appUpdateFileSha256(installer);
    print(QStringLiteral("Published %1, file %2").arg(*published, actual));
    return *published == actual ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("installer-arguments") && arguments.size() == 1) {
        for (const QString &argument : appInstallerArguments())
            print(argument);
        return 0;
    }
    if (arguments.value(0) == QLatin1String("running") && arguments.size() == 1)
        return listRunningPrograms();
    if (arguments.value(0) == QLatin1String("program") && arguments.size() == 3)
        return checkProgram(arguments[1], arguments[2]);
    if (arguments.value(0) == QLatin1String("digest") && arguments.size() == 3)
        return checkDigest(arguments[1], arguments[2]);
    std::fprintf(stderr, "usage: vyn-release-check installer-arguments | program FILE VERSION | running | "
                         "digest CHECKSUM-FILE INSTALLER\n");
    return 2;
}
