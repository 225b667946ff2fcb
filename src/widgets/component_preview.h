#pragma once

#include "widgets/vyn_dialog.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <optional>

class QVariantAnimation;

namespace vyn {

// The asset path ("assets/previews/....png") of the picture of a part category. The category is compared
// exactly, letter case included; a board whose model mentions a kit gets the processor-and-board picture, a
// case ("Gabinete") its own, and any category without a picture of its own gets the storage one. The bundled file is ":/" + the path.
QString componentPreviewAsset(const QString &category, const QString &model);

// The picture of a part: the category picture, replaced by the product picture at `imageUrl` once that has
// loaded. While it loads, and for good when it fails, the category picture stands in its place. The picture
// is fitted inside the widget less `margin` on every side, without cropping, and scaled about the centre by
// the zoom.
class ComponentPreviewImage : public QWidget {
    Q_OBJECT

public:
    ComponentPreviewImage(const QString &assetPath, const std::optional<QString> &imageUrl, int margin = 0,
                          QWidget *parent = nullptr);

    // The address a product picture is asked for: the trimmed link when it is an absolute http or https
    // address with a host and without user information; none for a blank or any other link.
    static std::optional<QUrl> pictureUrl(const std::optional<QString> &imageUrl);

    QString assetPath() const { return assetPath_; }
    std::optional<QUrl> url() const { return url_; }
    // True once the product picture has loaded and is shown.
    bool showsProductPicture() const { return !product_.isNull(); }
    // True when loading the product picture failed; the category picture stays for good.
    bool productPictureFailed() const { return failed_; }

    void setZoom(double zoom);
    double zoom() const { return zoom_; }

Q_SIGNALS:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    // The category picture is decoded when the image is first shown.
    void showEvent(QShowEvent *event) override;

private:
    void request();

    QString assetPath_;
    std::optional<QUrl> url_;
    int margin_;
    QPixmap asset_;
    bool assetRequested_ = false;
    QPixmap product_;
    bool failed_ = false;
    double zoom_ = 1.0;
};

// How a ComponentPreview animates.
struct ComponentPreviewOptions {
    std::chrono::milliseconds animationDuration{160};
    std::chrono::milliseconds rippleDuration{420};
};

// The picture tile of a hardware part: `height` pixels high, as wide as its parent makes it. Under the
// pointer its fill and border change and the picture grows to 104 %; a click opens the enlarged view.
class ComponentPreview : public QWidget {
    Q_OBJECT

public:
    using Options = ComponentPreviewOptions;

    ComponentPreview(const QString &category, const QString &model, double height, const QColor &accent,
                     const std::optional<QString> &imageUrl = std::nullopt, Options options = {},
                     QWidget *parent = nullptr);
    ~ComponentPreview() override;

    static constexpr double hoverZoom = 1.04;

    QString category() const { return category_; }
    QString model() const { return model_; }
    QColor accent() const { return accent_; }
    std::optional<QString> imageUrl() const { return imageUrl_; }
    QString assetPath() const { return assetPath_; }
    ComponentPreviewImage *image() const { return image_; }

    bool isHovered() const { return hovered_; }
    // The fill and border the tile shows right now.
    QColor shownFill() const;
    QColor shownBorder() const;

    // Height of the enlarged view's picture box in a window `windowHeight` pixels high: 52 % of it, kept
    // within 210..390.
    static int previewBoxHeight(int windowHeight);

    // Opens the enlarged view of `assetPath` (and the tile's picture link) over the window.
    VynDialog *openPreview(const QString &assetPath);
    // The enlarged view while it is open.
    VynDialog *openedPreview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Overlay;
    void setHovered(bool hovered);

    QString category_;
    QString model_;
    QColor accent_;
    std::optional<QString> imageUrl_;
    QString assetPath_;
    Options options_;
    bool hovered_ = false;
    bool pressed_ = false;
    double hoverProgress_ = 0.0; // 0 = rest, 1 = hovered
    ComponentPreviewImage *image_;
    Overlay *overlay_;
    QVariantAnimation *hoverAnimation_;
    QPointer<VynDialog> preview_;
};

} // namespace vyn
