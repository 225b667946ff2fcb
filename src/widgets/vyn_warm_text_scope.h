#pragma once

#include <QWidget>

namespace vyn {

// Turns the text of everything below it to the text colour (0xFFE7E9EC). Text that sets its own colour
// keeps it. The palette carries the colour, as the theme's palette owns the text colours.
class VynWarmTextScope : public QWidget {
    Q_OBJECT

public:
    explicit VynWarmTextScope(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // True when a VynWarmTextScope is an ancestor of `widget` (or the widget itself).
    static bool enabled(const QWidget *widget);

private:
    QWidget *child_;
};

} // namespace vyn
