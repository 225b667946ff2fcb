/*
 * Exercises the loopback server end to end through QNetworkAccessManager. HTTPS succeeds only when
 * the generated CA is trusted, chunked and streamed bodies arrive intact, an unrouted target gets
 * 404, and pattern bytes agree across offsets. Certificates are generated once for the whole file.
 */
#include "support/test_tls.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>

using vyn::test::LoopbackHttpServer;
using vyn::test::LoopbackReply;

namespace {

struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// Blocks in a local event loop until the reply finishes or 20 seconds pass. A non-empty trusted
// list replaces the default CA list for this request, so the test CA is the one accepted.
Fetched fetch(const QUrl &url, const QList<QSslCertificate> &trusted = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!trusted.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(trusted);
        request.setSslConfiguration(configuration);
    }
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched fetched;
    fetched.error = reply->error();
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    return fetched;
}

const vyn::test::TestCertificates &certificates() {
    // The function-local static runs openssl once, on first use, and keeps the certificate folder
    // alive for the rest of the run.
    static const auto generated = vyn::test::generateTestCertificates();
    return generated;
}

TEST(TestTls, HttpsServesWhenTheGeneratedCaIsTrusted) {
    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/hello", LoopbackReply::ok("olá"));

    const Fetched viaAddress =
        fetch(server.url(QStringLiteral("/hello?x=1")), {certificates().caCertificate});
    EXPECT_EQ(viaAddress.error, QNetworkReply::NoError);
    EXPECT_EQ(viaAddress.body, QByteArray("olá"));
    // Reaching the server as localhost checks the DNS entry of the alternative names, as the
    // address form above checks the IP entry.
    const Fetched viaName = fetch(server.url(QStringLiteral("/hello"), QStringLiteral("localhost")),
                                  {certificates().caCertificate});
    EXPECT_EQ(viaName.body, QByteArray("olá"));
    ASSERT_EQ(server.requests().size(), 2);
    // The recorded target keeps its query, although the reply came from the path route "/hello".
    EXPECT_EQ(server.requests().first().target, QByteArray("/hello?x=1"));
    EXPECT_EQ(server.requests().first().method, QByteArray("GET"));
}

TEST(TestTls, HttpsIsRefusedWithoutTheCa) {
    LoopbackHttpServer server(certificates());
    server.start();
    server.route("/hello", LoopbackReply::ok("x"));
    const Fetched fetched = fetch(server.url(QStringLiteral("/hello")));
    // Without the CA, the client rejects the handshake: the connection is counted but no request
    // is ever read.
    EXPECT_EQ(fetched.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(TestTls, PlainServerSendsChunkedGeneratedAndMissingRoutes) {
    LoopbackHttpServer server;
    server.start();
    // The empty middle element is skipped when the chunks are encoded, so the body reads "abcde".
    server.route("/chunked", LoopbackReply::chunked({"ab", "", "cde"}));
    server.route("/big", LoopbackReply::generated(3 << 20));
    EXPECT_EQ(fetch(server.url(QStringLiteral("/chunked"))).body, QByteArray("abcde"));

    // Three MiB is well past the 1 MiB watermark, so the server must resume pumping from
    // drained-buffer signals several times.
    const Fetched big = fetch(server.url(QStringLiteral("/big")));
    EXPECT_EQ(big.body.size(), 3 << 20);
    EXPECT_EQ(big.body, LoopbackReply::patternBytes(0, 3 << 20));

    const Fetched missing = fetch(server.url(QStringLiteral("/nothing")));
    EXPECT_EQ(missing.status, 404);
}

TEST(TestTls, PatternBytesAreContinuousAcrossOffsets) {
    const QByteArray bytes = LoopbackReply::patternBytes(0, 10000);
    EXPECT_EQ(bytes.mid(5000), LoopbackReply::patternBytes(5000, 5000));
    for (const qint64 i : {0, 1, 4095, 4096, 4097, 8191, 9999})
        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), (i * 7 + i / 4096) % 256) << i;
}

} // namespace
