#include "services/scan/script_error_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <QXmlStreamReader>

namespace vyn {

namespace {

// CLIXML writes a character XML cannot hold, and every line break, as "_x" and four hexadecimal digits and
// "_" (a literal "_x" as "_x005F_x").
QString decodedEscapes(const QString &text) {
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).sliced(at, match.capturedStart() - at);
        decoded += QChar(static_cast<char16_t>(match.capturedView(1).toUShort(nullptr, 16)));
        at = match.capturedEnd();
    }
    decoded += QStringView(text).sliced(at);
    return decoded;
}

// The text of the Error records of one <Objs> document, each ending with a line break. A document cut short
// gives the records read up to the cut.
QString errorRecords(QStringView document) {
    QXmlStreamReader xml(document.toString());
    QString text;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool errorRecord = depth == 2 && xml.name() == QLatin1String("S") &&
                                     xml.attributes().value(QLatin1String("S")).compare(
                                         QLatin1String("Error"), Qt::CaseInsensitive) == 0;
            if (!errorRecord)
                continue;
            const QString record = decodedEscapes(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            if (xml.hasError())
                break; // a record cut short
            --depth;
            text += record;
            if (!record.endsWith(QLatin1Char('\n')))
                text += QLatin1Char('\n');
        }
    }
    return text;
}

// The plain text around every CLIXML block, with each block replaced by the text of its Error records.
QString flattened(const QString &standardError) {
    static const QString marker = QStringLiteral("#< CLIXML");
    QString text;
    qsizetype at = 0;
    while (at < standardError.size()) {
        const qsizetype found = standardError.indexOf(marker, at);
        if (found < 0) {
            text += QStringView(standardError).sliced(at);
            break;
        }
        text += QStringView(standardError).sliced(at, found - at);
        const qsizetype start = standardError.indexOf(QLatin1String("<Objs"), found);
        if (start < 0)
            break;
        const qsizetype end = standardError.indexOf(QLatin1String("</Objs>"), start);
        const qsizetype stop = end < 0 ? standardError.size() : end + 7;
        text += errorRecords(QStringView(standardError).sliced(start, stop - start));
        at = stop;
    }
    return text;
}

} // namespace

QString scriptErrorText(const QString &standardError) {
    static const QRegularExpression colour(QStringLiteral("\x1B\\[[0-?]*[ -/]*[@-~]|\x1B"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // PowerShell 7's source block: "Line |", then the numbered source line, the underline and the message.
    static const QRegularExpression sourceHeading(QStringLiteral(R"(^\s*Line \|\s*$)"));
    static const QRegularExpression sourceLine(QStringLiteral(R"(^\s*\d+ \| )"));
    static const QRegularExpression underline(QStringLiteral(R"(^\s*\|\s*~+\s*$)"));
    static const QRegularExpression messageLine(QStringLiteral(R"(^\s*\| ?(.*)$)"));
    // Windows PowerShell's position and category lines, under the line "At line:1 char:1".
    static const QRegularExpression positionLine(QStringLiteral(R"(^\s*\+ )"));
    static const QRegularExpression commandName(QStringLiteral(R"(^\s*[A-Za-z]+-[A-Za-z0-9]+ ?:(?:\s+|$))"));

    QString text = flattened(standardError);
    text.remove(colour);
    QStringList lines;
    bool inPosition = false;
    for (const QString &line : text.split(lineBreak)) {
        const bool position = positionLine.match(line).hasMatch();
        const bool positionStarts = position && !inPosition;
        inPosition = position;
        if (line.contains(QLatin1String("VYN_PROGRESS:")) || line.trimmed().isEmpty())
            continue;
        if (positionStarts || sourceHeading.match(line).hasMatch()) {
            // The line above is the view's heading: "At line:3 char:1", or "Get-Item: C:\x.ps1:3".
            if (!lines.isEmpty())
                lines.removeLast();
            continue;
        }
        if (position || sourceLine.match(line).hasMatch() || underline.match(line).hasMatch())
            continue;
        if (const QRegularExpressionMatch message = messageLine.match(line); message.hasMatch()) {
            lines.append(message.captured(1).trimmed());
            continue;
        }
        QString words = line;
        words.remove(commandName);
        lines.append(words.trimmed());
    }
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace vyn
