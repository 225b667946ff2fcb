#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vyn {

// The compare screen's catalog tools: a search field with the count of listed parts at its end and the four
// single-choice vendor chips "Todas", "AMD", "Intel", "NVIDIA". Every edit emits `queryChanged` with the
// whole text; every chip tap, the selected chip included, emits `brandChosen` with the chip's text. The
// field stays in place while the screen updates, so typing keeps its focus.
class CompareCatalogTools : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 700;
    static inline const QStringList vendors{QStringLiteral("Todas"), QStringLiteral("AMD"),
                                            QStringLiteral("Intel"), QStringLiteral("NVIDIA")};

    CompareCatalogTools(const QString &query, const QString &brand, int resultCount, QWidget *parent = nullptr);

    void setQuery(const QString &query);
    void setBrand(const QString &brand);
    void setResultCount(int count);

    QLineEdit *field() const { return field_; }
    QLabel *countLabel() const { return count_; }
    QPushButton *chip(const QString &vendor) const;
    bool isSideBySide() const { return sideBySide_; }

Q_SIGNALS:
    void queryChanged(const QString &query);
    void brandChosen(const QString &brand);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout *row_;
    QWidget *chipsBox_;
    bool sideBySide_ = false;
    QLineEdit *field_;
    QLabel *count_;
    QList<QPushButton *> chips_;
};

} // namespace vyn
