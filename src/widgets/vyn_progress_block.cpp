/*
 * Shows the progress of running work as a bar with a one-line caption under it. The constructor
 * fixes the bar height, text colour and object names. setProgress sets the bar value and the
 * caption built by the static lineText.
 */
#include "widgets/vyn_progress_block.h"

#include "widgets/vyn_text.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace vyn {

VynProgressBlock::VynProgressBlock(const QString &key, const VynProgressLook &look, QWidget *parent)
    : QWidget(parent)
    , mark_(look.estimateMark)
    , bar_(new QProgressBar)
    , line_(new VynText({}, VynTheme::font(12.5, 600))) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    bar_->setObjectName(key);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(look.barHeight);
    column->addWidget(bar_);
    line_->setObjectName(key + QStringLiteral("-text"));
    line_->setTextColor(VynTheme::color(look.textColor));
    line_->setWordWrap(true);
    column->addWidget(line_);
    // The block starts at 0 with an empty stage, so the line first reads "0% · ".
    setProgress(0, {}, false);
}

void VynProgressBlock::setProgress(int percent, const QString &stage, bool estimated) {
    bar_->setValue(percent);
    line_->setText(lineText(percent, stage, estimated, mark_));
}

QString VynProgressBlock::lineText(int percent, const QString &stage, bool estimated, VynEstimateMark mark) {
    // The mark is added only when the value is estimated and the look asks for one. For example,
    // 42, "Verificando", estimated, afterStage gives "42% · Verificando (estimado)". The separator
    // is added even when the stage is empty.
    const bool marked = estimated && mark != VynEstimateMark::none;
    QString line = QString::number(percent) + QLatin1Char('%');
    if (marked && mark == VynEstimateMark::afterPercent)
        line += QStringLiteral(" estimado");
    line += QStringLiteral(" · ") + stage;
    if (marked && mark == VynEstimateMark::afterStage)
        line += QStringLiteral(" (estimado)");
    return line;
}

} // namespace vyn
