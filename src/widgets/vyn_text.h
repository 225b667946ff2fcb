#pragma once

#include <QLabel>
#include <QTextOption>

namespace vyn {

// The text colour a widget inherits: the WindowText of the nearest widget (itself included) that set
// one, else the application's.
QColor inheritedTextColor(const QWidget *widget);

// A tooltip text that shows `text` exactly as it stands: escaped and marked as rich text, so neither
// markup in outside text nor an entity-like "&amp;" in it is interpreted.
QString plainToolTip(const QString &text);

// A label that always shows its text as plain text (never as HTML, so outside text such as hardware
// names or store titles cannot load pictures or files) and lays it out like the kit needs: an optional
// line height as a multiple of the font size, word wrapping (optionally on at most a number of lines, the
// last one cut with an ellipsis), and one line cut with an ellipsis.
// The text colour is its own when set, else the WindowText of the nearest parent that set one (such as
// VynWarmTextScope), else the application's.
class VynText : public QLabel {
    Q_OBJECT

public:
    explicit VynText(const QString &text = {}, QWidget *parent = nullptr);
    VynText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // Colour of the text; an invalid colour goes back to the inherited one.
    void setTextColor(const QColor &color);
    QColor textColor() const; // the colour the text is drawn in
    // Line height as a multiple of the font's pixel size; 0 uses the font's own line spacing.
    void setLineHeight(double factor);
    double lineHeight() const { return lineHeight_; }
    // Keeps the text on one line and cuts it with an ellipsis when it does not fit.
    void setElided(bool elided);
    bool isElided() const { return elided_; }
    // Wraps the text on at most `lines` lines, the last one cut with an ellipsis when the text goes on;
    // 0 shows every line. The height asked for a width never goes beyond those lines.
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }
    // Text drawn at this opacity (0..1), for fades without graphics effects.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The text as it is shown, after any cut.
    QString shownText() const;
    // Width of the widest word: below it a wrapped text has to break a word.
    int widestWordWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        QString text;
        double width = 0;
    };
    QList<Line> layoutLines(double width) const;
    static QList<Line> wrappedLines(const QString &source, const QFont &font, double width,
                                    QTextOption::WrapMode mode);
    double linePitch() const;
    int naturalWidth() const;
    struct Overflow {
        int top = 0;
        int bottom = 0;
        int total() const { return top + bottom; }
    };
    Overflow overflow() const;

    double lineHeight_ = 0;
    bool elided_ = false;
    int maximumLines_ = 0;
    double opacity_ = 1.0;
};

} // namespace vyn
