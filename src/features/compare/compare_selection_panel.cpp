/*
 * Builds the compare screen's part-selection panel. `selector` builds each side as a
 * self-contained box and forwards its picker choices through a callback to leftChosen or
 * rightChosen. The constructor places the two sides around the swap button in one box layout.
 * resizeEvent compares the width with sideBySideFrom and, when the arrangement must change, queues
 * arrange, which flips the layout direction, the swap button's drop and its icon. brandMarkAsset
 * chooses the SVG that BrandMark draws over each picture.
 */
#include "features/compare/compare_selection_panel.h"

#include "features/shared/page_parts.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSvgRenderer>

namespace vyn {

namespace {

// Both sides share one accent, used for the picture tint, the side badge and the box border at 30%
// opacity.
constexpr QRgb selectorAccent = VynTheme::secondaryText;
// This height also sets the swap button's downward offset in arrange.
constexpr int previewHeight = 112;

// The vendor's vector mark in a small dark box with a thin border.
class BrandMark : public QWidget {
public:
    // The asset is a relative path, and the renderer loads it from the Qt resource root by
    // prefixing ":/".
    explicit BrandMark(const QString &vendor, QWidget *parent = nullptr)
        : QWidget(parent)
        , asset_(brandMarkAsset(vendor))
        , renderer_(QStringLiteral(":/") + asset_) {
        setObjectName(QStringLiteral("brand-mark"));
        setProperty("asset", asset_);
        setFixedSize(58, 26);
    }

protected:
    // The box is inset by half a pixel so the 1 px border falls on pixel centres inside the
    // widget. The logo is then drawn 4 px in from the sides and 3 px from the top and bottom.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(box, VynTheme::color(VynTheme::barSurface));
        painter.setPen(QPen(VynTheme::color(VynTheme::border), 1));
        painter.drawPath(box);
        renderer_.render(&painter, QRectF(rect()).adjusted(4, 3, -4, -3));
    }

private:
    QString asset_;
    QSvgRenderer renderer_;
};

// One side's selector: picture with badge and vendor mark, the picker, the family line.
QWidget *selector(const QString &side, const ComponentSpec &selected, const QList<ComponentSpec> &items,
                  const QString &categoryLabel, std::function<void(const QString &)> onChanged,
                  QObject *context) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *preview = new ComponentPreview(categoryLabel, selected.name, previewHeight,
                                         VynTheme::color(selectorAccent));
    // The badge and the mark are children of the picture, not layout items, so they float over it.
    // The badge sits fixed at 10,10, while the mark is placed by Corner.
    auto *badge = new VynStatusBadge(QStringLiteral("Lado ") + side, VynTheme::color(selectorAccent), {}, preview);
    badge->setObjectName(QStringLiteral("side-badge-") + side);
    badge->move(10, 10);
    auto *mark = new BrandMark(selected.vendor, preview);
    column->addWidget(preview);

    auto *picker = new QComboBox;
    // The name follows "<side>-<part name>", for example "A-Ryzen 5 5600".
    picker->setObjectName(side + QLatin1Char('-') + selected.name);
    for (const ComponentSpec &item : items)
        picker->addItem(item.name);
    // On a non-editable combo this selects the item with that text. If no item matches, the combo
    // keeps its first item.
    picker->setCurrentText(selected.name);
    picker->setMinimumContentsLength(12);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumHeight(36);
    // `context` ends the connection when the panel is destroyed. Empty texts are ignored, so only
    // real part names reach the callback.
    QObject::connect(picker, &QComboBox::textActivated, context, [onChanged](const QString &name) {
        if (!name.isEmpty())
            onChanged(name);
    });
    column->addWidget(picker);

    auto *family = plainText(selected.family, 11, 500, VynTheme::mutedText);
    family->setElided(true);
    column->addWidget(family);

    VynPanel::Options options;
    options.padding = QMargins(12, 12, 12, 12);
    options.color = VynTheme::color(VynTheme::barSurface);
    options.borderColor = VynTheme::withOpacity(selectorAccent, 0.30);
    auto *box = new VynPanel(content, options);
    // The mark sits over the picture's top-right corner, whatever width the picture gets.
    class Corner : public QObject {
    public:
        // Corner is parented to the mark, so it is deleted with it, and it watches the picture for
        // resizes.
        Corner(QWidget *mark, QWidget *over)
            : QObject(mark)
            , mark_(mark) {
            over->installEventFilter(this);
        }
        // Returning false lets the picture still handle its own resize. For example, with a 300 px
        // picture and a 58 px mark, the mark lands at x = 232.
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Resize) {
                auto *over = static_cast<QWidget *>(watched);
                mark_->move(over->width() - mark_->width() - 10, 10);
            }
            return false;
        }

    private:
        QWidget *mark_;
    };
    new Corner(mark, preview);
    return box;
}

} // namespace

