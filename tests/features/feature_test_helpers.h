#pragma once

// Finding the controls of a rebuilt screen by what the user sees.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vyn::test {

// Deletes the bodies a rebuild left behind, so only the shown controls remain.
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T = QAbstractButton> T *buttonWithText(QWidget *root, const QString &text) {
    settle();
    for (T *button : root->findChildren<T *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

inline QLabel *labelWithText(QWidget *root, const QString &text) {
    settle();
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

inline bool showsText(QWidget *root, const QString &text) {
    return labelWithText(root, text) != nullptr;
}

// The texts under `root` that the user sees cut, each described with its geometry: a label lower than the
// height its width needs (its height for that width when it wraps, else its size hint), an unwrapped text
// that is neither cut with an ellipsis nor as wide as its size hint, a badge narrower than its size hint
// that does not scale down, or any of them reaching out of a parent that clips it. Parts scrolled out of a
// scroll area's view count as shown.
QStringList clippedTexts(QWidget *root);

// The wrapped texts under `root` that break a line inside a word although that word alone fits the line.
QStringList wordsBrokenInside(QWidget *root);

} // namespace vyn::test
