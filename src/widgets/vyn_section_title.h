#pragma once

#include <QWidget>

namespace vyn {

class VynLabel;
class VynText;

// A section heading: the eyebrow caption over a 20-px title, with an optional action at the right end.
class VynSectionTitle : public QWidget {
    Q_OBJECT

public:
    VynSectionTitle(const QString &eyebrow, const QString &title, QWidget *action = nullptr,
                    QWidget *parent = nullptr);

    VynLabel *eyebrowLabel() const { return eyebrow_; }
    VynText *titleLabel() const { return title_; }
    QWidget *action() const { return action_; }

private:
    VynLabel *eyebrow_;
    VynText *title_;
    QWidget *action_;
};

} // namespace vyn
