#pragma once

// Finding the controls of a rebuilt screen by what the user sees.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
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

} // namespace vyn::test
