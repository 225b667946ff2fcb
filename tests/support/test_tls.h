#pragma once

// Loopback HTTP and HTTPS for tests.
//
// generateTestCertificates() makes, with the openssl program, a throw-away certificate authority and one
// server certificate signed by it for the given host names. Trust the CA only where the code under test takes
// an injected CA list (or curl's --cacert with caCertificatePath); never switch certificate checks off.
//
// LoopbackHttpServer is a small HTTP/1.1 server on 127.0.0.1, plain or TLS. Each connection carries one
// request and gets one canned reply, after which the server closes it (or leaves it open, for a stall).
// Replies are raw bytes, so a test can lie about Content-Length, send a chunked body, stop short or stall;
// large bodies can be generated from a fixed byte pattern while the socket drains, without holding them in
// memory.
//
//     auto certificates = vyn::test::generateTestCertificates({"localhost", "127.0.0.1"});
//     vyn::test::LoopbackHttpServer server(certificates);          // HTTPS; LoopbackHttpServer server; is
//     plain server.start(); server.route("/feed", vyn::test::LoopbackReply::ok(R"([])", "application/json"));
//     server.route("/old", vyn::test::LoopbackReply::redirect(302, server.url("/feed").toEncoded()));
//     QUrl address = server.url("/feed");                          // https://127.0.0.1:<port>/feed
//     ... server.connectionCount(), server.requests() ...

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vyn::test {

// A CA and one server certificate signed by it. The PEM files live in a temporary folder that exists as long
// as any copy of this value does.
struct TestCertificates {
    QString caCertificatePath;     // PEM of the CA certificate
    QString serverCertificatePath; // PEM of the server certificate
    QString serverKeyPath;         // PEM of the server's private key, unencrypted
    QSslCertificate caCertificate;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    std::shared_ptr<QTemporaryDir> folder;
};

// Generates the CA and the server certificate (EC P-256, valid for two days) with openssl. Host names that
// read as IP addresses become IP entries of the certificate's subject alternative names, the others DNS
// entries. Throws std::runtime_error when openssl fails.
TestCertificates generateTestCertificates(const QStringList &hostNames = {QStringLiteral("localhost"),
                                                                          QStringLiteral("127.0.0.1")});

// One request as the server read it.
struct LoopbackRequest {
    QByteArray method;                    // "GET"
    QByteArray target;                    // path and query as sent: "/repos/x/releases?per_page=20"
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;                      // read by the request's Content-Length
};

// The bytes a connection gets back.
struct LoopbackReply {
    enum class End { close, stall };

    QByteArray head;           // status line, headers and the blank line, written as given
    QByteArray body;           // written after the head
    qint64 generatedBytes = 0; // further body bytes of patternBytes(), streamed as the socket drains
    End end = End::close;      // close the connection after everything is written, or keep it open silently

    // 200 with Content-Length and "Connection: close".
    static LoopbackReply ok(const QByteArray &body,
                            const QByteArray &contentType = "application/octet-stream");
    // Any status with the given body and extra headers ("Name: value" each), Content-Length set.
    static LoopbackReply status(int code, const QByteArray &body = {}, const QList<QByteArray> &headers = {});
    static LoopbackReply redirect(int code, const QByteArray &location);
    // 200 with "Transfer-Encoding: chunked", one chunk per element, and the closing chunk.
    static LoopbackReply chunked(const QList<QByteArray> &chunks);
    // 200 whose body is `size` pattern bytes; Content-Length is `declaredLength` when given (it may lie), the
    // real size when it is -1, and left out when it is -2.
    static LoopbackReply generated(qint64 size, qint64 declaredLength = -1);
    // Exactly these bytes, then the given end.
    static LoopbackReply raw(const QByteArray &bytes, End end = End::close);

    // The fixed pattern of generated bodies: byte i is (i * 7 + i / 4096) % 256.
    static QByteArray patternBytes(qint64 offset, qint64 size);
};

class LoopbackHttpServer : public QTcpServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest &)>;

    // Plain HTTP/1.1.
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    // HTTPS with the server certificate of `certificates`.
    explicit LoopbackHttpServer(const TestCertificates &certificates, QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on 127.0.0.1 on a free port and returns it; throws std::runtime_error when it cannot.
    quint16 start();

    // The reply for a request target: an exact match of path and query wins, else the path alone.
    void route(const QByteArray &target, const LoopbackReply &reply);
    // Answers every request that matches no route (the default answers 404).
    void setHandler(Handler handler);

    // "https://<host>:<port><pathAndQuery>" (or http for a plain server).
    QUrl url(const QString &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const;

    // Connections accepted so far, counted before any TLS handshake.
    int connectionCount() const { return connections_; }
    // Requests read so far, in order of arrival.
    const QList<LoopbackRequest> &requests() const { return requests_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);
    LoopbackReply replyFor(const LoopbackRequest &request) const;

    std::optional<TestCertificates> certificates_;
    QHash<QByteArray, LoopbackReply> routes_;
    Handler handler_;
    QList<LoopbackRequest> requests_;
    int connections_ = 0;
};

} // namespace vyn::test
