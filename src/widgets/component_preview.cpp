/*
 * Draws a clickable tile showing a component's picture and opens an enlarged view of it in a
 * dialog. ComponentPreviewImage paints the product picture fetched from a web address once it
 * arrives, and otherwise the bundled category asset decoded on first show. The tile stacks such an
 * image and an Overlay over its own rounded fill. Hover drives one animation that blends fill and
 * border and zooms the picture, a left press starts the ripple, and a release inside after a press
 * there calls openPreview.
 */
#include "widgets/component_preview.h"

#include "widgets/asset_pictures.h"

#include "theme/vyn_theme.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// Shared by the tile's border and the ripple's clip, so the ink never shows past the tile's
// rounded corners.
constexpr double tileRadius = 5.0;
constexpr int pictureInset = 4;
constexpr int badgeSize = 24;
constexpr int badgeInset = 6;

const QString previewNote = QStringLiteral(
    "Imagem ilustrativa da categoria. O formato, cooler, conectores e acabamento variam conforme o "
    "modelo escolhido.");

// The picture fitted inside `box` without cropping, scaled about the box's centre by `zoom`.
QRectF fittedRect(const QSizeF &picture, const QRectF &box, double zoom) {
    // An empty picture or box yields an empty rectangle, which draws nothing.
    if (picture.isEmpty() || box.isEmpty())
        return {};
    // The smaller ratio makes the whole picture fit: a 200×100 picture in a 100×100 box at zoom 1
    // gets scale 0.5, giving a 100×50 rectangle from y = 25 to 75. A zoom above 1 lets the picture
    // spill past the box.
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height()) * zoom;
    const QSizeF size = picture * scale;
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// The enlarged view's picture box: fill, border and radius of its own, the picture 18 px inside.
class PreviewBox : public QWidget {
public:
    explicit PreviewBox(ComponentPreviewImage *image) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 18, 18, 18);
        layout->addWidget(image);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(VynTheme::color(VynTheme::border), 1.0));
        painter.setBrush(VynTheme::color(VynTheme::barSurface));
        // Inset by half a pixel so the 1 px border lands on whole pixels instead of being spread
        // across two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// Keeps the picture box at its share of the window's height while the window changes size.
class WindowHeightFollower : public QObject {
public:
    // Parented to the box, so the filter goes away with the box. The window is held through a
    // QPointer, and the box is resized only while that window exists, once right away and then on
    // every window resize.
    WindowHeightFollower(QWidget *window, QWidget *box)
        : QObject(box)
        , window_(window)
        , box_(box) {
        window_->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::Resize)
            apply();
        // Returning false lets the window still handle its own resize.
        return false;
    }

private:
    void apply() {
        if (window_)
            box_->setFixedHeight(ComponentPreview::previewBoxHeight(window_->height()));
    }

    QPointer<QWidget> window_;
    QWidget *box_;
};

} // namespace

// Any category not matched below, including an empty one, falls back to the storage picture. A
// motherboard whose model contains "kit" in any letter case gets the processor-and-board picture.
QString componentPreviewAsset(const QString &category, const QString &model) {
    if (category == QStringLiteral("Placa-mãe"))
        return model.toLower().contains(QLatin1String("kit"))
                   ? QStringLiteral("assets/previews/component_cpu_motherboard_kit.png")
                   : QStringLiteral("assets/previews/component_motherboard.png");
    if (category == QLatin1String("Processador"))
        return QStringLiteral("assets/previews/component_cpu.png");
    if (category == QStringLiteral("Placa de vídeo"))
        return QStringLiteral("assets/previews/component_gpu.png");
    if (category == QStringLiteral("Memória RAM"))
        return QStringLiteral("assets/previews/component_ram.png");
    if (category == QLatin1String("Fonte"))
        return QStringLiteral("assets/previews/component_psu.png");
    if (category == QLatin1String("Gabinete"))
        return QStringLiteral("assets/previews/component_case.png");
    return QStringLiteral("assets/previews/component_storage.png");
}

// --- ComponentPreviewImage ---

ComponentPreviewImage::ComponentPreviewImage(const QString &assetPath, const std::optional<QString> &imageUrl,
                                             int margin, QWidget *parent)
    : QWidget(parent)
    , assetPath_(assetPath)
    , url_(pictureUrl(imageUrl))
    , margin_(margin) {
    // Mouse events pass through to the tile underneath, which handles clicks and hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    request();
}

