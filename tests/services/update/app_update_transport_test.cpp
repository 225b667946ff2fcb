#include "domain/errors.h"
#include "services/update/app_update_test_support.h"
#include "support/run_task.h"
#include "support/test_tls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using namespace vyn;
using namespace vyn::test;

namespace {

const TestCertificates &certificates() {
    static const TestCertificates generated = generateTestCertificates();
    return generated;
}

// Only 127.0.0.1 is trusted; "localhost" reaches the same machine but is not.
AppUpdateSettings loopbackSettings() {
    AppUpdateSettings settings;
    settings.trustedHosts = {QStringLiteral("127.0.0.1")};
    settings.trustedHostDomain.clear();
    settings.extraCaCertificates = {certificates().caCertificate};
    settings.connectTimeout = 10s;
    settings.sendTimeout = 10s;
    settings.idleTimeout = 10s;
    return settings;
}

QString messageOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const AppUpdateHttpError &error) {
        return error.message();
    } catch (const FormatError &error) {
        return error.message();
    } catch (const AppUpdateConnectionError &) {
        return QStringLiteral("<connection>");
    } catch (const TimeoutException &) {
        return QStringLiteral("<timeout>");
    } catch (const std::exception &error) {
        return QStringLiteral("<other> ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("<none>");
}

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(AppUpdateTransport, TextOverHttpsWithTheUpdaterHeaders) {
    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/feed", LoopbackReply::ok("[\"olá\"]", "application/json"));
    server.route("/moved", LoopbackReply::redirect(302, "/moved-again"));
    server.route("/moved-again", LoopbackReply::redirect(307, "/moved-last"));
    server.route("/moved-last", LoopbackReply::redirect(308, "/feed"));
    const IoAppUpdateTransport transport(loopbackSettings());

    EXPECT_EQ(runTask(transport.getText(server.url(QStringLiteral("/moved?per_page=20")))),
              QStringLiteral("[\"olá\"]"));
    ASSERT_EQ(server.requests().size(), 4);
    const LoopbackRequest &request = server.requests().last();
    EXPECT_EQ(request.target, QByteArray("/feed"));
    EXPECT_EQ(request.headers.value("user-agent"), QByteArray("VYN-Core-Updater/1.0"));
    EXPECT_EQ(request.headers.value("accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(request.headers.value("x-github-api-version"), QByteArray("2026-03-10"));
}

TEST(AppUpdateTransport, UntrustedAddressesAreNeverContacted) {
    LoopbackHttpServer plain;
    plain.start();
    plain.route("/feed", LoopbackReply::ok("[]"));
    LoopbackHttpServer other(certificates());
    other.start();
    other.route("/feed", LoopbackReply::ok("[]"));
    LoopbackHttpServer trusted(certificates());
    trusted.start();
    trusted.route("/to-other-host",
                  LoopbackReply::redirect(
                      302, other.url(QStringLiteral("/feed"), QStringLiteral("localhost")).toEncoded()));
    trusted.route("/to-http", LoopbackReply::redirect(301, plain.url(QStringLiteral("/feed")).toEncoded()));
    trusted.route("/to-user-info",
                  LoopbackReply::redirect(307, "https://user:secret@127.0.0.1:" +
                                                   QByteArray::number(other.serverPort()) + "/feed"));
    const IoAppUpdateTransport transport(loopbackSettings());

    const QUrl httpFeed = plain.url(QStringLiteral("/feed"));
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(httpFeed)); }),
              QStringLiteral("Endereço de atualização não confiável: ") + httpFeed.toString());
    const QUrl otherHost = other.url(QStringLiteral("/feed"), QStringLiteral("localhost"));
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(trusted.url(QStringLiteral("/to-other-host")))); }),
              QStringLiteral("Endereço de atualização não confiável: ") + otherHost.toString());
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(trusted.url(QStringLiteral("/to-http")))); }),
              QStringLiteral("Endereço de atualização não confiável: ") + httpFeed.toString());
    // The address is shown without its user information: the password never reaches the screen.
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(trusted.url(QStringLiteral("/to-user-info")))); }),
              QStringLiteral("Endereço de atualização não confiável: https://127.0.0.1:") +
                  QString::number(other.serverPort()) + QStringLiteral("/feed"));
    EXPECT_EQ(plain.connectionCount(), 0);
    EXPECT_EQ(other.connectionCount(), 0);
    EXPECT_EQ(trusted.requests().size(), 3);
}

