#include "features/compare/compare_category_picker.h"

#include "widgets/vyn_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vyn {

namespace {

// One tab: an icon and the category's label in small heavy type, raised when selected.
class CategoryTab : public QAbstractButton {
public:
    CategoryTab(ComponentCategory category, QWidget *parent)
        : QAbstractButton(parent)
        , icon_(vynIcon(category == ComponentCategory::cpu ? QStringLiteral("circuit_board")
                                                           : QStringLiteral("gamepad"))) {
        setText(label(category));
        setObjectName(category == ComponentCategory::cpu ? QStringLiteral("compare-tab-cpu")
                                                         : QStringLiteral("compare-tab-gpu"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(VynTheme::font(12, 800));
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {180, 40}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            painter.fillPath(path, VynTheme::color(VynTheme::activeSurface));
            painter.setPen(QPen(VynTheme::color(VynTheme::strongBorder), 1));
            painter.drawPath(path);
        }
        const QColor ink = VynTheme::color(isChecked() ? VynTheme::text : VynTheme::mutedText);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int total = 18 + 8 + textWidth;
        const double x = (width() - total) / 2.0;
        paintVynIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), icon_, ink);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QIcon icon_;
};

} // namespace

CompareCategoryPicker::CompareCategoryPicker(ComponentCategory selected, QWidget *parent)
    : QWidget(parent)
    , selected_(selected) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const ComponentCategory category : {ComponentCategory::cpu, ComponentCategory::gpu}) {
        auto *tab = new CategoryTab(category, content);
        connect(tab, &QAbstractButton::clicked, this, [this, category] {
            setSelected(selected_); // a tap never unchecks the selected tab by itself
            Q_EMIT categoryChosen(category);
        });
        row->addWidget(tab, 1);
        tabs_.append(tab);
    }
    VynPanel::Options options;
    options.padding = QMargins(6, 6, 6, 6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
    setSelected(selected);
}

void CompareCategoryPicker::setSelected(ComponentCategory selected) {
    selected_ = selected;
    tabs_.at(0)->setChecked(selected == ComponentCategory::cpu);
    tabs_.at(1)->setChecked(selected == ComponentCategory::gpu);
}

QAbstractButton *CompareCategoryPicker::tab(ComponentCategory category) const {
    return tabs_.at(category == ComponentCategory::cpu ? 0 : 1);
}

} // namespace vyn