// After trimming spaces, accepts only an absolute http or https address that has a host and no
// user name or password; anything else leaves the widget showing its bundled asset.
std::optional<QUrl> ComponentPreviewImage::pictureUrl(const std::optional<QString> &imageUrl) {
    if (!imageUrl)
        return std::nullopt;
    const QString link = imageUrl->trimmed();
    if (link.isEmpty())
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

void ComponentPreviewImage::request() {
    if (!url_)
        return;
    // Through the one shared cache: the tile and its enlarged view ask for the same address, and the second
    // one is answered from memory.
    NetworkPictureRequest request;
    request.url = *url_;
    request.allowedSchemes = {QStringLiteral("https"), QStringLiteral("http")};
    request.headers = {{QByteArrayLiteral("User-Agent"), QByteArray(NetworkPictureCache::desktopUserAgent)}};
    NetworkPictureCache::instance().fetch(request, this, [this](const QImage &picture) {
        // A failed fetch only sets failed_, so the asset stays on screen; pictureChanged is
        // emitted either way.
        if (picture.isNull())
            failed_ = true;
        else
            product_ = QPixmap::fromImage(picture);
        update();
        Q_EMIT pictureChanged();
    });
}

void ComponentPreviewImage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The asset is requested once per widget, on its first show and not in the constructor, so
    // widgets never shown decode nothing; the ":/" prefix turns the stored path into a resource
    // path.
    if (assetRequested_)
        return;
    assetRequested_ = true;
    AssetPictures::instance().request(QStringLiteral(":/") + assetPath_, this, [this](const QImage &picture) {
        asset_ = QPixmap::fromImage(picture);
        update();
    });
}

void ComponentPreviewImage::setZoom(double zoom) {
    // Nearly equal zooms are ignored, so an animation step that changes nothing visible does not
    // repaint.
    if (qFuzzyCompare(zoom_, zoom))
        return;
    zoom_ = zoom;
    update();
}

void ComponentPreviewImage::paintEvent(QPaintEvent *) {
    // The fetched product picture wins once it exists. Until then, or if it never arrives, the
    // asset is shown, and nothing is painted while both are still null.
    const QPixmap &shown = product_.isNull() ? asset_ : product_;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
    // Dividing by the device pixel ratio gives the logical size, so a high-density picture is
    // fitted by its on-screen size.
    const QSizeF size = QSizeF(shown.size()) / shown.devicePixelRatio();
    painter.drawPixmap(fittedRect(size, box, zoom_), shown, QRectF(shown.rect()));
}

// --- ComponentPreview ---

// Drawn over the picture: the ink of a click, clipped to the tile's corners, and the enlarge badge.
class ComponentPreview::Overlay : public QWidget {
public:
    Overlay(ComponentPreview *tile, std::chrono::milliseconds rippleDuration)
        : QWidget(tile)
        , tile_(tile)
        , ripple_(new QVariantAnimation(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ripple_->setStartValue(0.0);
        ripple_->setEndValue(1.0);
        ripple_->setDuration(static_cast<int>(rippleDuration.count()));
        ripple_->setEasingCurve(QEasingCurve::OutCubic);
        connect(ripple_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(ripple_, &QVariantAnimation::finished, this, [this] { update(); });
    }

    void startRipple(const QPointF &centre) {
        centre_ = centre;
        // Stopping first restarts a running ripple from zero at the new point instead of ignoring
        // the press.
        ripple_->stop();
        ripple_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (ripple_->state() == QAbstractAnimation::Running) {
            const double t = ripple_->currentValue().toDouble();
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
            painter.setClipPath(clip);
            // The radius grows to the tile's diagonal, which covers the tile from any press point,
            // while the ink's opacity falls from 0.16 to 0.
            const double reach = std::hypot(width(), height());
            QColor ink = tile_->accent_;
            ink.setAlphaF(0.16 * (1.0 - t));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(centre_, reach * t, reach * t);
            painter.setClipping(false);
        }
        // A 24 px square set 6 px in from the bottom-right corner; on a 200 px wide tile its left
        // edge is at x = 170.
        const QRectF badge(width() - badgeInset - badgeSize, height() - badgeInset - badgeSize, badgeSize,
                           badgeSize);
        painter.setPen(QPen(VynTheme::color(VynTheme::strongBorder), 1.0));
        painter.setBrush(VynTheme::withOpacity(VynTheme::background, 0.82));
        painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QRectF icon(badge.center().x() - 6, badge.center().y() - 6, 12, 12);
        paintVynIcon(painter, icon, vynIcon(QStringLiteral("open_in_full_rounded")),
                     VynTheme::color(VynTheme::secondaryText));
    }

private:
    ComponentPreview *tile_;
    QVariantAnimation *ripple_;
    QPointF centre_;
};

ComponentPreview::ComponentPreview(const QString &category, const QString &model, double height,
                                   const QColor &accent, const std::optional<QString> &imageUrl,
                                   Options options, QWidget *parent)
    : QWidget(parent)
    , category_(category)
    , model_(model)
    , accent_(accent)
    , imageUrl_(imageUrl)
    , assetPath_(componentPreviewAsset(category, model))
    , options_(options)
    , image_(new ComponentPreviewImage(assetPath_, imageUrl, pictureInset, this))
    , overlay_(new Overlay(this, options.rippleDuration))
    , hoverAnimation_(new QVariantAnimation(this)) {
    // The height is fixed and rounded, while the width follows the layout.
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Clique para ampliar"));
    setAttribute(Qt::WA_Hover);
    hoverAnimation_->setDuration(static_cast<int>(options_.animationDuration.count()));
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step moves fill, border and zoom together, so at progress 0.5 the zoom is
    // halfway between 1 and hoverZoom.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverProgress_ = value.toDouble();
        image_->setZoom(1.0 + (hoverZoom - 1.0) * hoverProgress_);
        update();
    });
    // Keeps the overlay above the picture so the ripple and badge are drawn over it.
    overlay_->raise();
}