TEST(AppUpdateTransport, TextFailures) {
    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/missing", LoopbackReply::status(404, "{}"));
    server.route("/announced", LoopbackReply::generated(16, 2097153));
    server.route("/streamed", LoopbackReply::generated(2097153, -2));
    server.route("/chunked-big",
                 LoopbackReply::chunked({QByteArray(1 << 20, 'a'), QByteArray(1 << 20, 'b'), "c"}));
    server.route("/exactly-the-cap", LoopbackReply::ok(QByteArray(2097152, 'x')));
    server.route("/bad-utf8", LoopbackReply::ok("[\"\xC3\x28\"]"));
    server.route("/too-many", LoopbackReply::redirect(302, "/too-many"));
    const IoAppUpdateTransport transport(loopbackSettings());
    auto text = [&](const char *path) {
        return messageOf([&] { runTask(transport.getText(server.url(QString::fromLatin1(path)))); });
    };

    EXPECT_EQ(text("/missing"), QStringLiteral("Servidor respondeu com HTTP 404."));
    EXPECT_EQ(text("/announced"), QStringLiteral("Resposta de atualização muito grande."));
    EXPECT_EQ(text("/streamed"), QStringLiteral("Resposta de atualização muito grande."));
    EXPECT_EQ(text("/chunked-big"), QStringLiteral("Resposta de atualização muito grande."));
    EXPECT_EQ(runTask(transport.getText(server.url(QStringLiteral("/exactly-the-cap")))).size(), 2097152);
    EXPECT_EQ(text("/bad-utf8"), QStringLiteral("Resposta de atualização com UTF-8 inválido."));
    const qsizetype before = server.requests().size();
    EXPECT_EQ(text("/too-many"), QStringLiteral("<other> too many redirects"));
    EXPECT_EQ(server.requests().size() - before, 6);
}

TEST(AppUpdateTransport, SilentServersTimeOut) {
    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/silent-head", LoopbackReply::raw({}, LoopbackReply::End::stall));
    server.route("/silent-body", LoopbackReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1,",
                                                    LoopbackReply::End::stall));
    AppUpdateSettings settings = loopbackSettings();
    settings.sendTimeout = 300ms;
    settings.idleTimeout = 300ms;
    const IoAppUpdateTransport transport(settings);
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(server.url(QStringLiteral("/silent-head")))); }),
              QStringLiteral("<timeout>"));
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(server.url(QStringLiteral("/silent-body")))); }),
              QStringLiteral("<timeout>"));
}

TEST(AppUpdateTransport, NoConnectionAndAnUnknownAuthority) {
    const IoAppUpdateTransport transport(loopbackSettings());
    const QUrl closed(QStringLiteral("https://127.0.0.1:") + QString::number(closedPort()) +
                      QStringLiteral("/feed"));
    EXPECT_EQ(messageOf([&] { runTask(transport.getText(closed)); }), QStringLiteral("<connection>"));

    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/feed", LoopbackReply::ok("[]"));
    AppUpdateSettings withoutCa = loopbackSettings();
    withoutCa.extraCaCertificates.clear();
    const IoAppUpdateTransport strict(withoutCa);
    EXPECT_EQ(messageOf([&] { runTask(strict.getText(server.url(QStringLiteral("/feed")))); }),
              QStringLiteral("<connection>"));
    EXPECT_TRUE(server.requests().isEmpty());
}

// ----- the whole download through the service, on loopback

constexpr qint64 installerSize = 300000;

QString sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

struct Installed {
    QString program;
    QStringList arguments;
    int launches = 0;
    int verifications = 0;
};

