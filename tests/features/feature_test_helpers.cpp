#include "feature_test_helpers.h"

#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

namespace vyn::test {

namespace {

QString describe(QWidget *widget, const QString &text, const QString &why) {
    return QStringLiteral("\"%1\" (%2, %3x%4): %5")
        .arg(text.left(60), widget->metaObject()->className())
        .arg(widget->width())
        .arg(widget->height())
        .arg(why);
}

// True when `widget` shows beyond the rectangle of an ancestor up to `root`; a scroll area's viewport ends
// the walk, since what it scrolls out of view is still reachable.
bool reachesOutOfAParent(QWidget *widget, QWidget *root) {
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(parent->parentWidget()))
            return false;
        const QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
        if (!parent->rect().contains(inParent))
            return true;
        if (parent == root)
            return false;
    }
    return false;
}

} // namespace

QStringList clippedTexts(QWidget *root) {
    settle();
    QStringList clipped;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() == 0)
            continue;
        const auto *text = qobject_cast<VynText *>(label);
        const bool elided = text && text->isElided();
        const int needed =
            label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->height() < needed)
            clipped << describe(label, label->text(), QStringLiteral("needs %1 px of height").arg(needed));
        else if (!label->wordWrap() && !elided && label->width() < label->sizeHint().width())
            clipped << describe(label, label->text(),
                                QStringLiteral("needs %1 px of width").arg(label->sizeHint().width()));
        else if (reachesOutOfAParent(label, root))
            clipped << describe(label, label->text(), QStringLiteral("reaches out of a parent"));
    }
    for (VynStatusBadge *badge : root->findChildren<VynStatusBadge *>()) {
        if (!badge->isVisibleTo(root))
            continue;
        if (badge->width() < badge->sizeHint().width() && !badge->scalesDownToFit())
            clipped << describe(badge, badge->text(),
                                QStringLiteral("needs %1 px of width").arg(badge->sizeHint().width()));
        else if (reachesOutOfAParent(badge, root))
            clipped << describe(badge, badge->text(), QStringLiteral("reaches out of a parent"));
    }
    return clipped;
}

bool columnSettled(QScrollArea *page) {
    settle();
    QWidget *column = page->widget();
    for (QWidget *part : column->findChildren<QWidget *>())
        if (part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    const int window = page->viewport()->height();
    return column->height() == std::max(window, column->layout()->totalHeightForWidth(column->width()));
}

QString columnFitFault(QScrollArea *page) {
    settle();
    QWidget *column = page->widget();
    // Heights are asked anew: every layout forgets what it computed and every part what its parent kept.
    for (QWidget *part : column->findChildren<QWidget *>()) {
        if (QLayout *layout = part->layout())
            layout->invalidate();
        part->updateGeometry();
    }
    column->layout()->invalidate();
    const int window = page->viewport()->height();
    const int content = column->layout()->totalHeightForWidth(column->width());
    const int expected = std::max(window, content);
    QStringList faults;
    if (column->height() != expected)
        faults << QStringLiteral("column %1 px high, its content needs %2 px in a window of %3 px")
                      .arg(column->height())
                      .arg(content)
                      .arg(window);
    const bool scrolls = page->verticalScrollBar()->isVisible() && page->verticalScrollBar()->maximum() > 0;
    if (scrolls != (content > window))
        faults << QStringLiteral("scroll bar %1 for content of %2 px in a window of %3 px")
                      .arg(scrolls ? QStringLiteral("shown") : QStringLiteral("missing"))
                      .arg(content)
                      .arg(window);
    return faults.join(QStringLiteral("; "));
}

QStringList wordsBrokenInside(QWidget *root) {
    settle();
    QStringList broken;
    for (VynText *text : root->findChildren<VynText *>()) {
        if (!text->isVisibleTo(root) || !text->wordWrap() || text->width() == 0)
            continue;
        const QStringList lines = text->shownText().split(QLatin1Char('\n'));
        const QFontMetricsF metrics(text->font());
        const double width = text->contentsRect().width();
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString &end = lines[i];
            const QString &next = lines[i + 1];
            if (end.isEmpty() || next.isEmpty() || !end.back().isLetterOrNumber() ||
                !next.front().isLetterOrNumber())
                continue;
            const QString word = end.split(QLatin1Char(' ')).last() + next.split(QLatin1Char(' ')).first();
            if (text->text().contains(word) && metrics.horizontalAdvance(word) <= width)
                broken << describe(text, text->text(), QStringLiteral("breaks \"%1\"").arg(word));
        }
    }
    return broken;
}

QStringList shownTexts(QWidget *root) {
    settle();
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        texts << widget->toolTip() << widget->accessibleName();
        if (auto *text = qobject_cast<VynText *>(widget))
            texts << text->shownText();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *badge = qobject_cast<VynStatusBadge *>(widget))
            texts << badge->text();
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            texts << line->text() << line->placeholderText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            texts << plain->toPlainText() << plain->placeholderText();
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            texts << rich->toPlainText() << rich->placeholderText();
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    texts.removeAll(QString());
    return texts;
}

QStringList foreignWords(const QStringList &texts) {
    static const QRegularExpression words(
        QStringLiteral("(?<![\\p{L}\\d_])(true|false|null|nan|undefined|none|failed|error|enabled|disabled|present|"
                       "ready|yes)(?![\\p{L}\\d_])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    for (const QString &text : texts) {
        for (auto match = words.globalMatch(text); match.hasNext();) {
            const QString word = match.next().captured(1);
            found << QStringLiteral("%1 in \"%2\"").arg(word, text.simplified().left(160));
        }
    }
    found.removeDuplicates();
    return found;
}

} // namespace vyn::test