// An open enlarged view belongs to the window and stays until it is closed.
ComponentPreview::~ComponentPreview() = default;

QColor ComponentPreview::shownFill() const {
    return VynTheme::lerp(VynTheme::color(VynTheme::barSurface), VynTheme::color(VynTheme::raisedSurface),
                          hoverProgress_);
}

QColor ComponentPreview::shownBorder() const {
    return VynTheme::lerp(VynTheme::color(VynTheme::border), VynTheme::withOpacity(accent_, 0.55),
                          hoverProgress_);
}

int ComponentPreview::previewBoxHeight(int windowHeight) {
    // The box takes 52% of the window's height, kept between 210 and 390 px: a 600 px window gives
    // 312, a 300 px one 210 and a 1000 px one 390.
    return static_cast<int>(std::lround(std::clamp(windowHeight * 0.52, 210.0, 390.0)));
}

void ComponentPreview::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    // Starting from the current progress lets a hover that reverses mid-animation turn back
    // smoothly instead of jumping to an end.
    hoverAnimation_->stop();
    hoverAnimation_->setStartValue(hoverProgress_);
    hoverAnimation_->setEndValue(hovered ? 1.0 : 0.0);
    // With no duration, the end state is set directly and the animation is never started.
    if (options_.animationDuration.count() <= 0) {
        hoverProgress_ = hovered ? 1.0 : 0.0;
        image_->setZoom(hovered ? hoverZoom : 1.0);
        update();
        return;
    }
    hoverAnimation_->start();
}

void ComponentPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(shownBorder(), 1.0));
    painter.setBrush(shownFill());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
}

void ComponentPreview::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void ComponentPreview::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    // Clearing the press here means that leaving the tile with the button held never opens the
    // view, even if the pointer comes back before the release.
    pressed_ = false;
    setHovered(false);
}

void ComponentPreview::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    overlay_->startRipple(event->position());
    event->accept();
}

void ComponentPreview::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs a left press that began on this tile and a release inside it.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        openPreview(assetPath_);
}

void ComponentPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The picture and overlay are in no layout, so they are stretched over the whole tile by hand.
    image_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

VynDialog *ComponentPreview::openPreview(const QString &assetPath) {
    // While preview_ holds a dialog, another click returns that dialog instead of stacking a
    // second view.
    if (preview_)
        return preview_;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    titles->addWidget(new VynLabel(category_, accent_));
    titles->addSpacing(5);
    auto *modelText = new VynText(model_, VynTheme::font(18, 900));
    modelText->setTextColor(VynTheme::color(VynTheme::text));
    modelText->setWordWrap(true);
    titles->addWidget(modelText);
    top->addLayout(titles, 1);
    auto *close = new QPushButton;
    VynTheme::setButtonKind(close, VynButtonKind::icon);
    close->setIcon(
        QIcon(vynIconPixmap(vynIcon(QStringLiteral("close_rounded")), 20,
                            VynTheme::color(VynTheme::secondaryText), close->devicePixelRatioF())));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setCursor(Qt::PointingHandCursor);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    column->addSpacing(14);
    // The enlarged picture is a separate image widget for the given asset path and the tile's
    // address, shown with the image's default margin.
    auto *box = new PreviewBox(new ComponentPreviewImage(assetPath, imageUrl_));
    box->setObjectName(QStringLiteral("component-preview-box"));
    new WindowHeightFollower(window(), box);
    column->addWidget(box);

    column->addSpacing(11);
    auto *note = new QHBoxLayout;
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(8);
    auto *info = new QLabel;
    info->setFixedSize(15, 15);
    info->setPixmap(vynIconPixmap(vynIcon(QStringLiteral("info_rounded")), 15,
                                  VynTheme::color(VynTheme::mutedText), info->devicePixelRatioF()));
    note->addWidget(info, 0, Qt::AlignTop);
    auto *noteText = new VynText(previewNote, VynTheme::font(9, 400));
    noteText->setTextColor(VynTheme::color(VynTheme::mutedText));
    noteText->setLineHeight(1.4);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    column->addLayout(note);

    VynPanelOptions panelOptions;
    panelOptions.padding = QMargins(18, 18, 18, 18);
    panelOptions.borderColor = VynTheme::withOpacity(accent_, 0.45);
    auto *panel = new VynPanel(content, panelOptions);

    auto *dialog = new VynDialog(panel, VynDialog::Kind::closesOnOutsideClick, this);
    dialog->setObjectName(QStringLiteral("component-preview-dialog"));
    dialog->setSurfaceVisible(false);
    dialog->setInsets(24);
    dialog->setMaximumSurfaceWidth(620);
    // The close button rejects the dialog; the dialog's kind also closes it on a click outside.
    connect(close, &QPushButton::clicked, dialog, &VynDialog::reject);
    // Stored before opening, so later clicks find the dialog already there.
    preview_ = dialog;
    dialog->open();
    return dialog;
}

} // namespace vyn
