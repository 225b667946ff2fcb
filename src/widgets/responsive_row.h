#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <functional>

namespace vyn {

// Two parts side by side (with their width shares, aligned at the top) when the row is at least
// `breakpoint` pixels wide, else the first above the second. A part whose share is 0 keeps its own width
// beside the other.
//
// The row rearranges once it has been laid out at a width that crosses the breakpoint, but its height for
// a width is always the height of the arrangement that width gets: the layouts above keep the heights they
// were given per width and would otherwise hold the old arrangement's height for that width.
class ResponsiveRow : public QWidget {
    Q_OBJECT

public:
    ResponsiveRow(QWidget *first, int firstShare, QWidget *second, int secondShare, int breakpoint, int gap,
                  QWidget *parent = nullptr);

    bool isSideBySide() const { return sideBySide_; }
    // The row's layout, for the alignments a caller sets in its `onArrange`.
    QBoxLayout *rowLayout() const { return layout_; }
    // Called after every change of arrangement (and once at the start, stacked).
    void setOnArrange(std::function<void(bool sideBySide)> onArrange);
    // Different gaps for the two arrangements (both are the constructor's `gap` otherwise).
    void setGaps(int stackedGap, int sideBySideGap);

    // Whether a row of `width` pixels stands side by side.
    bool isSideBySideAt(int width) const { return width >= breakpoint_; }
    // The height the row needs at `width` in the given arrangement, whatever its present one.
    int heightArranged(bool sideBySide, int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout *layout_;
    QWidget *first_;
    QWidget *second_;
    int firstShare_;
    int secondShare_;
    int breakpoint_;
    int stackedGap_;
    int sideBySideGap_;
    bool sideBySide_ = false;
    std::function<void(bool)> onArrange_;
};

} // namespace vyn