// Matching is by substring on the upper-cased vendor, and NVIDIA is checked before INTEL. Any
// other vendor, including an empty one, gets the AMD mark.
QString brandMarkAsset(const QString &vendor) {
    const QString upper = vendor.toUpper();
    if (upper.contains(QStringLiteral("NVIDIA")))
        return QStringLiteral("assets/brands/nvidia.svg");
    if (upper.contains(QStringLiteral("INTEL")))
        return QStringLiteral("assets/brands/intel.svg");
    return QStringLiteral("assets/brands/amd.svg");
}

CompareSelectionPanel::CompareSelectionPanel(ComponentCategory category, const ComponentSpec &left,
                                             const ComponentSpec &right, const QList<ComponentSpec> &items,
                                             QWidget *parent)
    : QWidget(parent) {
    // Any category other than cpu is labelled as a graphics card.
    const QString categoryLabel =
        category == ComponentCategory::cpu ? QStringLiteral("Processador") : QStringLiteral("Placa de vídeo");

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(new VynLabel(QStringLiteral("Escolha os componentes para comparar")), 1);
    auto *useDetected = iconButton(QStringLiteral("USAR PEÇA DO MEU PC"), QStringLiteral("radar"),
                                   VynButtonKind::text, 16, VynTheme::color(VynTheme::lightAccent));
    useDetected->setObjectName(QStringLiteral("use-detected-component"));
    connect(useDetected, &QPushButton::clicked, this, &CompareSelectionPanel::useDetectedRequested);
    header->addWidget(useDetected);
    column->addLayout(header);

    left_ = selector(QStringLiteral("A"), left, items, categoryLabel,
                     [this](const QString &name) { Q_EMIT leftChosen(name); }, this);
    right_ = selector(QStringLiteral("B"), right, items, categoryLabel,
                      [this](const QString &name) { Q_EMIT rightChosen(name); }, this);

    swap_ = iconButton({}, QStringLiteral("compare_arrows_rounded"), VynButtonKind::icon, 20,
                       VynTheme::color(VynTheme::text));
    swap_->setObjectName(QStringLiteral("swap-components"));
    swap_->setToolTip(QStringLiteral("Inverter os lados"));
    swap_->setFixedSize(44, 44);
    connect(swap_, &QPushButton::clicked, this, &CompareSelectionPanel::swapRequested);
    swapHolder_ = new QWidget;
    auto *swapColumn = new QVBoxLayout(swapHolder_);
    swapColumn->setContentsMargins(0, 0, 0, 0);
    swapColumn->addWidget(swap_, 0, Qt::AlignCenter);

    selectors_ = new QBoxLayout(QBoxLayout::LeftToRight);
    selectors_->setSpacing(12);
    selectors_->addWidget(left_, 1, Qt::AlignTop);
    selectors_->addWidget(swapHolder_, 0, Qt::AlignTop);
    selectors_->addWidget(right_, 1, Qt::AlignTop);
    column->addLayout(selectors_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content));
    // The panel starts stacked. The first resize at 700 px or wider then switches it to side by
    // side.
    arrange(false);
}

void CompareSelectionPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The rearrangement is queued so the layout is not changed while this resize is still being
    // handled. If several queued calls pile up, they run in order and the last one decides the
    // arrangement.
    const bool wide = event->size().width() >= sideBySideFrom;
    if (wide != sideBySide_)
        QMetaObject::invokeMethod(this, [this, wide] { arrange(wide); }, Qt::QueuedConnection);
}

void CompareSelectionPanel::arrange(bool sideBySide) {
    sideBySide_ = sideBySide;
    selectors_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side the button stands lowered to the pickers, under the pictures.
    swapHolder_->setContentsMargins(0, sideBySide ? previewHeight + 12 + 12 - 4 : 0, 0, 0);
    const QString arrows = sideBySide ? QStringLiteral("compare_arrows_rounded") : QStringLiteral("swap_vert");
    // The icon is rebuilt at the widget's current device pixel ratio so it stays sharp on
    // high-density screens.
    swap_->setIcon(QIcon(vynIconPixmap(vynIcon(arrows), 20, VynTheme::color(VynTheme::text), devicePixelRatioF())));
    // The "arrows" property records the current orientation as "horizontal" or "vertical".
    swap_->setProperty("arrows", sideBySide ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
}

} // namespace vyn
