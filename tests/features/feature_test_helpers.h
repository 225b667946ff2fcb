#pragma once

// Finding the controls of a rebuilt screen by what the user sees.

#include "support/waiting.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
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

// Whether a scrolled page has placed its column: every part added by a rebuild shown, and the column as
// high as its layout answers now for its width (or as the window), without asking any layout anew.
bool columnSettled(QScrollArea *page);

// What is wrong with how a scrolled page fits its column, or an empty text: the column must be as high as
// its content needs at its width, asked afresh of every layout below it (no height a layout kept from
// before), or as the window when the content is lower; the scroll bar shows exactly when the content is
// higher than the window. Asking afresh makes the page lay itself out again afterwards.
QString columnFitFault(QScrollArea *page);

// The wrapped texts under `root` that break a line inside a word although that word alone fits the line.
QStringList wordsBrokenInside(QWidget *root);

// Every text the user can read under `root` as it is shown now: the texts of the visible labels (as drawn),
// buttons, badges, input fields and their placeholders, list entries and tooltips.
QStringList shownTexts(QWidget *root);

// The words among `texts` that the program never shows, each with the text it stands in: raw booleans and
// empty values ("True", "false", "null", "NaN", "undefined") and English words a script could pass through
// ("Failed", "Enabled", "Present", ...), whole words in any letter case. The states Windows reports for a disk
// ("Healthy · OK") are shown as Windows words them and are not among them.
QStringList foreignWords(const QStringList &texts);

} // namespace vyn::test
