/*
 * Makes a throw-away CA and server certificate by running openssl in a temporary folder, builds
 * canned HTTP/1.1 replies as raw bytes, and serves them from a loopback QTcpServer, plain or TLS.
 * Each accepted socket goes through serve(). It buffers input until the head and its
 * Content-Length body have arrived, records the request, and picks a reply through replyFor: exact
 * target, then path, then handler, then 404. It writes the reply's head and body, then streams any
 * generated pattern bytes as the socket drains. Routes and the handler are read on each request,
 * while requests_ and connections_ grow across connections.
 */
#include "test_tls.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <stdexcept>

namespace vyn::test {

namespace {

// Runs openssl inside the certificate folder with stdout and stderr merged, so the thrown message
// carries openssl's own diagnostics.
void runOpenssl(const QString &folder, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished also returns false when the program could not be started, so a missing
    // openssl throws here just like a timeout, a crash or a non-zero exit.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(QLatin1Char(' ')).toStdString() +
                                 " failed: " + process.readAll().toStdString());
    }
}

// Throws instead of returning empty bytes, so a file openssl did not write surfaces as a named
// error rather than as a null certificate.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Shared by both req calls: a fresh P-256 key written unencrypted (-nodes), so QSslKey can load it
// without a passphrase.
const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                           QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Closes the head with the body's byte count, "Connection: close" and the blank line; a 5-byte
// body gives "Content-Length: 5".
QByteArray withLength(const QByteArray &head, const QByteArray &body) {
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
}

// The phrase is only cosmetic; an unlisted code such as 418 gives "HTTP/1.1 418 Status".
QByteArray reasonOf(int code) {
    switch (code) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray statusLine(int code) {
    return "HTTP/1.1 " + QByteArray::number(code) + ' ' + reasonOf(code) + "\r\n";
}

// Keeps the socket's send buffers around this size while a generated body streams.
constexpr qint64 pumpWatermark = 1 << 20;
// With a 1 MiB watermark and 256 KiB writes, pump writes only while less than 1 MiB is pending, so
// the buffer peaks just under 1.25 MiB.
constexpr qint64 pumpChunk = 256 << 10;

} // namespace

