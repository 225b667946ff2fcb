// HTTPS as the Windows program speaks it, through Qt's Windows TLS backend: the backend loaded from the
// program's own plugins; the self-updater's whole chain, from the shell's automatic check to the started
// installer and the shell's request to end the program; each refusal of the updater; and the game header
// pictures of the picture cache. The servers are tests/windows/https_release_server.py on 127.0.0.1, which
// scripts/windows_code_test.sh starts beside the program with the folder "servidor https": two whose
// certificate comes from the test's throw-away authority (given to the updater and the picture cache as their
// extra authority, never put into any store), one of them sending the authority's certificate with its own,
// and one whose certificate comes from an authority nobody is given. The installer they hand out is a copy
// of vyn-argument-recorder.exe, which records the arguments it was started with; the PowerShell stand-in
// answers the Authenticode check.

#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/shell/vyn_core_shell.h"
#include "services/update/app_update_service.h"
#include "support/run_task.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_dialog.h"
#include "windows/game_header_fixture.h"
#include "windows/windows_checks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

using namespace vyn;
using namespace vyn::windows_checks;
using namespace std::chrono_literals;

// Read before any group of the program points %SystemRoot% elsewhere: the PowerShell stand-in stands there.
const QString realSystemRoot = qEnvironmentVariable("SystemRoot");

const QString testPublisher =
    QStringLiteral("CN=VYN Core Ensaio, O=VYN Core, L=Sao Paulo, S=Sao Paulo, C=BR");
const QString otherPublisher = QStringLiteral("CN=Outra Editora, O=Outra Editora, C=BR");
const QString installerPath = QStringLiteral("/releases/1.5.0/vyn-core-setup.exe");
const QString checksumPath = QStringLiteral("/releases/1.5.0/vyn-core-setup.exe.sha256");

