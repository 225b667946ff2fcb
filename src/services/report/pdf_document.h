#pragma once

// What the program's PDF reports share: the A4 page in points, the Windows faces they are set in, a body
// described as blocks and laid out in two passes (the blocks are placed on pages first, so every page's
// header and footer know the page count), the document information added by an incremental update and the
// replacing write of the file.

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPen>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace vyn {

namespace platform {
class LinkOpener;
}

// What a report service reaches outside the process: the clock, the environment and the opener of files.
// Empty members take the system's own.
struct ReportServiceSeams {
    std::function<QDateTime()> now;
    std::function<QString(const QString &name)> environment;
    platform::LinkOpener *opener = nullptr;

    QDateTime currentTime() const;
    QString variable(const QString &name) const;
    platform::LinkOpener &linkOpener() const;
};

// A4 portrait in points.
inline constexpr double pdfPageWidth = 595.28;
inline constexpr double pdfPageHeight = 841.89;

// The three TrueType faces a report is set in, read whole from their files.
struct ReportFontTheme {
    QByteArray regular;
    QByteArray bold;
    QByteArray italic;
};

// The Segoe UI faces ("segoeui.ttf", "segoeuib.ttf", "segoeuii.ttf") of `windowsFolder`\Fonts when all three
// files exist; none when the folder is empty or a file is missing. Throws FileSystemError when an existing
// file cannot be read.
QCoro::Task<std::optional<ReportFontTheme>> readWindowsFontTheme(QString windowsFolder);

// The families the document's texts are set in, registered for the time of one document: the theme's faces,
// or the system's general font for everything without a theme.
class ReportFonts {
public:
    // Throws FormatError when a face is no TrueType font.
    explicit ReportFonts(const std::optional<ReportFontTheme> &theme);
    ~ReportFonts();
    ReportFonts(const ReportFonts &) = delete;
    ReportFonts &operator=(const ReportFonts &) = delete;

    QFont font(double points, bool bold = false, bool italic = false) const;

private:
    QString add(const QByteArray &bytes);

    QList<int> ids_;
    QString regular_;
    QString bold_;
    QString italic_;
};

// The height of `text` wrapped at `width` (one line's height for an empty text).
double pdfTextHeight(QPaintDevice *device, const QString &text, const QFont &font, double width);

// One piece of the flowing body: its height and how it paints itself with its top at y. A space is dropped
// at a page break. A block that keeps with the next one (a heading, a table's caption) starts a new page
// unless the next block fits under it, so it never stands alone at the foot of a page.
struct PdfBlock {
    double height = 0;
    double spaceBelow = 0;
    bool isSpace = false;
    std::function<void(QPainter &, double y)> paint;
    bool keepsWithNext = false;
};

// The look of a two-column table of labels and values.
struct PdfTableStyle {
    double left = 0;       // the table's left edge
    double width = 0;      // its whole width
    double labelWidth = 0; // the first column's
    double padding = 0;    // inside every cell
    QPen rule;             // around every cell
    QFont labelFont;
    QFont valueFont;
    QColor textColour;
};

// What the body builders of the reports share: the writer they measure on, the document's faces and the
// blocks described so far.
class PdfBodyBuilder {
public:
    PdfBodyBuilder(QPaintDevice *device, const ReportFonts &fonts)
        : device_(device)
        , fonts_(fonts) {}

    void space(double height) { blocks_.push_back({height, 0, true, {}}); }
    // Where a page's body starts and ends (PdfPageFrame::bodyTop, bodyBottom): a table row taller than the
    // body is split over pages. Unset (the start): never split.
    void setPageBody(double top, double bottom) {
        pageBodyTop_ = top;
        pageBodyBottom_ = bottom;
    }
    // One row of a table: label and value wrapped in their cells (a word wider than its cell is broken inside
    // the cell), the taller one setting the height. A row taller than a page's body becomes one block per
    // band of lines that no line crosses: it starts where it stands and goes on over the next pages, its
    // frame closed at each page's edge; the space below follows its last band.
    void tableRow(const PdfTableStyle &style, const QString &label, const QString &value, double spaceBelow = 0);

    std::vector<PdfBlock> takeBlocks() { return std::move(blocks_); }

protected:
    double measure(const QString &text, const QFont &font, double width) const {
        return pdfTextHeight(device_, text, font, width);
    }

    QPaintDevice *device_;
    const ReportFonts &fonts_;
    std::vector<PdfBlock> blocks_;
    double pageBodyTop_ = 0;
    double pageBodyBottom_ = 0;
};

// The frame every page of one document repeats: its margins, the header at the top and the footer at the
// bottom, with the gaps that keep them off the body. The footer is painted knowing the page (from 1) and the
// page count.
struct PdfPageFrame {
    QMarginsF margins;
    double headerHeight = 0;
    double headerGap = 0;
    double footerHeight = 0;
    double footerGap = 0;
    std::function<void(QPainter &, const QRectF &header)> paintHeader;
    std::function<void(QPainter &, const QRectF &footer, int page, int pageCount)> paintFooter;

    double contentWidth() const { return pdfPageWidth - margins.left() - margins.right(); }
    double bodyTop() const { return margins.top() + headerHeight + headerGap; }
    double bodyBottom() const { return pdfPageHeight - margins.bottom() - footerHeight - footerGap; }
};

// The document information written into a report.
struct PdfInformation {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

// A described document: the frame of its pages and its body.
struct PdfDocumentLayout {
    PdfPageFrame frame;
    std::vector<PdfBlock> blocks;
};

// Renders one A4 document: `describe` is given the writer (for measuring) and returns the frame and the
// body's blocks; the blocks are placed on pages first (a block that does not fit the rest of a page starts the
// next one), then every page is painted with its header, its footer (which so knows the page count) and its
// blocks. The information is added by `withPdfInformation`.
QByteArray renderPdf(const PdfInformation &information,
                     const std::function<PdfDocumentLayout(QPaintDevice *)> &describe);

// Adds author, subject and title to a PDF by an incremental update: a new information dictionary and a
// cross-reference section for it appended after the file's end. Throws FormatError when the file has no
// classic trailer to update.
QByteArray withPdfInformation(const QByteArray &pdf, const QString &title, const QString &author,
                              const QString &subject);

// Creates `folder` with its parents and writes `bytes` to `fileName` there, replacing a file of that name
// only once everything was written and flushed. Returns the file's full native path. Throws FileSystemError.
QString writeReportFile(const QString &folder, const QString &fileName, const QByteArray &bytes);

// Hands a written report to the system's viewer through `opener`, detached. Throws
// platform::ProcessStartError("Arquivo do relatório não encontrado.") unless `file` is an absolute path of an
// existing file, and platform::ProcessStartError("Não foi possível abrir o relatório.") when the viewer cannot
// be started.
void openReportFile(platform::LinkOpener &opener, const QString &file);

} // namespace vyn
