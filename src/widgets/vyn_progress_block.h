#pragma once

#include "theme/vyn_theme.h"

#include <QString>
#include <QWidget>

class QProgressBar;

namespace vyn {

class VynText;

// How the line under a progress bar marks an estimated value.
enum class VynEstimateMark {
    none,         // 42% · Verificando
    afterPercent, // 42% estimado · Verificando
    afterStage,   // 42% · Verificando (estimado)
};

struct VynProgressLook {
    int barHeight = 5;
    QRgb textColor = VynTheme::mutedText;
    VynEstimateMark estimateMark = VynEstimateMark::none;
};

// The progress of running work: a thin bar filled to the percent and under it one small line, the percent,
// "%", the stage after " · " and the estimate mark of the look. The bar's object name is `key`, the line's
// `key` followed by "-text".
class VynProgressBlock : public QWidget {
    Q_OBJECT

public:
    explicit VynProgressBlock(const QString &key, const VynProgressLook &look = {}, QWidget *parent = nullptr);

    // Percent from 0 to 100.
    void setProgress(int percent, const QString &stage, bool estimated);

    // The line for a progress value: "42% · Verificando", marked as `mark` says when estimated.
    static QString lineText(int percent, const QString &stage, bool estimated, VynEstimateMark mark);

    QProgressBar *bar() const { return bar_; }
    VynText *line() const { return line_; }

private:
    VynEstimateMark mark_;
    QProgressBar *bar_;
    VynText *line_;
};

} // namespace vyn