// The steps depend on each other's files: the self-signed CA first, then the server key and
// request, then the CA signs that request with the extensions file.
TestCertificates generateTestCertificates(const QStringList &hostNames) {
    TestCertificates result;
    // Held by shared_ptr so every copy of the result keeps the folder; the QTemporaryDir removes
    // it when the last copy goes.
    result.folder = std::make_shared<QTemporaryDir>();
    if (!result.folder->isValid())
        throw std::runtime_error("cannot create a temporary folder for certificates");
    const QString folder = result.folder->path();

    QStringList alternativeNames;
    for (const QString &name : hostNames) {
        const bool isAddress = !QHostAddress(name).isNull();
        alternativeNames << (isAddress ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + name;
    }
    QFile extensions(folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate extensions");
    // Marks the server certificate as a leaf for TLS server use and carries the alternative names,
    // which is where clients check the host name.
    extensions.write("basicConstraints=critical,CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectKeyIdentifier=hash\n"
                     "authorityKeyIdentifier=keyid,issuer\n"
                     "subjectAltName=" +
                     alternativeNames.join(QLatin1Char(',')).toUtf8() + '\n');
    extensions.close();

    // The CA is self-signed for two days, with CA:TRUE and keyCertSign so it can sign the server
    // certificate below.
    runOpenssl(folder,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=VYN Core Test CA"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    // The common name is the first host name, or "localhost" for an empty list.
    const QString commonName = hostNames.isEmpty() ? QStringLiteral("localhost") : hostNames.first();
    runOpenssl(folder, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ecKey +
                           QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                       QStringLiteral("-out"), QStringLiteral("server.csr"),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName});
    // -CAcreateserial writes a serial file next to ca.crt, because none exists in a fresh folder.
    runOpenssl(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                        QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});

    result.caCertificatePath = folder + QStringLiteral("/ca.crt");
    result.serverCertificatePath = folder + QStringLiteral("/server.crt");
    result.serverKeyPath = folder + QStringLiteral("/server.key");
    // Loading the files back confirms they are usable PEM; the key is read as EC to match ecKey,
    // and a null result from any of the three loads throws below.
    result.caCertificate = QSslCertificate(readFile(result.caCertificatePath), QSsl::Pem);
    result.serverCertificate = QSslCertificate(readFile(result.serverCertificatePath), QSsl::Pem);
    result.serverKey = QSslKey(readFile(result.serverKeyPath), QSsl::Ec, QSsl::Pem);
    if (result.caCertificate.isNull() || result.serverCertificate.isNull() || result.serverKey.isNull())
        throw std::runtime_error("the generated certificates do not load");
    return result;
}

LoopbackReply LoopbackReply::ok(const QByteArray &body, const QByteArray &contentType) {
    return status(200, body, {"Content-Type: " + contentType});
}

// Each header is given without a line end and gets CRLF appended here; withLength then adds the
// length, "Connection: close" and the blank line.
LoopbackReply LoopbackReply::status(int code, const QByteArray &body, const QList<QByteArray> &headers) {
    QByteArray head = statusLine(code);
    for (const QByteArray &header : headers)
        head += header + "\r\n";
    LoopbackReply reply;
    reply.head = withLength(head, body);
    reply.body = body;
    return reply;
}

// The body is empty, so the reply carries "Content-Length: 0" beside the Location header.
LoopbackReply LoopbackReply::redirect(int code, const QByteArray &location) {
    return status(code, {}, {"Location: " + location});
}

// Each non-empty element becomes hex size, CRLF, data, CRLF. Empty elements are skipped because a
// zero-size chunk marks the end of the body. For example, {"ab", "", "cde"} gives
// "2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n".
LoopbackReply LoopbackReply::chunked(const QList<QByteArray> &chunks) {
    LoopbackReply reply;
    reply.head = statusLine(200) + "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
                                   "Connection: close\r\n\r\n";
    for (const QByteArray &chunk : chunks) {
        if (!chunk.isEmpty())
            reply.body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    reply.body += "0\r\n\r\n";
    return reply;
}

// The body stays empty and serve streams `size` pattern bytes after the head. For example,
// generated(10, 20) declares 20 bytes but sends 10 and then closes, and generated(10, -2) sends no
// length at all.
LoopbackReply LoopbackReply::generated(qint64 size, qint64 declaredLength) {
    LoopbackReply reply;
    reply.head = statusLine(200) + "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (declaredLength != -2)
        reply.head +=
            "Content-Length: " + QByteArray::number(declaredLength == -1 ? size : declaredLength) + "\r\n";
    reply.head += "\r\n";
    reply.generatedBytes = size;
    return reply;
}

// The whole reply sits in head, with no length or line ends added, so a test controls every byte.
LoopbackReply LoopbackReply::raw(const QByteArray &bytes, End end) {
    LoopbackReply reply;
    reply.head = bytes;
    reply.end = end;
    return reply;
}

// The first value is computed once from the formula; each later byte adds 7 modulo 256 and one
// more at every 4096 boundary. From offset 4095 that gives 249, and then 0 + 1 = 1 for byte 4096,
// which matches (4096 * 7 + 1) % 256.
QByteArray LoopbackReply::patternBytes(qint64 offset, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    // (i * 7 + i / 4096) % 256, stepped instead of divided per byte.
    unsigned char value = static_cast<unsigned char>((offset * 7 + offset / 4096) % 256);
    // Counts the bytes left in the current 4096-byte block, so the extra +1 lands exactly where i
    // / 4096 grows.
    qint64 untilNextBlock = 4096 - offset % 4096;
    for (qint64 i = 0; i < size; ++i) {
        out[i] = value;
        value = static_cast<unsigned char>(value + 7);
        if (--untilNextBlock == 0) {
            value = static_cast<unsigned char>(value + 1);
            untilNextBlock = 4096;
        }
    }
    return bytes;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QTcpServer(parent) {}

LoopbackHttpServer::LoopbackHttpServer(const TestCertificates &certificates, QObject *parent)
    : QTcpServer(parent)
    , certificates_(certificates) {}

LoopbackHttpServer::~LoopbackHttpServer() = default;

// Port 0 lets the system pick a free port; serverPort() holds it only after listen succeeds.
quint16 LoopbackHttpServer::start() {
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on loopback: " + errorString().toStdString());
    return serverPort();
}

void LoopbackHttpServer::route(const QByteArray &target, const LoopbackReply &reply) {
    routes_.insert(target, reply);
}

void LoopbackHttpServer::setHandler(Handler handler) {
    handler_ = std::move(handler);
}

// The scheme follows whether certificates were given. The host only changes the URL, and it is the
// name a TLS client checks against the alternative names.
QUrl LoopbackHttpServer::url(const QString &pathAndQuery, const QString &host) const {
    const QString scheme = certificates_ ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(serverPort()) +
                pathAndQuery);
}

// For a target of "/hello?x=1" with only "/hello" routed, the exact lookup misses and the lookup
// of left(6) matches. Without a '?', indexOf returns -1 and left(-1) is the whole target, so the
// second lookup repeats the first.
LoopbackReply LoopbackHttpServer::replyFor(const LoopbackRequest &request) const {
    if (const auto exact = routes_.constFind(request.target); exact != routes_.constEnd())
        return *exact;
    const QByteArray path = request.target.left(request.target.indexOf('?'));
    if (const auto byPath = routes_.constFind(path); byPath != routes_.constEnd())
        return *byPath;
    if (handler_)
        return handler_(request);
    return LoopbackReply::status(404, "not found");
}

// The count is taken before any handshake, so a client that rejects the certificate still counts
// as a connection while adding no request.
void LoopbackHttpServer::incomingConnection(qintptr descriptor) {
    ++connections_;
    if (!certificates_) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(certificates_->serverCertificate);
    socket->setPrivateKey(certificates_->serverKey);
    // The server asks for no client certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // serve connects its handlers before the handshake starts, so they are in place before any
    // decrypted data can arrive.
    serve(socket);
    socket->startServerEncryption();
}

// The per-connection state is shared through shared_ptr by the lambdas connected to the socket, so
// it lives as long as those connections do.
void LoopbackHttpServer::serve(QTcpSocket *socket) {
    struct Connection {
        QByteArray received;
        bool answered = false;
        bool finished = false;
        qint64 offset = 0;
        qint64 remaining = 0;
        LoopbackReply::End end = LoopbackReply::End::close;
    };
    auto connection = std::make_shared<Connection>();
    auto *ssl = qobject_cast<QSslSocket *>(socket);

    // For TLS, ciphertext not yet sent is counted beside the plaintext buffer, so the watermark
    // reflects what is still waiting for the wire.
    auto pending = [socket, ssl] {
        return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
    };
    // Runs from readyRead once the head is written, and again each time bytes drain. It tops the
    // buffer up to the watermark and then, once all generated bytes are queued, ends the reply
    // exactly once.
    auto pump = [socket, connection, pending] {
        while (connection->remaining > 0 && pending() < pumpWatermark) {
            const qint64 size = std::min(pumpChunk, connection->remaining);
            socket->write(LoopbackReply::patternBytes(connection->offset, size));
            connection->offset += size;
            connection->remaining -= size;
        }
        if (connection->answered && connection->remaining == 0 && !connection->finished) {
            connection->finished = true;
            // disconnectFromHost waits until the queued bytes are written. A stalled reply leaves
            // the socket open until the client disconnects.
            if (connection->end == LoopbackReply::End::close)
                socket->disconnectFromHost();
        }
    };

    connect(socket, &QIODevice::readyRead, socket, [this, socket, connection, pump] {
        const QByteArray data = socket->readAll();
        // Only one request is answered per connection; later bytes are read to empty the buffer
        // and then dropped.
        if (connection->answered)
            return;
        connection->received += data;
        const qsizetype headEnd = connection->received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        LoopbackRequest request;
        // Lines split on '\n' keep their '\r', which trimmed() removes. Lines with no colon, or
        // with a colon at the start, are skipped, and a repeated header name keeps its last value.
        const QList<QByteArray> lines = connection->received.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length reads as 0, so the body is empty. Otherwise the server waits:
        // with headEnd 100, 110 bytes received and a length of 10, only 6 body bytes are present,
        // so it returns and waits for more.
        const qint64 bodyLength = request.headers.value("content-length").toLongLong();
        if (connection->received.size() - headEnd - 4 < bodyLength)
            return;
        request.body = connection->received.mid(headEnd + 4, bodyLength);
        connection->answered = true;
        requests_.append(request);
        const LoopbackReply reply = replyFor(request);
        // remaining is set before the head is written so the pump() call below starts streaming
        // directly after the fixed body.
        connection->remaining = reply.generatedBytes;
        connection->end = reply.end;
        socket->write(reply.head);
        socket->write(reply.body);
        pump();
    });
    // A drained plaintext buffer, and for TLS drained ciphertext, resume the pump, which keeps a
    // large generated body flowing without holding it all in memory.
    connect(socket, &QIODevice::bytesWritten, socket, pump);
    if (ssl)
        connect(ssl, &QSslSocket::encryptedBytesWritten, ssl, pump);
    // The socket is parented to the server and freed once the client disconnects; the lambdas and
    // the shared state go with it.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace vyn::test
