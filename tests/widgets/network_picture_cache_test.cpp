/*
 * Tests NetworkPictureCache against loopback HTTPS and plain HTTP servers from the test support
 * code. The fixture creates test certificates once per suite, and each test's options trust that
 * CA and set a 400 ms transfer timeout, a 64 KiB byte cap and a 4 MB allocation limit. fetch wraps
 * cache.fetch with a shared Answer that the callback fills, tied to the fixture's receiver_, and
 * waitFor spins until the answer arrives. The tests cover request sharing and memory hits, refused
 * addresses, failed transfers that are not kept, answers dropped for deleted receivers, and
 * swapping the process instance.
 */
#include "widgets/network_picture_cache.h"

#include "support/test_tls.h"
#include "support/waiting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// Encodes the image as PNG into memory through a QBuffer, without touching disk.
QByteArray pngOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The odd 46 by 21 size lets a test tell from the decoded size that this exact picture arrived.
QByteArray smallPng() {
    QImage image(46, 21, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    return pngOf(image);
}

// One answer of the cache, waited for on the event loop.
struct Answer {
    // answered is kept apart from picture because a failure also answers, with a null image.
    bool answered = false;
    QImage picture;
};

class NetworkPictureCacheTest : public ::testing::Test {
protected:
    // Certificates are generated once for the whole suite and freed in TearDownTestSuite.
    static void SetUpTestSuite() {
        certificates_ = new test::TestCertificates(test::generateTestCertificates());
    }
    static void TearDownTestSuite() {
        delete certificates_;
        certificates_ = nullptr;
    }

    // The limits are small enough to cross: the 4000 by 4000 PNG stays under 64 KiB yet decodes to
    // 16 MB, over the 4 MB allocation limit.
    NetworkPictureCache::Options options() const {
        NetworkPictureCache::Options o;
        o.extraCaCertificates = {certificates_->caCertificate};
        o.transferTimeout = 400ms;
        o.maxPictureBytes = 64 * 1024;
        o.allocationLimitMegabytes = 4;
        return o;
    }

    std::shared_ptr<Answer> fetch(NetworkPictureCache &cache, const QUrl &url,
                                  QStringList schemes = {QStringLiteral("https")},
                                  QList<std::pair<QByteArray, QByteArray>> headers = {}) {
        // A shared_ptr keeps the Answer alive for the callback, which may run after fetch returns,
        // and the test reads it through the returned copy.
        auto answer = std::make_shared<Answer>();
        cache.fetch({url, schemes, headers}, &receiver_, [answer](const QImage &picture) {
            answer->answered = true;
            answer->picture = picture;
        });
        return answer;
    }

    static void waitFor(const std::shared_ptr<Answer> &answer) {
        ASSERT_TRUE(test::waitUntil([&] { return answer->answered; }));
    }

    static test::TestCertificates *certificates_;
    QObject receiver_;
};

test::TestCertificates *NetworkPictureCacheTest::certificates_ = nullptr;

// Two fetches of one address while a transfer is under way share one server request, which carries
// the first caller's User-Agent. A third fetch is answered from memory before fetch returns. After
// clear the address is fetched again, and the Set-Cookie from the first reply is not sent back.
TEST_F(NetworkPictureCacheTest, LoadsOncePerAddressSharesTheRequestAndSendsTheCallersHeadersWithoutCookies) {
    test::LoopbackHttpServer server(*certificates_);
    server.start();
    server.route("/steam/apps/1/header.jpg",
                 test::LoopbackReply::status(200, smallPng(),
                                             {"Content-Type: image/png", "Set-Cookie: session=abc; Path=/"}));
    NetworkPictureCache cache(options());
    const QUrl url = server.url("/steam/apps/1/header.jpg");

    auto first = fetch(cache, url, {"https"}, {{"User-Agent", NetworkPictureCache::desktopUserAgent}});
    auto second = fetch(cache, url); // while the first is under way
    waitFor(first);
    waitFor(second);
    EXPECT_EQ(first->picture.size(), QSize(46, 21));
    EXPECT_EQ(second->picture.size(), QSize(46, 21));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("user-agent"),
              QByteArray(NetworkPictureCache::desktopUserAgent));

    // Answered from memory, before fetch returns.
    auto third = fetch(cache, url);
    EXPECT_TRUE(third->answered);
    EXPECT_FALSE(third->picture.isNull());
    EXPECT_EQ(cache.requestsStarted(), 1);

    // After a clear the address is fetched again, and the cookie of the first answer is not sent back.
    cache.clear();
    auto fourth = fetch(cache, url);
    waitFor(fourth);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(server.requests().last().headers.contains("cookie"));
}

