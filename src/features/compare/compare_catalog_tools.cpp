/*
 * Builds the compare screen's search field, with a result count drawn inside its right end, and a
 * row of checkable vendor chips, all in one panel. The chips sit under the field at narrow widths
 * and beside it from sideBySideFrom pixels. The switch is made through a queued arrange call after
 * a resize crosses that width. Chip check states are driven only by setBrand; a tap merely emits
 * brandChosen and leaves the choice to the screen.
 */
#include "features/compare/compare_catalog_tools.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace vyn {

CompareCatalogTools::CompareCatalogTools(const QString &query, const QString &brand, int resultCount,
                                         QWidget *parent)
    : QWidget(parent) {
    field_ = new QLineEdit(query);
    field_->setObjectName(QStringLiteral("compare-search"));
    field_->setPlaceholderText(QStringLiteral("Buscar modelo, geração ou família..."));
    field_->addAction(vynIcon(QStringLiteral("magnifier")), QLineEdit::LeadingPosition);
    field_->setMinimumHeight(38);
    field_->setMinimumWidth(220);
    // The count label is a child of the field, laid out inside it and pushed to its right edge.
    // setResultCount reserves that much right text margin so typed text never runs under the
    // label.
    count_ = new QLabel(field_);
    count_->setObjectName(QStringLiteral("compare-result-count"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(VynTheme::font(11, 700));
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, VynTheme::color(VynTheme::mutedText));
    count_->setPalette(palette);
    auto *fieldRow = new QHBoxLayout(field_);
    fieldRow->setContentsMargins(0, 0, 12, 0);
    fieldRow->addStretch(1);
    fieldRow->addWidget(count_);
    // textEdited is not emitted by setText, so setQuery never echoes back as queryChanged.
    connect(field_, &QLineEdit::textEdited, this, &CompareCatalogTools::queryChanged);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, 8, chips);
    for (const QString &vendor : vendors) {
        auto *chip = iconButton(vendor, {}, VynButtonKind::chip, 0, {});
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, vendor, chip] {
            // Undoes the toggle Qt has already applied on click, so the chip keeps its old state
            // until setBrand runs.
            chip->setChecked(!chip->isChecked()); // the screen decides what is selected
            Q_EMIT brandChosen(vendor);
        });
        flow->addWidget(chip);
        chips_.append(chip);
    }

    chipsBox_ = chips;
    auto *content = new QWidget;
    row_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    row_->addWidget(field_, 1);
    row_->addWidget(chips, 0);
    VynPanel::Options options;
    options.padding = QMargins(14, 14, 14, 14);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
    setBrand(brand);
    setResultCount(resultCount);
    // Starts stacked. The first resize at or above the threshold switches to side by side.
    arrange(false);
}

void CompareCatalogTools::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // sideBySide_ changes only when the queued call runs, which keeps the layout direction out of
    // the current resize handling.
    const bool wide = event->size().width() >= sideBySideFrom;
    if (wide != sideBySide_)
        QMetaObject::invokeMethod(this, [this, wide] { arrange(wide); }, Qt::QueuedConnection);
}

void CompareCatalogTools::arrange(bool sideBySide) {
    sideBySide_ = sideBySide;
    row_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the field the chips keep one row; under it they wrap over the whole width.
    int oneRow = 8 * int(chips_.size() - 1);
    for (QPushButton *chip : std::as_const(chips_))
        oneRow += chip->sizeHint().width();
    chipsBox_->setMinimumWidth(sideBySide ? oneRow : 0);
    chipsBox_->setMaximumWidth(sideBySide ? oneRow : QWIDGETSIZE_MAX);
    row_->setAlignment(chipsBox_, sideBySide ? Qt::AlignVCenter : Qt::Alignment());
}

void CompareCatalogTools::setQuery(const QString &query) {
    // Setting only when the text differs leaves the cursor and selection alone while the user
    // types.
    if (field_->text() != query)
        field_->setText(query);
}

void CompareCatalogTools::setBrand(const QString &brand) {
    for (QPushButton *chip : std::as_const(chips_))
        chip->setChecked(chip->text() == brand);
}

void CompareCatalogTools::setResultCount(int count) {
    count_->setText(QString::number(count) + QStringLiteral(" resultados"));
    // The extra 12 matches the field row's right margin, so text stops where the label's padding
    // begins.
    field_->setTextMargins(0, 0, count_->sizeHint().width() + 12, 0);
}

QPushButton *CompareCatalogTools::chip(const QString &vendor) const {
    // Returns the first chip whose text matches, or null for an unknown vendor.
    for (QPushButton *chip : chips_)
        if (chip->text() == vendor)
            return chip;
    return nullptr;
}

} // namespace vyn
