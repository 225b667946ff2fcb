// Product pictures of the component preview from a loopback server, through the shared picture cache.

#include "support/test_tls.h"
#include "widgets/component_preview.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_dialog.h"
#include "support/waiting.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

QByteArray pngBytes() {
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PreviewPictures : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        NetworkPictureCache::setInstance(&cache);
        window.resize(1000, 700);
        window.show();
    }
    void TearDown() override { NetworkPictureCache::setInstance(nullptr); }

    ComponentPreview *tile(const QString &link) {
        auto *preview = new ComponentPreview(QStringLiteral("Placa de vídeo"), QStringLiteral("RX 7600"), 108,
                                             QColor::fromRgba(0xFFE29A45), link, {}, &window);
        preview->setGeometry(10, 10, 300, 108);
        preview->show();
        return preview;
    }

    static ComponentPreviewImage *enlargedImage(ComponentPreview *preview) {
        VynDialog *dialog = preview->openPreview(preview->assetPath());
        return dialog ? dialog->findChild<ComponentPreviewImage *>() : nullptr;
    }

    test::LoopbackHttpServer server;
    NetworkPictureCache cache;
    QWidget window;
};

TEST_F(PreviewPictures, ALoadedPictureServesTileAndEnlargedViewFromOneRequest) {
    server.route("/gpu.png", test::LoopbackReply::ok(pngBytes(), "image/png"));
    ComponentPreview *preview = tile(server.url(QStringLiteral("/gpu.png")).toString());
    EXPECT_FALSE(preview->image()->showsProductPicture()); // the category picture while it loads
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->image()->showsProductPicture(); }, 5000));

    ComponentPreviewImage *enlarged = enlargedImage(preview);
    ASSERT_TRUE(enlarged);
    EXPECT_TRUE(enlarged->showsProductPicture());
    ASSERT_EQ(server.requests().size(), 1);
    const test::LoopbackRequest &request = server.requests().first();
    EXPECT_EQ(
        request.headers.value("user-agent"),
        QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/131 Safari/537.36"));
    EXPECT_FALSE(request.headers.contains("cookie"));
}

class PreviewPictureFailures : public PreviewPictures, public testing::WithParamInterface<int> {};

TEST_P(PreviewPictureFailures, KeepTheCategoryPictureInTileAndEnlargedView) {
    const QList<test::LoopbackReply> answers{
        test::LoopbackReply::status(404, "not found"),
        test::LoopbackReply::ok("<html><body>not a picture</body></html>", "text/html"),
        test::LoopbackReply::ok(pngBytes().left(20), "image/png"),
    };
    server.route("/broken.png", answers[GetParam()]);
    ComponentPreview *preview = tile(server.url(QStringLiteral("/broken.png")).toString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->image()->productPictureFailed(); }, 5000));
    EXPECT_FALSE(preview->image()->showsProductPicture());
    EXPECT_EQ(preview->image()->assetPath(), QStringLiteral("assets/previews/component_gpu.png"));

    ComponentPreviewImage *enlarged = enlargedImage(preview);
    ASSERT_TRUE(enlarged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlarged->productPictureFailed(); }, 5000));
    EXPECT_FALSE(enlarged->showsProductPicture());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PreviewPictureFailures, testing::Values(0, 1, 2), [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param == 0 ? "notFound" : info.param == 1 ? "html" : "truncated");
    });

TEST_F(PreviewPictures, BlankOrUnsafeLinksMakeNoRequest) {
    for (const QString &link : {QStringLiteral("   "), QString(),
                                server.url(QStringLiteral("/a.png"))
                                    .toString()
                                    .replace(QStringLiteral("http://"), QStringLiteral("http://eu:senha@")),
                                QStringLiteral("file:///etc/hostname"), QStringLiteral("/relativo.png")}) {
        ComponentPreview *preview = tile(link);
        EXPECT_FALSE(preview->image()->url()) << link.toStdString();
        ComponentPreviewImage *enlarged = enlargedImage(preview);
        ASSERT_TRUE(enlarged);
        EXPECT_FALSE(enlarged->url());
        preview->openedPreview()->reject();
    }
    test::drainEvents();
    EXPECT_EQ(cache.requestsStarted(), 0);
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