class AppUpdateDownload : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        installer = LoopbackReply::patternBytes(0, installerSize);
        server.route("/setup.exe", LoopbackReply::generated(installerSize));
    }

    AppUpdateInfo info(const QString &path = QStringLiteral("/setup.exe"),
                       qint64 size = installerSize) const {
        AppUpdateInfo update;
        update.version = QStringLiteral("2.0.0");
        update.tag = QStringLiteral("v2.0.0");
        update.notes = QStringLiteral("notas");
        update.pageUri = server.url(QStringLiteral("/page"));
        update.downloadUri = server.url(path);
        update.size = size;
        update.digest = QStringLiteral("sha256:") + sha256Hex(installer);
        return update;
    }

    std::unique_ptr<AppUpdateService> service(AppUpdateSettings settings = loopbackSettings()) {
        AppUpdateCollaborators collaborators;
        collaborators.platformVersion = [] {
            return QStringLiteral("1.0.0");
        };
        collaborators.updatesDirectory = [this]() -> QString {
            return folder.path() + updatesBelow + QStringLiteral("/updates");
        };
        collaborators.verifyInstallerAuthenticity = [this](QString file) -> QCoro::Task<void> {
            ++installed.verifications;
            if (duringSignatureCheck)
                duringSignatureCheck(file);
            co_return;
        };
        collaborators.launchInstaller = [this](QString program, QStringList arguments) {
            ++installed.launches;
            installed.program = program;
            installed.arguments = arguments;
        };
        return std::make_unique<AppUpdateService>(settings, collaborators);
    }

    QString target() const {
        return folder.path() + updatesBelow + QStringLiteral("/updates/2.0.0/VYN-Core-Setup.exe");
    }

    QTemporaryDir folder;
    QString updatesBelow; // folders between the temporary folder and "updates"
    std::function<void(const QString &installer)> duringSignatureCheck;
    LoopbackHttpServer server{certificates()};
    QByteArray installer;
    Installed installed;
};