// Sets a variable of this process's environment, which the programs it starts inherit, from UTF-16 text.
void setVariable(const char *name, const QString &value) {
    const std::wstring wideName = QString::fromLatin1(name).toStdWString();
    _wputenv_s(wideName.c_str(), value.toStdWString().c_str());
    SetEnvironmentVariableW(wideName.c_str(), value.toStdWString().c_str());
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> jsonLines(const QString &path) {
    QList<QJsonObject> lines;
    for (const QByteArray &line : readFile(path).split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

QString sha256Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Runs the event loop until `done` holds; false when `limit` passed first.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s) {
    const QDeadlineTimer deadline(limit);
    QTimer tick; // wakes the loop, so that the deadline is seen while nothing else happens
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The loopback servers and the files of these checks.
struct Servers {
    QString site;                     // the folder every server shows
    QString requests;                 // what they were asked: one JSON line a handshake or request
    quint16 trusted = 0;              // sends its certificate with the test authority's
    quint16 leaf = 0;                 // the same certificate alone
    quint16 stranger = 0;             // a certificate of an authority nobody is given
    QList<QSslCertificate> authority; // the test's authority
    QString data;                     // the checks' own files
    QByteArray installer;             // what the servers hand out as the installer

    QUrl url(const QString &path, quint16 port, const QString &host = QStringLiteral("localhost")) const {
        return QUrl(QStringLiteral("https://") + host + QLatin1Char(':') + QString::number(port) + path);
    }
    void serve(const QString &path, const QByteArray &bytes) const { writeFile(site + path, bytes); }
    QList<QJsonObject> requestsSince(qsizetype first) const { return jsonLines(requests).mid(first); }
    qsizetype requestCount() const { return jsonLines(requests).size(); }
};

std::optional<Servers> loadServers() {
    const QString home = QCoreApplication::applicationDirPath();
    const QString folder = home + QStringLiteral("/servidor https");
    const QJsonObject ports =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/ports.json"))).object();
    Servers servers;
    servers.site = folder + QStringLiteral("/site");
    servers.requests = folder + QStringLiteral("/requests.jsonl");
    servers.trusted = static_cast<quint16>(ports.value(QStringLiteral("trusted")).toInt());
    servers.leaf = static_cast<quint16>(ports.value(QStringLiteral("leaf")).toInt());
    servers.stranger = static_cast<quint16>(ports.value(QStringLiteral("stranger")).toInt());
    servers.authority = QSslCertificate::fromPath(folder + QStringLiteral("/authority.crt"), QSsl::Pem);
    servers.data = home + QStringLiteral("/dados https");
    servers.installer = readFile(home + QStringLiteral("/vyn-argument-recorder.exe"));
    if (servers.trusted == 0 || servers.leaf == 0 || servers.stranger == 0 || servers.authority.size() != 1 ||
        servers.installer.isEmpty()) {
        std::printf("FAILED: no loopback HTTPS servers, authority or installer under %s\n",
                    QDir::toNativeSeparators(folder).toUtf8().constData());
        std::fflush(stdout);
        return std::nullopt;
    }
    QDir(servers.data).removeRecursively();
    QDir().mkpath(servers.data);
    return servers;
}

// The servers, once; a check that finds none fails.
const Servers *servers() {
    static const std::optional<Servers> loaded = loadServers();
    CHECK(loaded.has_value());
    return loaded ? &*loaded : nullptr;
}

// ----- the TLS backend

QElapsedTimer httpsClock; // the time of this file's groups, from the first

void tlsBackendIsWindowsOwnFromTheProgramsFolder() {
    httpsClock.start();
    const QString active = QSslSocket::activeBackend();
    const QStringList available = QSslSocket::availableBackends();
    std::printf("    TLS backends: %s; active: %s\n",
                available.join(QStringLiteral(", ")).toUtf8().constData(), active.toUtf8().constData());
    CHECK_EQ(active, QStringLiteral("schannel"));
    CHECK(available.contains(QStringLiteral("schannel")));
    CHECK(QSslSocket::supportsSsl());

    wchar_t loaded[MAX_PATH] = {};
    const HMODULE plugin = GetModuleHandleW(L"qschannelbackend.dll");
    CHECK(plugin != nullptr);
    if (plugin)
        GetModuleFileNameW(plugin, loaded, MAX_PATH);
    const QString expected = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/tls/qschannelbackend.dll"));
    CHECK_EQ(QString::fromWCharArray(loaded).toLower(), expected.toLower());
}

// ----- the updater

QString stateName(AppUpdateState state) {
    switch (state) {
    case AppUpdateState::idle:
        return QStringLiteral("idle");
    case AppUpdateState::checking:
        return QStringLiteral("checking");
    case AppUpdateState::upToDate:
        return QStringLiteral("upToDate");
    case AppUpdateState::available:
        return QStringLiteral("available");
    case AppUpdateState::downloading:
        return QStringLiteral("downloading");
    case AppUpdateState::verifying:
        return QStringLiteral("verifying");
    case AppUpdateState::launchingInstaller:
        return QStringLiteral("launchingInstaller");
    case AppUpdateState::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("?");
}

// The phases an updater went through, each with the time it began at.
struct StateLog {
    QElapsedTimer clock;
    QList<std::pair<AppUpdateState, qint64>> steps;

    void follow(AppUpdateService &service) {
        clock.start();
        QObject::connect(&service, &AppUpdateService::changed, &service, [this, &service] {
            if (steps.isEmpty() || steps.last().first != service.state())
                steps.append({service.state(), clock.elapsed()});
        });
    }
    QString names() const {
        QStringList names;
        for (const auto &[state, at] : steps)
            names.append(stateName(state));
        return names.join(QStringLiteral(" > "));
    }
    void print() const {
        QStringList shown;
        for (const auto &[state, at] : steps)
            shown.append(stateName(state) + QLatin1Char(' ') + QString::number(at) + QStringLiteral(" ms"));
        std::printf("    states: %s\n", shown.join(QStringLiteral(", ")).toUtf8().constData());
        std::fflush(stdout);
    }
};

// The files under the updater's folder, relative to it.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

void printFilesLeft(const QString &updates) {
    const QStringList files = filesUnder(updates);
    std::printf("    files left in %s: %s\n", QDir::toNativeSeparators(updates).toUtf8().constData(),
                files.isEmpty() ? "none" : files.join(QStringLiteral(", ")).toUtf8().constData());
    std::fflush(stdout);
}

// One release 1.5.0 whose installer asset "vyn-core-setup.exe" is at `installer` with `size`, and whose
// ".sha256" asset is the servers' checksum file.
QByteArray feedOf(const Servers &servers, const QUrl &installer, qint64 size) {
    const QJsonObject setup{{QStringLiteral("name"), QStringLiteral("vyn-core-setup.exe")},
                            {QStringLiteral("browser_download_url"), installer.toString(QUrl::FullyEncoded)},
                            {QStringLiteral("size"), size}};
    const QJsonObject checksum{
        {QStringLiteral("name"), QStringLiteral("vyn-core-setup.exe.sha256")},
        {QStringLiteral("browser_download_url"), servers.url(checksumPath, servers.trusted).toString()},
        {QStringLiteral("size"), 84}};
    const QJsonObject release{
        {QStringLiteral("tag_name"), QStringLiteral("v1.5.0")},
        {QStringLiteral("html_url"),
         servers.url(QStringLiteral("/releases/tag/v1.5.0"), servers.trusted).toString()},
        {QStringLiteral("body"), QStringLiteral("Correções da versão 1.5.0.")},
        {QStringLiteral("draft"), false},
        {QStringLiteral("prerelease"), false},
        {QStringLiteral("assets"), QJsonArray{setup, checksum}}};
    return QJsonDocument(QJsonArray{release}).toJson(QJsonDocument::Compact);
}

QByteArray checksumFile(const QString &digest) {
    return digest.toLatin1() + "  vyn-core-setup.exe\n";
}

AppUpdateSettings updaterSettings(const Servers &servers, const QString &feed) {
    AppUpdateSettings settings;
    settings.releasesUri = servers.url(QStringLiteral("/feeds/") + feed, servers.trusted);
    settings.trustedHosts = {QStringLiteral("localhost")};
    settings.trustedHostDomain.clear();
    settings.expectedPublisher = testPublisher;
    settings.extraCaCertificates = servers.authority;
    return settings;
}

// Where the updater keeps its files when LOCALAPPDATA is `localAppData`, and the PowerShell stand-in
// answering the Authenticode check with a valid signature of `subject`; the stand-in's runs go to
// `standInLog`.
struct UpdaterPlaces {
    QString localAppData;
    QString updates;
    QString standInLog;
    QString recorderLog;

    UpdaterPlaces(const Servers &servers, const QString &name, const QString &subject) {
        const QString folder = servers.data + QLatin1Char('/') + name;
        localAppData = folder + QStringLiteral("/Local AppData");
        updates = localAppData + QStringLiteral("/VYN Core/updates");
        standInLog = folder + QStringLiteral("/powershell.jsonl");
        recorderLog = folder + QStringLiteral("/instalador.log");
        const QString answer = folder + QStringLiteral("/assinatura.json");
        writeFile(answer, QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("Valid")},
                                                    {QStringLiteral("statusMessage"),
                                                     QStringLiteral("Signature verified.")},
                                                    {QStringLiteral("subject"), subject}})
                              .toJson(QJsonDocument::Compact));
        QDir().mkpath(localAppData);
        setVariable("SystemRoot", realSystemRoot);
        setVariable("WINDIR", realSystemRoot);
        setVariable("LOCALAPPDATA", QDir::toNativeSeparators(localAppData));
        setVariable("VYN_STANDIN_ANSWER", answer);
        setVariable("VYN_STANDIN_LOG", standInLog);
        setVariable("VYN_RECORDER_LOG", recorderLog);
    }
    ~UpdaterPlaces() {
        for (const char *name : {"VYN_STANDIN_ANSWER", "VYN_STANDIN_LOG", "VYN_RECORDER_LOG"})
            qunsetenv(name);
    }

    // The installer's runs so far, one list of arguments a run.
    QList<QStringList> installerRuns() const {
        QList<QStringList> runs;
        for (const QString &line : QString::fromUtf8(readFile(recorderLog)).split(u'\n', Qt::SkipEmptyParts))
            runs.append(line.split(QChar(0x1F)));
        return runs;
    }
};

// The installer path the Authenticode script of a stand-in run reads (its one Base64 literal).
QString authenticodePathOf(const QJsonObject &run) {
    static const QRegularExpression literal(QStringLiteral(R"(FromBase64String\('([A-Za-z0-9+/=]*)'\))"));
    const QRegularExpressionMatch match = literal.match(run.value(QStringLiteral("script")).toString());
    return match.hasMatch() ? QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1()))
                            : QString();
}

