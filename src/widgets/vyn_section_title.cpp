/*
 * Lays out a section heading. A column holding the eyebrow label, a 5-px gap and a word-wrapping
 * title takes all the spare width with stretch 1. The optional action widget sits at the right
 * end, centred vertically.
 */
#include "widgets/vyn_section_title.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vyn {

VynSectionTitle::VynSectionTitle(const QString &eyebrow, const QString &title, QWidget *action,
                                 QWidget *parent)
    : QWidget(parent)
    , eyebrow_(new VynLabel(eyebrow))
    , title_(new VynText(title, VynTheme::font(20, 900, -0.4)))
    , action_(action) {
    title_->setTextColor(VynTheme::color(VynTheme::text));
    title_->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(eyebrow_, 0, Qt::AlignLeft);
    column->addSpacing(5);
    column->addWidget(title_);
    row->addLayout(column, 1);
    // Without an action, the column fills the row on its own.
    if (action_)
        row->addWidget(action_, 0, Qt::AlignVCenter);
}

} // namespace vyn