TEST_F(NetworkPictureCacheTest, RefusedAddressesMakeNoRequestAndFailAtOnce) {
    test::LoopbackHttpServer server(*certificates_);
    server.start();
    test::LoopbackHttpServer plain;
    plain.start();
    plain.route("/p.png", test::LoopbackReply::ok(smallPng(), "image/png"));
    NetworkPictureCache cache(options());

    // An empty, blank or relative URL, an http URL when only https is allowed, and file or data
    // URLs even with http allowed are all refused: each answers at once with a null picture.
    const QList<std::pair<QUrl, QStringList>> cases = {
        {QUrl(), {"https"}},
        {QUrl(QStringLiteral("   ")), {"https"}},
        {QUrl(QStringLiteral("/steam/apps/1/header.jpg")), {"https"}},
        {plain.url("/p.png"), {"https"}},
        {QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), {"https", "http"}},
        {QUrl(QStringLiteral("data:image/png;base64,AAAA")), {"https", "http"}},
    };
    for (const auto &[url, schemes] : cases) {
        auto answer = fetch(cache, url, schemes);
        EXPECT_TRUE(answer->answered) << url.toString().toStdString();
        EXPECT_TRUE(answer->picture.isNull()) << url.toString().toStdString();
    }
    // Queued events run first, so that a request started late would still be counted.
    test::drainEvents();
    EXPECT_EQ(cache.requestsStarted(), 0);
    EXPECT_EQ(plain.connectionCount(), 0);
    EXPECT_EQ(server.connectionCount(), 0);

    // The same plain address is fine for a caller that allows http.
    auto offer = fetch(cache, plain.url("/p.png"), {"http", "https"});
    waitFor(offer);
    EXPECT_FALSE(offer->picture.isNull());
}

TEST_F(NetworkPictureCacheTest, FailedTransfersAreReportedAndNotKept) {
    test::LoopbackHttpServer server(*certificates_);
    server.start();
    test::LoopbackHttpServer plain;
    plain.start();
    plain.route("/target.png", test::LoopbackReply::ok(smallPng(), "image/png"));

    QImage huge(4000, 4000, QImage::Format_Grayscale8); // 16 MB decoded, a few kB as PNG
    huge.fill(0);
    const QByteArray hugePng = pngOf(huge);
    ASSERT_LT(hugePng.size(), 64 * 1024);

    server.route("/missing.png", test::LoopbackReply::status(404, smallPng()));
    server.route("/declared-big.png", test::LoopbackReply::generated(10, 10 * 1024 * 1024));
    server.route("/streamed-big.png", test::LoopbackReply::generated(1024 * 1024, -2));
    server.route("/stall.png", test::LoopbackReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc",
                                                        test::LoopbackReply::End::stall));
    server.route("/garbage.png", test::LoopbackReply::ok(QByteArray(3000, 'x'), "image/png"));
    server.route("/huge.png", test::LoopbackReply::ok(hugePng, "image/png"));
    server.route("/to-http.png", test::LoopbackReply::redirect(302, plain.url("/target.png").toEncoded()));

    // Each route must end with a null picture that is not kept: a 404, two generated replies, a
    // reply promising 5000 bytes that sends three and then stalls past the 400 ms timeout, bytes
    // that are not an image, a PNG that decodes past the allocation limit, and a 302 to the plain
    // server.
    NetworkPictureCache cache(options());
    for (const char *path : {"/missing.png", "/declared-big.png", "/streamed-big.png", "/stall.png",
                             "/garbage.png", "/huge.png", "/to-http.png"}) {
        const QUrl url = server.url(QString::fromLatin1(path));
        auto answer = fetch(cache, url);
        waitFor(answer);
        EXPECT_TRUE(answer->picture.isNull()) << path;
        EXPECT_FALSE(cache.cached(url).has_value()) << path;
    }
    EXPECT_EQ(plain.connectionCount(), 0); // the http hop was never followed
}

// The receiver is destroyed before the transfer ends, so its callback never runs, while a later
// fetch of the same address for a live receiver still gets the picture.
TEST_F(NetworkPictureCacheTest, AnAnswerForAReceiverThatIsGoneIsDropped) {
    test::LoopbackHttpServer server(*certificates_);
    server.start();
    server.route("/a.png", test::LoopbackReply::ok(smallPng(), "image/png"));
    NetworkPictureCache cache(options());
    bool called = false;
    {
        QObject shortLived;
        cache.fetch({server.url("/a.png"), {"https"}, {}}, &shortLived,
                    [&called](const QImage &) { called = true; });
    }
    auto later = fetch(cache, server.url("/a.png"));
    waitFor(later);
    EXPECT_FALSE(called);
    EXPECT_FALSE(later->picture.isNull());
}

// setInstance overrides the process-wide cache, and passing nullptr restores the built-in one.
TEST_F(NetworkPictureCacheTest, TheProcessCacheCanBeReplacedAndRestored) {
    NetworkPictureCache &own = NetworkPictureCache::instance();
    NetworkPictureCache replacement(options());
    NetworkPictureCache::setInstance(&replacement);
    EXPECT_EQ(&NetworkPictureCache::instance(), &replacement);
    NetworkPictureCache::setInstance(nullptr);
    EXPECT_EQ(&NetworkPictureCache::instance(), &own);
}

} // namespace
