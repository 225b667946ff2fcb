#pragma once

#include <QWidget>

class QBoxLayout;

namespace vyn {

class VynLabel;
class VynText;

// The header of a page: the eyebrow pill, the title and the description, with an optional trailing
// part beside the text on wide layouts and under it below 650 px.
class VynPageIntro : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelow = 650;

    VynPageIntro(const QString &eyebrow, const QString &title, const QString &description,
                 QWidget *trailing = nullptr, QWidget *parent = nullptr);

    bool isCompact() const { return compact_; }
    VynLabel *eyebrowLabel() const { return eyebrow_; }
    VynText *titleLabel() const { return title_; }
    VynText *descriptionLabel() const { return description_; }
    QWidget *trailing() const { return trailing_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLayout(bool compact);

    VynLabel *eyebrow_;
    VynText *title_;
    VynText *description_;
    QWidget *trailing_;
    QBoxLayout *body_;
    bool compact_ = false;
};

} // namespace vyn
