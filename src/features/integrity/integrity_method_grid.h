#pragma once

#include <QWidget>

namespace vyn {

class VynCardGrid;

// The four fixed cards on how the screen checks and repairs Windows: 4 per row from 1,000 px, 2 from 620 px,
// else 1, 12 px apart.
class IntegrityMethodGrid : public QWidget {
    Q_OBJECT

public:
    explicit IntegrityMethodGrid(QWidget *parent = nullptr);

    VynCardGrid *grid() const { return grid_; }

private:
    VynCardGrid *grid_;
};

} // namespace vyn