TEST_F(AppUpdateDownload, VerifiedInstallerIsStartedWithItsArguments) {
    auto updater = service();
    std::vector<AppUpdateState> states;
    QObject::connect(updater.get(), &AppUpdateService::changed, [&] {
        if (states.empty() || states.back() != updater->state())
            states.push_back(updater->state());
    });
    EXPECT_TRUE(runTask(updater->downloadAndLaunch(info())));
    EXPECT_EQ(updater->state(), AppUpdateState::launchingInstaller);
    EXPECT_EQ(states, (std::vector<AppUpdateState>{AppUpdateState::downloading, AppUpdateState::verifying,
                                                   AppUpdateState::launchingInstaller}));
    EXPECT_EQ(installed.launches, 1);
    EXPECT_EQ(installed.program, QFileInfo(target()).absoluteFilePath());
    EXPECT_EQ(installed.arguments,
              (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                           QStringLiteral("/NORESTARTAPPLICATIONS"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART")}));
    EXPECT_EQ(updater->receivedBytes(), installerSize);
    EXPECT_EQ(updater->downloadProgress(), 1.0);
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    EXPECT_EQ(server.requests().last().headers.value("accept"), QByteArray("application/octet-stream"));
#ifndef Q_OS_WIN
    EXPECT_EQ(QFileInfo(folder.path() + QStringLiteral("/updates")).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(folder.path() + QStringLiteral("/updates/2.0.0")).permissions() & 0x0077, 0);
#endif
}

TEST_F(AppUpdateDownload, ChunkedBodyAndChecksumFile) {
    const QByteArray half = installer.left(installerSize / 2);
    server.route("/chunked.exe", LoopbackReply::chunked({half, installer.mid(installerSize / 2)}));
    server.route("/sum", LoopbackReply::ok(sha256Hex(installer).toUpper().toUtf8() + "  other.exe\r\n" +
                                           sha256Hex(installer).toUtf8() + " *dist\\VYN-Core-Setup.EXE\r\n"));
    AppUpdateInfo update = info(QStringLiteral("/chunked.exe"));
    update.digest = QStringLiteral("not a digest");
    update.checksumUri = server.url(QStringLiteral("/sum"));
    auto updater = service();
    EXPECT_TRUE(runTask(updater->downloadAndLaunch(update)));
    EXPECT_EQ(installed.launches, 1);
}

struct FailureCase {
    const char *name;
    std::function<void(LoopbackHttpServer &, AppUpdateInfo &, const QByteArray &installer)> arrange;
    QString message;
};

TEST_F(AppUpdateDownload, EveryFailureHasItsMessageAndLeavesNoFile) {
    const std::vector<FailureCase> table = {
        {"not found", [](auto &s, auto &u, auto &) { u.downloadUri = s.url(QStringLiteral("/none.exe")); },
         QStringLiteral("Download respondeu com HTTP 404.")},
        {"too large announced",
         [](auto &s, auto &u, auto &) {
             s.route("/huge.exe", LoopbackReply::generated(4096, 629145600));
             u.downloadUri = s.url(QStringLiteral("/huge.exe"));
             u.size = 0;
         },
         QStringLiteral("Instalador maior que o limite permitido.")},
        {"too large streamed",
         [](auto &s, auto &u, auto &) {
             s.route("/grows.exe", LoopbackReply::generated(11 << 20, -2));
             u.downloadUri = s.url(QStringLiteral("/grows.exe"));
             u.size = 1000;
         },
         QStringLiteral("Instalador ultrapassou o limite permitido.")},
        {"one byte short",
         [](auto &s, auto &u, auto &) {
             s.route("/short.exe", LoopbackReply::generated(installerSize - 1));
             u.downloadUri = s.url(QStringLiteral("/short.exe"));
         },
         QStringLiteral("Download incompleto do instalador.")},
        {"stops before its declared length",
         [](auto &s, auto &u, auto &) {
             s.route("/cut.exe", LoopbackReply::generated(installerSize - 10, installerSize));
             u.downloadUri = s.url(QStringLiteral("/cut.exe"));
             u.size = 0;
         },
         QStringLiteral("Download incompleto do instalador.")},
        {"empty body",
         [](auto &s, auto &u, auto &) {
             s.route("/empty.exe", LoopbackReply::ok({}));
             u.downloadUri = s.url(QStringLiteral("/empty.exe"));
             u.size = 0;
         },
         QStringLiteral("Download incompleto do instalador.")},
        {"digest mismatch", [](auto &, auto &u, auto &) { u.digest = QString(64, QLatin1Char('0')); },
         QStringLiteral("A assinatura SHA-256 do instalador não confere.")},
        {"no published digest", [](auto &, auto &u, auto &) { u.digest.reset(); },
         QStringLiteral("A release não publicou a verificação SHA-256.")},
        {"checksum without a file name",
         [](auto &s, auto &u, auto &installer) {
             s.route("/bare.sha256", LoopbackReply::ok(sha256Hex(installer).toUtf8() + "\n"));
             u.digest.reset();
             u.checksumUri = s.url(QStringLiteral("/bare.sha256"));
         },
         QStringLiteral("Arquivo SHA-256 inválido.")},
        {"checksum over 2 MiB",
         [](auto &s, auto &u, auto &installer) {
             s.route("/big.sha256", LoopbackReply::ok(sha256Hex(installer).toUtf8() +
                                                      "  vyn-core-setup.exe\n" + QByteArray(2 << 20, ' ')));
             u.digest.reset();
             u.checksumUri = s.url(QStringLiteral("/big.sha256"));
         },
         QStringLiteral("Resposta de atualização muito grande.")},
        {"checksum status 500",
         [](auto &s, auto &u, auto &) {
             s.route("/broken.sha256", LoopbackReply::status(500));
             u.digest.reset();
             u.checksumUri = s.url(QStringLiteral("/broken.sha256"));
         },
         QStringLiteral("Servidor respondeu com HTTP 500.")},
        {"redirect to an untrusted host",
         [](auto &s, auto &u, auto &) {
             s.route("/away.exe",
                     LoopbackReply::redirect(
                         302, s.url(QStringLiteral("/setup.exe"), QStringLiteral("localhost")).toEncoded()));
             u.downloadUri = s.url(QStringLiteral("/away.exe"));
         },
         QStringLiteral("Endereço de atualização não confiável: https://localhost:%1/setup.exe")},
        {"no connection",
         [](auto &, auto &u, auto &) {
             u.downloadUri = QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(closedPort()) +
                                  QStringLiteral("/a.exe"));
         },
         QStringLiteral("Sem conexão com o servidor de atualizações.")},
    };
    for (const FailureCase &row : table) {
        SCOPED_TRACE(row.name);
        AppUpdateInfo update = info();
        row.arrange(server, update, installer);
        auto updater = service();
        EXPECT_FALSE(runTask(updater->downloadAndLaunch(update)));
        EXPECT_EQ(updater->state(), AppUpdateState::error);
        EXPECT_EQ(updater->errorMessage(),
                  QString(row.message).replace(QStringLiteral("%1"), QString::number(server.serverPort())));
        EXPECT_FALSE(QFileInfo::exists(target()));
        EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("/updates/2.0.0")).isDir());
        EXPECT_EQ(installed.launches, 0);
        EXPECT_EQ(installed.verifications, 0);
    }
}

