#include "theme/vyn_theme.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_label.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "support/case_names.h"

using namespace vyn;
using namespace std::chrono_literals;

namespace {

struct AssetCase {
    const char *category;
    const char *model;
    const char *asset;
};

class ComponentPreviewAsset : public testing::TestWithParam<AssetCase> {};

ComponentPreview::Options quick() {
    ComponentPreview::Options options;
    options.animationDuration = 0ms;
    options.rippleDuration = 1ms;
    return options;
}

} // namespace

TEST_P(ComponentPreviewAsset, PicksTheCategoryPicture) {
    const AssetCase c = GetParam();
    EXPECT_EQ(componentPreviewAsset(QString::fromUtf8(c.category), QString::fromUtf8(c.model)),
              QString::fromUtf8(c.asset));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComponentPreviewAsset,
    testing::Values(
        AssetCase{"Placa-mãe", "Kit Upgrade Ryzen 5 5600 + B550M",
                  "assets/previews/component_cpu_motherboard_kit.png"},
        AssetCase{"Placa-mãe", "KIT B450 com Ryzen", "assets/previews/component_cpu_motherboard_kit.png"},
        AssetCase{"Placa-mãe", "B550M Aorus Elite", "assets/previews/component_motherboard.png"},
        AssetCase{"Processador", "Ryzen 5 5600", "assets/previews/component_cpu.png"},
        AssetCase{"Processador", "Kit Ryzen", "assets/previews/component_cpu.png"},
        AssetCase{"processador", "Ryzen 5 5600", "assets/previews/component_storage.png"},
        AssetCase{"Placa de vídeo", "RX 7600", "assets/previews/component_gpu.png"},
        AssetCase{"Memória RAM", "DDR4 16GB", "assets/previews/component_ram.png"},
        AssetCase{"Fonte", "650W", "assets/previews/component_psu.png"},
        AssetCase{"Armazenamento", "SSD NVMe 1TB", "assets/previews/component_storage.png"},
        AssetCase{"Gabinete", "Gabinete gamer mesh airflow", "assets/previews/component_case.png"},
        AssetCase{"gabinete", "Gabinete gamer mesh airflow", "assets/previews/component_storage.png"},
        AssetCase{"Placa mãe", "Kit", "assets/previews/component_storage.png"}),
    [](const testing::TestParamInfo<AssetCase> &info) {
        return test::caseName(info.index, std::string(info.param.category) + " " + info.param.model);
    });

TEST(ComponentPreviewAssets, EveryPictureShipsAndDecodes) {
    for (const char *name : {"component_cpu_motherboard_kit", "component_motherboard", "component_cpu",
                             "component_gpu", "component_ram", "component_psu", "component_storage",
                             "component_case"}) {
        const QString path =
            QStringLiteral(":/assets/previews/") + QString::fromLatin1(name) + QStringLiteral(".png");
        const QImage image(path);
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_TRUE(image.hasAlphaChannel()) << name;
    }
}

TEST(ComponentPreviewImage, AcceptsOnlyAbsoluteWebLinksWithoutUserInformation) {
    const auto url = [](const char *link) {
        return ComponentPreviewImage::pictureUrl(QString::fromUtf8(link));
    };
    EXPECT_FALSE(ComponentPreviewImage::pictureUrl(std::nullopt));
    EXPECT_FALSE(url(""));
    EXPECT_FALSE(url("   \t "));
    EXPECT_FALSE(url("/images/a.png"));
    EXPECT_FALSE(url("file:///etc/passwd"));
    EXPECT_FALSE(url("ftp://loja.example/a.png"));
    EXPECT_FALSE(url("data:image/png;base64,AAAA"));
    EXPECT_FALSE(url("https://user:senha@loja.example/a.png"));
    EXPECT_FALSE(url("https://user@loja.example/a.png"));
    EXPECT_FALSE(url("https:///a.png"));
    ASSERT_TRUE(url("  https://images.kabum.com.br/a.png  "));
    EXPECT_EQ(url("  https://images.kabum.com.br/a.png  ")->toString(),
              QStringLiteral("https://images.kabum.com.br/a.png"));
    EXPECT_TRUE(url("http://loja.example/a.jpg"));
    EXPECT_TRUE(url("HTTPS://loja.example/a.jpg"));
}

TEST(ComponentPreview, HoverChangesTheLookAndZoomsThePicture) {
    QWidget window;
    window.resize(400, 300);
    const QColor accent = QColor::fromRgba(0xFFE29A45);
    auto *tile = new ComponentPreview(QStringLiteral("Processador"), QStringLiteral("Ryzen 5 5600"), 108,
                                      accent, std::nullopt, quick(), &window);
    tile->setGeometry(10, 10, 300, 108);
    window.show();
    EXPECT_EQ(tile->height(), 108);
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Clique para ampliar"));
    EXPECT_FALSE(tile->isHovered());
    EXPECT_EQ(tile->shownFill(), QColor::fromRgba(0xFF0E1014));
    EXPECT_EQ(tile->image()->zoom(), 1.0);

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(30, 30));
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_TRUE(tile->isHovered());
    EXPECT_EQ(tile->shownFill(), QColor::fromRgba(0xFF22272D));
    EXPECT_EQ(tile->shownBorder().rgba(), VynTheme::withOpacity(accent, 0.55).rgba());
    EXPECT_DOUBLE_EQ(tile->image()->zoom(), 1.04);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile, &leave);
    EXPECT_FALSE(tile->isHovered());
    EXPECT_DOUBLE_EQ(tile->image()->zoom(), 1.0);
    EXPECT_EQ(tile->shownFill(), QColor::fromRgba(0xFF0E1014));
}

