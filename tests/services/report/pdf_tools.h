#pragma once

// The poppler tools the report tests read written PDFs with.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace vyn::test {

// The standard output of a finished tool; a start failure or a non-zero exit fails the test.
inline QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of one page (from 1), or of all with 0, in layout order or in reading order.
inline QString pdfText(const QString &file, int page = 0, bool layout = true) {
    QStringList arguments;
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    if (layout)
        arguments << "-layout";
    return runTool("pdftotext", arguments << file << "-");
}

// The text with every run of blanks made one space, so wrapped and spread words compare plainly.
inline QString flat(QString text) {
    return text.replace(QRegularExpression("\\s+"), " ");
}

// The last line of each page's body, read in one run of the tool (pages end in a form feed): trailing lines
// that contain one of `footerMarks` (the page's footer) are passed over.
inline QStringList lastBodyLines(const QString &file, const QStringList &footerMarks) {
    QStringList last;
    QStringList pages = pdfText(file).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (const QString &page : pages) {
        QStringList lines = page.split('\n', Qt::SkipEmptyParts);
        const auto isFooter = [&](const QString &line) {
            return std::any_of(footerMarks.begin(), footerMarks.end(),
                               [&](const QString &mark) { return line.contains(mark); });
        };
        while (!lines.isEmpty() && (lines.last().trimmed().isEmpty() || isFooter(lines.last())))
            lines.removeLast();
        last.append(lines.isEmpty() ? QString() : lines.last().trimmed());
    }
    return last;
}

// One word of a written page with its box in points (the page's top-left corner at 0, 0).
struct PdfWord {
    int page = 0; // from 1
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Every word of the document with its box, as `pdftotext -bbox` places them.
inline std::vector<PdfWord> pdfWords(const QString &file) {
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (const QString &line : runTool("pdftotext", {"-bbox", file, "-"}).split('\n')) {
        if (line.trimmed().startsWith("<page "))
            ++page;
        const auto found = word.match(line);
        if (found.hasMatch())
            words.push_back({page, found.captured(5), found.captured(1).toDouble(),
                             found.captured(2).toDouble(), found.captured(3).toDouble(),
                             found.captured(4).toDouble()});
    }
    return words;
}

inline int pageCount(const QString &file) {
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(runTool("pdfinfo", {file}));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace vyn::test