TEST_F(AppUpdateDownload, AStallInTheBodyIsNoConnection) {
    server.route("/stall.exe", LoopbackReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\nMZ",
                                                  LoopbackReply::End::stall));
    AppUpdateSettings settings = loopbackSettings();
    settings.idleTimeout = 300ms;
    auto updater = service(settings);
    EXPECT_FALSE(runTask(updater->downloadAndLaunch(info(QStringLiteral("/stall.exe")))));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Sem conexão com o servidor de atualizações."));
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(AppUpdateDownload, AnUpdatesFolderThatIsALinkIsRefused) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.path() + QStringLiteral("/updates")));
    auto updater = service();
    EXPECT_FALSE(runTask(updater->downloadAndLaunch(info())));
    EXPECT_EQ(updater->errorMessage(), QStringLiteral("Não foi possível concluir a atualização."));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(installed.launches, 0);
}

#ifndef Q_OS_WIN
// Another user who can write a folder above the updates folder could move the proved installer's folder away
// and put another in its place before it starts.
TEST_F(AppUpdateDownload, AFolderAboveOpenToOtherUsersIsRefused) {
    struct Case {
        const char *name;
        std::function<bool(const QString &)> open; // makes the folder open to others; false: cannot here
    };
    const std::vector<Case> table = {
        {"writable by everyone", [](const QString &path) { return ::chmod(QFile::encodeName(path), 0777) == 0; }},
        {"writable by the group", [](const QString &path) { return ::chmod(QFile::encodeName(path), 0770) == 0; }},
        {"of another user",
         [](const QString &path) {
             return ::chmod(QFile::encodeName(path), 0755) == 0 &&
                    (::geteuid() == 0 ? ::chown(QFile::encodeName(path), 65534, 65534) == 0 : false);
         }},
    };
    for (const Case &row : table) {
        SCOPED_TRACE(row.name);
        updatesBelow = QStringLiteral("/") + QString::fromLatin1(row.name).replace(QLatin1Char(' '), u'-');
        const QString above = folder.path() + updatesBelow;
        ASSERT_TRUE(QDir().mkpath(above + QStringLiteral("/updates")));
        if (!row.open(above)) {
            ASSERT_EQ(::geteuid() == 0, false) << "could not prepare the folder";
            continue; // only an administrator can give a folder to another user
        }
        auto updater = service();
        EXPECT_FALSE(runTask(updater->downloadAndLaunch(info())));
        EXPECT_EQ(updater->errorMessage(), QStringLiteral("Não foi possível concluir a atualização."));
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_EQ(installed.launches, 0);
    }
}

TEST_F(AppUpdateDownload, AnInstallerSwappedDuringTheSignatureCheckIsNotStarted) {
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> swaps = {
        {"replaced by another file",
         [](const QString &installer) {
             const QString other = installer + QStringLiteral(".other");
             QFile file(other);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("MZ not the proved installer");
             file.close();
             ASSERT_EQ(::rename(QFile::encodeName(other), QFile::encodeName(installer)), 0);
         }},
        {"written over in place",
         [](const QString &installer) {
             QFile file(installer);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(10);
             file.write("XX");
         }},
    };
    for (const auto &[name, swap] : swaps) {
        SCOPED_TRACE(name);
        duringSignatureCheck = swap;
        installed = {};
        auto updater = service();
        EXPECT_FALSE(runTask(updater->downloadAndLaunch(info())));
        EXPECT_EQ(installed.verifications, 1);
        EXPECT_EQ(installed.launches, 0);
        EXPECT_EQ(updater->errorMessage(), QStringLiteral("Não foi possível concluir a atualização."));
        EXPECT_FALSE(QFileInfo::exists(target()));
    }
}
#endif

TEST_F(AppUpdateDownload, AFailedStartIsAFailure) {
    AppUpdateCollaborators collaborators;
    collaborators.updatesDirectory = [this]() -> QString {
        return folder.path() + QStringLiteral("/updates");
    };
    collaborators.verifyInstallerAuthenticity = [](QString) -> QCoro::Task<void> {
        co_return;
    };
    collaborators.launchInstaller = [](QString, QStringList) {
        throw std::runtime_error("no start");
    };
    AppUpdateService updater(loopbackSettings(), collaborators);
    EXPECT_FALSE(runTask(updater.downloadAndLaunch(info())));
    EXPECT_EQ(updater.state(), AppUpdateState::error);
    EXPECT_EQ(updater.errorMessage(), QStringLiteral("Não foi possível concluir a atualização."));
    EXPECT_FALSE(QFileInfo::exists(target()));
}

} // namespace
