/*
 * Builds the optional third-part ranking shown in the comparison details. The constructor drops A
 * and B from the catalog list by name and shows either the invitation, when there is no part C, or
 * the full ranking, when there is one. Neither view changes any selection itself: the add button,
 * the picker and the remove button only emit thirdChosen or thirdRemoved, and the receiver
 * rebuilds the panel. Only one view is built, so whichever of addButton() and picker() belongs to
 * the other view stays null.
 */
#include "features/compare/compare_ranking_panel.h"

#include "features/compare/compare_verdict.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vyn {

namespace {

// One ranking line: the place box, the name, the score with its benchmark.
QWidget *rankingLine(int place, const ComponentSpec &part, const QString &benchmark) {
    // Place 1 gets the stronger number colour, box fill, box border and score colour. Every other
    // place shares the muted set.
    const bool first = place == 1;
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("ranking-line"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *number = plainText(QString::number(place), 12, 900, first ? VynTheme::text : VynTheme::mutedText);
    number->setAlignment(Qt::AlignCenter);
    number->setWordWrap(false);
    VynPanel::Options box;
    box.padding = QMargins(0, 0, 0, 0);
    box.color = VynTheme::color(first ? VynTheme::activeSurface : VynTheme::barSurface);
    box.borderColor = VynTheme::color(first ? VynTheme::strongBorder : VynTheme::border);
    auto *placeBox = new VynPanel(number, box);
    placeBox->setFixedSize(26, 26);
    row->addWidget(placeBox);
    auto *name = plainText(part.name, 13, 700, VynTheme::text);
    name->setObjectName(QStringLiteral("ranking-name"));
    name->setElided(true);
    row->addWidget(name, 1);
    // The raw score comes first, followed by a space and the benchmark's name. For example, a
    // score of 1500 with benchmark "X" reads "1500 X".
    auto *score = plainText(QString::number(part.benchmarkScore) + QLatin1Char(' ') + benchmark, 12, 800,
                            first ? VynTheme::text : VynTheme::secondaryText);
    score->setObjectName(QStringLiteral("ranking-score"));
    score->setWordWrap(false);
    row->addWidget(score);
    return line;
}

} // namespace

CompareRankingPanel::CompareRankingPanel(const ComponentSpec &left, const ComponentSpec &right,
                                         const std::optional<ComponentSpec> &third,
                                         const QList<ComponentSpec> &items, QWidget *parent)
    : QWidget(parent) {
    // Parts are matched by name only. When A and B are the same part, only that one name is left
    // out, so every other catalog part stays a candidate.
    QList<ComponentSpec> candidates;
    for (const ComponentSpec &item : items)
        if (item.name != left.name && item.name != right.name)
            candidates.append(item);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(third ? ranking(left, right, *third, candidates) : invitation(candidates));
}

QWidget *CompareRankingPanel::invitation(const QList<ComponentSpec> &candidates) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("show_chart"), 18, VynTheme::secondaryText));
    row->addWidget(plainText(QStringLiteral("Quer ampliar? Adicione uma terceira peça ao ranking de desempenho."), 13,
                             500, VynTheme::secondaryText),
                   1);
    add_ = iconButton(QStringLiteral("ADICIONAR PEÇA C"), QStringLiteral("add_rounded"), VynButtonKind::outlined, 16,
                      VynTheme::color(VynTheme::text));
    add_->setObjectName(QStringLiteral("add-third-component"));
    // The button is disabled when there are no candidates, so the empty name in `first` is never
    // emitted. The name is captured now, so a click always offers the first candidate at build
    // time.
    add_->setEnabled(!candidates.isEmpty());
    const QString first = candidates.isEmpty() ? QString() : candidates.first().name;
    connect(add_, &QPushButton::clicked, this, [this, first] { Q_EMIT thirdChosen(first); });
    row->addWidget(add_);
    VynPanel::Options options;
    options.color = VynTheme::color(VynTheme::barSurface);
    return new VynPanel(content, options);
}

QWidget *CompareRankingPanel::ranking(const ComponentSpec &left, const ComponentSpec &right,
                                      const ComponentSpec &third, const QList<ComponentSpec> &candidates) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(new VynLabel(QStringLiteral("RANKING COM 3 PEÇAS")), 1);
    auto *remove = iconButton({}, QStringLiteral("close_rounded"), VynButtonKind::icon, 16,
                              VynTheme::color(VynTheme::secondaryText));
    remove->setObjectName(QStringLiteral("remove-third-component"));
    remove->setToolTip(QStringLiteral("Remover terceira peça"));
    connect(remove, &QPushButton::clicked, this, &CompareRankingPanel::thirdRemoved);
    header->addWidget(remove);
    column->addLayout(header);

    column->addWidget(new VynLabel(QStringLiteral("Peça C")));
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("third-component-picker"));
    // Part C may since have become A or B, which takes it out of the candidates. Its name is then
    // added first so setCurrentText still finds a matching item to show.
    const bool thirdIsCandidate = std::any_of(candidates.begin(), candidates.end(), [&](const ComponentSpec &c) {
        return c.name == third.name;
    });
    if (!thirdIsCandidate)
        picker_->addItem(third.name);
    for (const ComponentSpec &candidate : candidates)
        picker_->addItem(candidate.name);
    picker_->setCurrentText(third.name);
    // textActivated fires only on a user choice, so setting the current text above emits nothing.
    // Choosing the same name again re-emits it.
    connect(picker_, &QComboBox::textActivated, this, [this](const QString &name) {
        if (!name.isEmpty())
            Q_EMIT thirdChosen(name);
    });
    column->addWidget(picker_);

    // stable_sort keeps A, B, C order on equal scores. For example, A 900, B 1200 and C 900 rank B
    // first, A second and C third.
    QList<ComponentSpec> ranked{left, right, third};
    std::stable_sort(ranked.begin(), ranked.end(), [](const ComponentSpec &a, const ComponentSpec &b) {
        return a.benchmarkScore > b.benchmarkScore;
    });
    // The benchmark label is taken from A's category and used for all three lines.
    const QString benchmark = benchmarkName(left.category);
    for (int i = 0; i < ranked.size(); ++i)
        column->addWidget(rankingLine(i + 1, ranked.at(i), benchmark));
    column->addWidget(plainText(QStringLiteral("O detalhamento por característica abaixo continua focado nos lados A e B."),
                                11, 500, VynTheme::mutedText));

    VynPanel::Options options;
    options.borderColor = VynTheme::color(VynTheme::strongBorder);
    return new VynPanel(content, options);
}

} // namespace vyn