QString header(const QJsonObject &request, const char *name) {
    return request.value(QStringLiteral("headers")).toObject().value(QLatin1String(name)).toString();
}

// The requests for `path` (query left out) among `requests`.
QList<QJsonObject> requestsFor(const QList<QJsonObject> &requests, const QString &path) {
    QList<QJsonObject> found;
    for (const QJsonObject &request : requests)
        if (request.value(QStringLiteral("path")).toString().section(u'?', 0, 0) == path)
            found.append(request);
    return found;
}

// Qt's Windows backend hands the authorities of the settings to Windows' chain engine as a store of their
// own; a server that sends only its own certificate is then proved through that store alone.
void givenAuthorityAloneCompletesAServersChain() {
    const Servers *found = servers();
    if (!found)
        return;
    const Servers &servers = *found;
    servers.serve(QStringLiteral("/feeds/vazio.json"), "[]");
    const IoAppUpdateTransport transport(updaterSettings(servers, QStringLiteral("vazio.json")));
    try {
        CHECK_EQ(test::runTask(
                     transport.getText(servers.url(QStringLiteral("/feeds/vazio.json"), servers.leaf)), 60s),
                 QStringLiteral("[]"));
    } catch (const AppUpdateConnectionError &error) {
        if (!underWine()) {
            std::printf("    %s\n", error.what());
            CHECK(!"a server sending only its own certificate was refused");
            return;
        }
        wineCannot(
            QStringLiteral("a server that sends only its own certificate, its authority given in the "
                           "updater's settings (%1): Qt hands Windows the authority as a PKCS#12 blob "
                           "without a key (PFXImportCertStore), which Wine's crypt32 does not import "
                           "(GnuTLS: \"The requested data were not available.\"); the servers here "
                           "send their authority's certificate with their own, and Qt holds that root to "
                           "the given authorities")
                .arg(QString::fromUtf8(error.what())));
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
        CHECK(!"the request failed otherwise");
    }
}