TEST(ComponentPreview, HoverAnimatesOverItsDuration) {
    QWidget window;
    window.resize(400, 300);
    ComponentPreview::Options options;
    options.animationDuration = 80ms;
    auto *tile = new ComponentPreview(QStringLiteral("Fonte"), QStringLiteral("650W"), 92,
                                      QColor::fromRgba(0xFFE29A45), std::nullopt, options, &window);
    tile->setGeometry(0, 0, 300, 92);
    window.show();
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_LT(tile->image()->zoom(), 1.04);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(tile->image()->zoom(), 1.04); }, 2000));
}

TEST(ComponentPreview, PictureBoxFollowsTheWindowHeight) {
    EXPECT_EQ(ComponentPreview::previewBoxHeight(300), 210);
    EXPECT_EQ(ComponentPreview::previewBoxHeight(600), 312);
    EXPECT_EQ(ComponentPreview::previewBoxHeight(1000), 390);
    EXPECT_EQ(ComponentPreview::previewBoxHeight(403), 210);
    EXPECT_EQ(ComponentPreview::previewBoxHeight(750), 390);

    for (const auto &[windowHeight, boxHeight] : {std::pair{300, 210}, {600, 312}, {1000, 390}}) {
        QWidget window;
        window.resize(900, windowHeight);
        auto *tile = new ComponentPreview(QStringLiteral("Placa de vídeo"), QStringLiteral("RX 7600"), 108,
                                          QColor::fromRgba(0xFFE29A45), std::nullopt, quick(), &window);
        tile->setGeometry(10, 10, 300, 108);
        window.show();
        VynDialog *dialog = tile->openPreview(tile->assetPath());
        ASSERT_TRUE(dialog);
        auto *box = dialog->findChild<QWidget *>(QStringLiteral("component-preview-box"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->height(), boxHeight) << windowHeight;
        EXPECT_LE(dialog->surface()->width(), 620);
        dialog->reject();
    }
}

TEST(ComponentPreview, ClickOpensTheEnlargedViewThatAnOutsideClickCloses) {
    QWidget window;
    window.resize(1200, 800);
    const QColor accent = QColor::fromRgba(0xFFE29A45);
    auto *tile =
        new ComponentPreview(QStringLiteral("Placa-mãe"), QStringLiteral("Kit Upgrade Ryzen 5 5600 + B550M"),
                             108, accent, QStringLiteral("   "), quick(), &window);
    tile->setGeometry(10, 10, 300, 108);
    window.show();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 40));
    VynDialog *dialog = tile->openedPreview();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->kind(), VynDialog::Kind::closesOnOutsideClick);
    EXPECT_EQ(dialog->surface()->width(), 620);
    auto *image = dialog->findChild<ComponentPreviewImage *>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->assetPath(), QStringLiteral("assets/previews/component_cpu_motherboard_kit.png"));
    EXPECT_FALSE(image->url());
    bool captionFound = false;
    for (auto *label : dialog->findChildren<VynLabel *>())
        captionFound = captionFound || label->text() == QStringLiteral("PLACA-MÃE");
    EXPECT_TRUE(captionFound);
    bool noteFound = false;
    for (auto *label : dialog->findChildren<QLabel *>())
        noteFound = noteFound || label->text().startsWith(QStringLiteral("Imagem ilustrativa da categoria."));
    EXPECT_TRUE(noteFound);

    // A second click while it is open opens no second view.
    EXPECT_EQ(tile->openPreview(tile->assetPath()), dialog);

    const QPointer<VynDialog> watched(dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(watched && watched->isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watched; }, 2000));
}

TEST(ComponentPreview, CloseButtonClosesTheEnlargedView) {
    QWidget window;
    window.resize(1000, 700);
    auto *tile = new ComponentPreview(QStringLiteral("Memória RAM"), QStringLiteral("DDR4 16GB"), 100,
                                      QColor::fromRgba(0xFFE29A45), std::nullopt, quick(), &window);
    tile->setGeometry(10, 10, 300, 100);
    window.show();
    VynDialog *dialog = tile->openPreview(tile->assetPath());
    QPushButton *close = nullptr;
    for (auto *button : dialog->findChildren<QPushButton *>())
        if (button->toolTip() == QStringLiteral("Fechar"))
            close = button;
    ASSERT_TRUE(close);
    // A click on the panel itself keeps it open.
    QTest::mouseClick(dialog->surface(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(dialog->isOpen());
    close->click();
    EXPECT_FALSE(dialog->isOpen());
}