// The program's own start of the check: the shell on test controllers (a scan that fails at once, so that no
// screen asks for pictures of the network), its automatic check once the boot screen is gone, the offer
// accepted with "ATUALIZAR AGORA"; the updater with the program's transport, Authenticode check, installer
// start and updates folder.
void updateChainRunsFromTheShellToTheStartedInstaller() {
    const Servers *found = servers();
    if (!found)
        return;
    const Servers &servers = *found;
    const QString digest = sha256Of(servers.installer);
    servers.serve(installerPath, servers.installer);
    servers.serve(checksumPath, checksumFile(digest));
    servers.serve(QStringLiteral("/feeds/release.json"),
                  feedOf(servers, servers.url(installerPath, servers.trusted), servers.installer.size()));
    const UpdaterPlaces places(servers, QStringLiteral("cadeia"), testPublisher);
    const qsizetype firstRequest = servers.requestCount();

    HardwareInventoryController inventory(
        []() -> QCoro::Task<HardwareInventory> {
            throw std::runtime_error("no hardware scan in these checks");
            co_return HardwareInventory{};
        },
        [](const HardwareInventory &) { return QList<UpgradeRecommendation>{}; },
        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
    CleanupController cleanup(CleanupController::Jobs{[] { return CleanupReport{}; },
                                                      [](const QStringList &) {
                                                          return CleanupExecutionResult{};
                                                      }});
    std::optional<int> exitCode;
    VynCoreShellOptions options;
    options.startupMinimum = 240ms;
    options.startupMaximum = 5000ms;
    options.startupFade = 42ms;
    options.startupRemoval = 43ms;
    options.pageTransition = 26ms;
    options.inventory = &inventory;
    options.cleanup = &cleanup;
    options.updateSettings = updaterSettings(servers, QStringLiteral("release.json"));
    options.updateCollaborators.platformVersion = [] {
        return QStringLiteral("1.4.0");
    };
    options.exitProgram = [&exitCode](int code) {
        exitCode = code;
    };
    StorePriceService stores;
    StateLog log;
    VynCoreShell shell(stores, false, false, false, false, options);
    log.follow(*shell.updateService());
    shell.resize(1380, 860);
    shell.show();

    QAbstractButton *install = nullptr;
    CHECK(waitUntil([&] {
        install = shell.updateDialog()
                      ? shell.findChild<QAbstractButton *>(QStringLiteral("install-app-update"))
                      : nullptr;
        return install != nullptr || shell.updateService()->state() == AppUpdateState::error;
    }));
    if (install)
        install->click();
    CHECK(waitUntil([&] { return exitCode || shell.updateService()->state() == AppUpdateState::error; }));
    log.print();
    if (const std::optional<QString> &message = shell.updateService()->errorMessage())
        std::printf("    error: %s\n", message->toUtf8().constData());
    CHECK_EQ(log.names(),
             QStringLiteral("checking > available > downloading > verifying > launchingInstaller"));
    CHECK(exitCode == 0);
    CHECK(shell.updateService()->receivedBytes() == servers.installer.size());
    CHECK(shell.updateService()->downloadProgress() == 1.0);

    // The installer lies where the updater keeps it, with the published digest, and was started with the five
    // arguments.
    const QString target = places.updates + QStringLiteral("/1.5.0/VYN-Core-Setup.exe");
    CHECK_EQ(sha256Of(readFile(target)), digest);
    CHECK(waitUntil([&] { return !places.installerRuns().isEmpty(); }, 20s));
    const QList<QStringList> runs = places.installerRuns();
    CHECK(runs.size() == 1);
    if (!runs.isEmpty())
        CHECK_EQ(
            runs.first().join(u'|'),
            QStringLiteral("/SILENT|/CLOSEAPPLICATIONS|/NORESTARTAPPLICATIONS|/SUPPRESSMSGBOXES|/NORESTART"));
    printFilesLeft(places.updates);

    // The Authenticode check read that file, by its native path.
    const QList<QJsonObject> checks = jsonLines(places.standInLog);
    CHECK(checks.size() == 1);
    if (!checks.isEmpty())
        CHECK_EQ(authenticodePathOf(checks.first()), QDir::toNativeSeparators(target));

    // The feed and the checksum went out with the updater's headers, the download with its own.
    const QList<QJsonObject> requests = servers.requestsSince(firstRequest);
    const QList<QJsonObject> feeds = requestsFor(requests, QStringLiteral("/feeds/release.json"));
    const QList<QJsonObject> checksums = requestsFor(requests, checksumPath);
    const QList<QJsonObject> downloads = requestsFor(requests, installerPath);
    CHECK(feeds.size() == 1 && checksums.size() == 1 && downloads.size() == 1);
    for (const QList<QJsonObject> &texts : {feeds, checksums}) {
        for (const QJsonObject &request : texts) {
            CHECK_EQ(header(request, "user-agent"), QStringLiteral("VYN-Core-Updater/1.0"));
            CHECK_EQ(header(request, "accept"), QStringLiteral("application/vnd.github+json"));
            CHECK_EQ(header(request, "x-github-api-version"), QStringLiteral("2026-03-10"));
        }
    }
    for (const QJsonObject &request : downloads) {
        CHECK_EQ(header(request, "user-agent"), QStringLiteral("VYN-Core-Updater/1.0"));
        CHECK_EQ(header(request, "accept"), QStringLiteral("application/octet-stream"));
    }
}

// A release the updater must refuse, and the sentence it refuses it with.
struct Refusal {
    const char *name;
    QUrl installer;         // where the feed says the installer is
    QString checksumDigest; // the digest the checksum file publishes
    QString publisher;      // the signer the Authenticode answer names
    QString message;        // the updater's own sentence
    QString states;         // the phases it goes through
    QString neverRequested; // a path no server may have been asked for (empty: none)
};

QList<Refusal> refusals(const Servers &servers) {
    const qint64 size = servers.installer.size();
    const qint64 overCap = size + 10485760 + 1;
    const QString digest = sha256Of(servers.installer);
    const QString checked = QStringLiteral("checking > available > downloading > verifying > error");
    const QString refusedInDownload = QStringLiteral("checking > available > downloading > error");
    const auto withQuery = [&](const QString &name, const QString &value) {
        QUrl url = servers.url(installerPath, servers.trusted);
        url.setQuery(name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
        return url;
    };
    const QUrl elsewhere = servers.url(QStringLiteral("/desvio/vyn-core-setup.exe"), servers.trusted,
                                       QStringLiteral("127.0.0.1"));
    return {
        {"a server certificate from an authority that was not given",
         servers.url(installerPath, servers.stranger),
         digest,
         testPublisher,
         QStringLiteral("Sem conexão com o servidor de atualizações."),
         refusedInDownload,
         {}},
        {"a checksum that does not match",
         servers.url(installerPath, servers.trusted),
         sha256Of("outro"),
         testPublisher,
         QStringLiteral("A assinatura SHA-256 do instalador não confere."),
         checked,
         {}},
        {"an Authenticode answer naming another publisher",
         servers.url(installerPath, servers.trusted),
         digest,
         otherPublisher,
         QStringLiteral("O instalador foi assinado por um editor diferente do esperado."),
         checked,
         {}},
        {"a redirect to a host that is not trusted",
         withQuery(QStringLiteral("redirect"), elsewhere.toString()), digest, testPublisher,
         QStringLiteral("Endereço de atualização não confiável: ") + elsewhere.toString(), refusedInDownload,
         QStringLiteral("/desvio/vyn-core-setup.exe")},
        {"a body cut short",
         withQuery(QStringLiteral("cut"), QString::number(size / 2)),
         digest,
         testPublisher,
         QStringLiteral("Download incompleto do instalador."),
         refusedInDownload,
         {}},
        {"a body larger than its published size allows",
         withQuery(QStringLiteral("extra"), QString::number(overCap)),
         digest,
         testPublisher,
         QStringLiteral("Instalador ultrapassou o limite permitido."),
         refusedInDownload,
         {}},
        {"a declared length larger than its published size allows",
         withQuery(QStringLiteral("declare"), QString::number(size + overCap)),
         digest,
         testPublisher,
         QStringLiteral("Instalador maior que o limite permitido."),
         refusedInDownload,
         {}},
    };
}

void updaterRefusesEachUnprovenInstaller() {
    const Servers *found = servers();
    if (!found)
        return;
    const Servers &servers = *found;
    servers.serve(installerPath, servers.installer);
    int number = 0;
    for (const Refusal &refusal : refusals(servers)) {
        ++number;
        std::printf("    %s\n", refusal.name);
        const QString feed = QStringLiteral("recusa-%1.json").arg(number);
        servers.serve(QStringLiteral("/feeds/") + feed,
                      feedOf(servers, refusal.installer, servers.installer.size()));
        servers.serve(checksumPath, checksumFile(refusal.checksumDigest));
        const UpdaterPlaces places(servers, QStringLiteral("recusa %1").arg(number), refusal.publisher);
        const qsizetype firstRequest = servers.requestCount();

        AppUpdateCollaborators collaborators;
        collaborators.platformVersion = [] {
            return QStringLiteral("1.4.0");
        };
        StateLog log;
        AppUpdateService service(updaterSettings(servers, feed), collaborators);
        log.follow(service);
        std::optional<AppUpdateInfo> info;
        bool launched = true;
        try {
            info = test::runTask(service.checkForUpdates(), 60s);
            if (info)
                launched = test::runTask(service.downloadAndLaunch(*info), 90s);
        } catch (const std::exception &error) {
            std::printf("    %s\n", error.what());
        }
        log.print();
        CHECK(info.has_value());
        CHECK(!launched);
        CHECK_EQ(log.names(), refusal.states);
        CHECK_EQ(service.errorMessage().value_or(QString()), refusal.message);
        // No installer started, no file left; the folders stay.
        CHECK(places.installerRuns().isEmpty());
        CHECK(filesUnder(places.updates).isEmpty());
        printFilesLeft(places.updates);
        if (!refusal.neverRequested.isEmpty())
            CHECK(requestsFor(servers.requestsSince(firstRequest), refusal.neverRequested).isEmpty());
    }
    // The stranger's server was reached, and asked for nothing: the updater refused its certificate first.
    int handshakes = 0;
    for (const QJsonObject &entry : jsonLines(servers.requests)) {
        if (entry.value(QStringLiteral("server")).toString() != QLatin1String("stranger"))
            continue;
        CHECK(entry.value(QStringLiteral("path")).isUndefined());
        handshakes += entry.value(QStringLiteral("handshake")).isString();
    }
    CHECK(handshakes >= 1);
}

// ----- the game pictures

void gamePicturesArriveOverHttpsFromTheTestAuthorityOnly() {
    const Servers *found = servers();
    if (!found)
        return;
    const Servers &servers = *found;
    // The game header fixture, served where the store serves a game's header.
    const QString picturePath = QStringLiteral("/steam/apps/570/header.jpg");
    const QString file = servers.site + picturePath;
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile served(file);
        const QByteArray bytes = gameHeaderFixture();
        CHECK(!bytes.isEmpty() && served.open(QIODevice::WriteOnly) && served.write(bytes) == bytes.size());
    }

    const struct {
        const char *name;
        bool givenAuthority;
        quint16 port;
        bool pictured;
    } cases[] = {
        {"the test authority given, its server", true, servers.trusted, true},
        {"the test authority given, the stranger's server", true, servers.stranger, false},
        {"no authority given, the test's server", false, servers.trusted, false},
    };
    for (const auto &pictureCase : cases) {
        NetworkPictureCacheOptions options;
        if (pictureCase.givenAuthority)
            options.extraCaCertificates = servers.authority;
        NetworkPictureCache cache(options);
        QObject receiver;
        std::optional<QImage> picture;
        QElapsedTimer clock;
        clock.start();
        NetworkPictureRequest request;
        request.url = servers.url(picturePath, pictureCase.port);
        cache.fetch(request, &receiver, [&picture](const QImage &image) { picture = image; });
        CHECK(waitUntil([&] { return picture.has_value(); }, 60s));
        std::printf("    %s: %s in %lld ms\n", pictureCase.name,
                    picture && !picture->isNull() ? "a picture" : "no picture",
                    static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        if (!picture)
            continue;
        CHECK(picture->isNull() != pictureCase.pictured);
        if (!pictureCase.pictured || picture->isNull())
            continue;
        CHECK(isGameHeaderFixture(*picture));
    }
}

// ----- what these runs cannot show

void whatTheseRunsCannotShow() {
    std::printf("    the HTTPS groups took %lld ms\n", static_cast<long long>(httpsClock.elapsed()));
    std::fflush(stdout);
    if (!underWine())
        return;
    wineCannot(
        QStringLiteral("the TLS handshakes ran through Wine's schannel, which sits on GnuTLS and Wine's "
                       "crypt32: how Windows' own schannel checks these chains (revocation of the "
                       "test authority's certificates among it) is not shown here"));
}

VYN_WINDOWS_CHECK_GROUP(tlsBackendIsWindowsOwnFromTheProgramsFolder);
VYN_WINDOWS_CHECK_GROUP(givenAuthorityAloneCompletesAServersChain);
VYN_WINDOWS_CHECK_GROUP(updateChainRunsFromTheShellToTheStartedInstaller);
VYN_WINDOWS_CHECK_GROUP(updaterRefusesEachUnprovenInstaller);
VYN_WINDOWS_CHECK_GROUP(gamePicturesArriveOverHttpsFromTheTestAuthorityOnly);
VYN_WINDOWS_CHECK_GROUP(whatTheseRunsCannotShow);

} // namespace
