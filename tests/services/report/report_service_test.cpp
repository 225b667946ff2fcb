/*
 * Tests the report service end to end and in parts. An export of a fixed sample machine is written
 * under the user's Documents folder with a timestamped name, then read back with the PDF
 * command-line tools to check its text, page footers, metadata, page size and embedded fonts.
 * Other tests call `buildDocument` and `configurationRows` directly to check value fallbacks, how
 * long lists, wide words and tall rows flow over pages, and that no heading is left alone at a
 * page's foot. `ExportPlace` supplies the seams: a fixed clock, an environment lookup for the user
 * and system folders, and a recording link opener.
 */
#include "services/report/report_service.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "support/recording_link_opener.h"
#include "services/scripts/rules_machines.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/report/pdf_tools.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

using test::flat;
using test::pageCount;

// A failing tool adds a test failure but still returns whatever it printed, so the checks that
// follow fail on their own.
QString run(const QString &program, const QStringList &arguments) {
    return test::runTool(program, arguments);
}

using test::pdfText;

// The export's fixed clock: the file name takes it to the minute as 20260203-0905, so its seconds
// are dropped.
const QDateTime exportTime(QDate(2026, 2, 3), QTime(9, 5, 41));

// The scan time is what the page header shows as the diagnosis date, 30/01/2026.
HardwareInventory samplePc() {
    HardwareInventory inventory = test::rulesMachine("lga1200_h410");
    inventory.scannedAt = QDateTime(QDate(2026, 1, 30), QTime(22, 10));
    return inventory;
}

// A user folder, a Windows folder and the seams of one export.
struct ExportPlace {
    // Declared first because `profile` and `windows` are built from it, and members are set up in
    // declaration order.
    QTemporaryDir root;
    QString profile = root.filePath("Users/ana");
    QString windows = root.filePath("Windows");
    // When set, it replaces `profile` as the user folder, even when it holds an empty string.
    std::optional<QString> profileOverride;
    test::RecordingLinkOpener opener;

    // Creates both folders on each call, then builds a service whose environment lookup answers
    // only USERPROFILE and WINDIR and returns an empty string for every other name. The opener is
    // passed by pointer, so the place must outlive the service.
    ReportService service() {
        QDir().mkpath(profile);
        QDir().mkpath(windows + "/Fonts");
        return ReportService(ReportServiceSeams{[] { return exportTime; },
                                                [this](const QString &name) -> QString {
                                                    if (name == "USERPROFILE")
                                                        return profileOverride.value_or(profile);
                                                    if (name == "WINDIR")
                                                        return windows;
                                                    return {};
                                                },
                                                &opener});
    }

    void putFont(const QString &name, const QString &source) {
        // The old file is removed first because `QFile::copy` does not overwrite an existing file.
        QFile::remove(windows + "/Fonts/" + name);
        ASSERT_TRUE(QFile::copy(source, windows + "/Fonts/" + name));
    }
};

// A system font path; the font test is skipped when it is absent.
const QString dejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

TEST(ReportServiceTest, WritesTheSamplePcReportWithItsNameTableBoxesMetadataAndEmbeddedFonts) {
    ExportPlace place;
    const QString file = test::runTask(place.service().exportReport(samplePc()), 20s);

    // The name is built from the fixed export time, inside a folder under the user's Documents.
    EXPECT_EQ(QDir::fromNativeSeparators(file),
              place.profile + "/Documents/VYN Core/Relatorio-VYN-Core-20260203-0905.pdf");
    ASSERT_TRUE(QFile::exists(file));

    // Runs of blanks are collapsed so that labels and values split over lines or columns still
    // match as one phrase.
    const QString text = flat(pdfText(file));
    for (const char *expected :
         {"VYN CORE", "Diagnóstico local · 30/01/2026", "Relatório do computador", "CONFIGURAÇÃO DETECTADA",
          "Processador Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz", "CPU 4 núcleos · 8 threads · LGA1200",
          "Placa de vídeo NVIDIA GeForce GTX 1650", "Memória 8 GB · 1/2 slot(s) · DDR4 · 2666 MHz",
          "Placa-mãe ASUSTeK COMPUTER INC. PRIME H410M-E", "BIOS Não identificada",
          "Windows Microsoft Windows 10 Pro · 10.0.19045", "ORDEM SUGERIDA DE UPGRADES",
          "Aviso: este relatório é uma triagem."}) {
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    }
    // The same recommendation service is run again, and each item must appear numbered from 1 in
    // its order, with its category, title and price range.
    const QList<UpgradeRecommendation> recommendations = UpgradeRecommendationService().evaluate(samplePc());
    ASSERT_FALSE(recommendations.isEmpty());
    for (qsizetype i = 0; i < recommendations.size(); ++i) {
        const auto &item = recommendations[i];
        EXPECT_TRUE(text.contains(QString::number(i + 1) + ". " + item.category + " · " + item.title))
            << item.title.toStdString();
        EXPECT_TRUE(text.contains("Faixa estimada: R$ " + QString::number(item.minPrice) + " a R$ " +
                                  QString::number(item.maxPrice)));
    }
    EXPECT_FALSE(text.contains("Nenhum upgrade urgente"));
    // Each page carries its own "n of total" footer.
    const int pages = pageCount(file);
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(pdfText(file, page)
                        .contains("Página " + QString::number(page) + " de " + QString::number(pages)));

    const QString info = run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Relatório de diagnóstico VYN Core\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+VYN Core\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Hardware e plano de upgrades\n")));
    // A4 in points: 595 wide and 841 or 842 high, with an optional fraction allowed in either.
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();

    // The first two lines of `pdffonts` are its header. Each font line must read yes in the
    // embedded column, either value in the next two, and end with an object number and a
    // generation.
    const QStringList fontLines = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty());
    for (const QString &line : fontLines)
        EXPECT_TRUE(line.contains(QRegularExpression("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
            << line.toStdString();                   // emb, sub
    EXPECT_EQ(place.opener.protocolLinks.size(), 0); // exporting opens nothing
}

TEST(ReportServiceTest, TableRowsFollowTheFallbacksOfMissingValues) {
    HardwareInventory inventory = samplePc();
    inventory.memorySlotsTotal = 0;
    inventory.memoryType.clear();
    inventory.cpuSocket.clear();
    inventory.biosVersion.clear();
    inventory.biosDate = "2021-05-04";
    inventory.motherboard.clear();
    inventory.storageDevices.clear();
    // With no storage devices listed, the row falls back to the system drive's total size: 256 GiB
    // plus 1000 bytes is shown as "256 GB".
    inventory.systemDriveTotalBytes = 256LL * 1073741824 + 1000;
    const auto rows = ReportService::configurationRows(inventory);
    // Eight rows, in a fixed order that the index checks below rely on.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[1].second, "4 núcleos · 8 threads · socket não lido");
    // With no slot total known, only the used count is shown, "1 slot(s)", and the missing memory
    // type gets its own fallback text.
    EXPECT_EQ(rows[3].second, "8 GB · 1 slot(s) · tipo não lido · 2666 MHz");
    // An empty motherboard keeps its label with an empty value.
    EXPECT_EQ(rows[4], std::make_pair(QString("Placa-mãe"), QString()));
    // A BIOS date without a version is not shown on its own; the row falls back to the
    // not-identified text.
    EXPECT_EQ(rows[5].second, "Não identificada");
    EXPECT_EQ(rows[6].second, "256 GB");

    inventory = samplePc();
    inventory.biosVersion = "F12";
    inventory.biosDate = "2021-05-04";
    const auto known = ReportService::configurationRows(inventory);
    // With both parts known, the version and the date are joined by the separator.
    EXPECT_EQ(known[5].second, "F12 · 2021-05-04");
    EXPECT_EQ(known[6].second, "SEAGATE · ST1000DM010-2EP102 · 1.0 TB · HD SATA");
}

TEST(ReportServiceTest, DatesUseLocalTimeWithTwoDigitParts) {
    const QDateTime time(QDate(2026, 2, 3), QTime(9, 5));
    EXPECT_EQ(ReportService::date(time), "03/02/2026");
    EXPECT_EQ(ReportService::fileDate(time), "20260203-0905");
    // Seconds are dropped, and every part keeps two digits.
    EXPECT_EQ(ReportService::fileDate(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), "20261231-2359");
}

TEST(ReportServiceTest, EmptyListAndLongListsFlowWithBoxesKeptWhole) {
    QTemporaryDir folder;
    const ReportService service;
    const HardwareInventory inventory = samplePc();

    const QString empty = folder.filePath("empty.pdf");
    QFile out(empty);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // An empty list is passed on purpose: the no-upgrades sentence must follow the heading
    // directly.
    out.write(service.buildDocument(inventory, {}, std::nullopt));
    out.close();
    EXPECT_TRUE(
        flat(pdfText(empty))
            .contains(
                "ORDEM SUGERIDA DE UPGRADES Nenhum upgrade urgente foi identificado pelas regras atuais."));

    QList<UpgradeRecommendation> many;
    // Fourteen boxes with a reason three sentences long make the list run over more than one page;
    // box i is priced from 1000·i to 1500·i, so the last range is 14000 to 21000.
    for (int i = 1; i <= 14; ++i) {
        UpgradeRecommendation item;
        item.category = "Categoria";
        item.title = "Peça sugerida " + QString::number(i);
        item.reason = QString("Motivo longo da sugestão que ocupa espaço no quadro. ").repeated(3);
        item.caution = "Confira o manual " + QString::number(i);
        item.minPrice = 1000 * i;
        item.maxPrice = 1500 * i;
        many.append(item);
    }
    const QString longFile = folder.filePath("long.pdf");
    QFile longOut(longFile);
    ASSERT_TRUE(longOut.open(QIODevice::WriteOnly));
    longOut.write(service.buildDocument(inventory, many, std::nullopt));
    longOut.close();
    const int pages = pageCount(longFile);
    ASSERT_GE(pages, 2);
    int boxesSeen = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = flat(pdfText(longFile, page));
        EXPECT_TRUE(text.contains("VYN CORE") && text.contains("Diagnóstico local · 30/01/2026")) << page;
        EXPECT_TRUE(text.contains("Página " + QString::number(page) + " de " + QString::number(pages)))
            << page;
        for (int i = 1; i <= 14; ++i) {
            const bool title =
                text.contains(QString::number(i) + ". Categoria · Peça sugerida " + QString::number(i) + " ");
            const bool caution =
                text.contains("Compatibilidade: Confira o manual " + QString::number(i) + " ");
            // A box's title and its compatibility line must be on the same page, so no box is
            // split across pages.
            EXPECT_EQ(title, caution) << "box " << i << " split on page " << page;
            boxesSeen += title ? 1 : 0;
        }
        // Every page except the last must hold at least one price line.
        EXPECT_TRUE(text.contains("Faixa estimada: R$ ") || page == pages);
    }
    // Each box is counted on exactly one page.
    EXPECT_EQ(boxesSeen, 14);
    EXPECT_TRUE(flat(pdfText(longFile, pages)).contains("Aviso: este relatório é uma triagem."));
    EXPECT_TRUE(flat(pdfText(longFile)).contains("Faixa estimada: R$ 14000 a R$ 21000"));
}

// A single word wider than its cell is broken inside the cell, and a row taller than a page goes on over the
// next pages: no text crosses the table's right edge or the foot of a page, and none is lost.
TEST(ReportServiceTest, AWordWiderThanItsCellWrapsInsideItAndARowTallerThanAPageGoesOnOverPages) {
    // The table's right edge and the body's foot, reckoned from the page size; words are allowed
    // 0.5 pt of slack past them.
    constexpr double tableRight = pdfPageWidth - 34;
    constexpr double bodyBottom = pdfPageHeight - 34 - 14 - 10;
    QTemporaryDir folder;
    const ReportService service;
    const auto written = [&](const QString &name, const QString &motherboard) {
        HardwareInventory inventory = samplePc();
        inventory.motherboard = motherboard;
        const QString file = folder.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(service.buildDocument(inventory, {}, std::nullopt));
        return file;
    };
    const auto inBody = [](const test::PdfWord &word) {
        return word.top < bodyBottom;
    };

    // 400 letters with no break point: the pieces on all pages, joined in order, must give back
    // the whole word.
    const QString wide = written("wide.pdf", QString(400, 'W'));
    QString fragments;
    for (const test::PdfWord &word : test::pdfWords(wide)) {
        EXPECT_LE(word.right, tableRight + 0.5) << word.text.toStdString();
        // Only words made entirely of W are counted as pieces of the wide word.
        if (word.text.startsWith('W') && word.text.count('W') == word.text.size())
            fragments += word.text;
    }
    EXPECT_EQ(fragments, QString(400, 'W'));

    // 2400 words in one cell are more than a page can hold, so the row must continue over at least
    // two more pages.
    const QString tall = written("tall.pdf", QString("palavra ").repeated(2400).trimmed());
    ASSERT_GE(test::pageCount(tall), 3);
    int seen = 0;
    int onFirstPage = 0; // the row starts where it stands, under the rows before it
    for (const test::PdfWord &word : test::pdfWords(tall)) {
        onFirstPage += word.page == 1 && word.text == "palavra" ? 1 : 0;
        // A word that starts above the body's foot must also end above it; below the foot only the
        // footer's words and page numbers may appear.
        if (inBody(word))
            EXPECT_LE(word.bottom, bodyBottom + 0.5)
                << "page " << word.page << ": " << word.text.toStdString();
        else
            EXPECT_TRUE(word.text == "Página" || word.text == "de" || word.text.toInt() > 0)
                << "page " << word.page << ": " << word.text.toStdString();
        seen += word.text == "palavra" ? 1 : 0;
    }
    EXPECT_EQ(seen, 2400);
    // More than 100 words already on page 1 means the tall row was not pushed whole onto a fresh
    // page.
    EXPECT_GT(onFirstPage, 100);
    const QString text = flat(pdfText(tall));
    EXPECT_TRUE(text.contains("Armazenamento")) << "the rows after the tall one are kept";
    EXPECT_TRUE(text.contains("ORDEM SUGERIDA DE UPGRADES"));
}

TEST(ReportServiceTest, NoPageEndsWithAHeadingWhoseContentFollowsOnTheNext) {
    const QStringList headings = {"CONFIGURAÇÃO DETECTADA", "ORDEM SUGERIDA DE UPGRADES"};
    QTemporaryDir folder;
    const ReportService service;
    int pagesSeen = 0;
    // Every few more words of a long motherboard name add a line to the table and move the upgrades heading
    // down by it, so for some lengths it comes to the foot of the first page, above boxes and above the
    // text of an empty list alike.
    for (int words = 96; words <= 456; words += 12) {
        HardwareInventory inventory = samplePc();
        // Half as many repetitions of a two-word phrase gives the stated word count, here 96 to
        // 456 in steps of 12.
        inventory.motherboard = QString("ASUSTeK PRIME ").repeated(words / 2).trimmed();
        const QList<UpgradeRecommendation> recommendations = UpgradeRecommendationService().evaluate(inventory);
        for (const bool empty : {false, true}) {
            const QString file = folder.filePath(QString("%1-%2.pdf").arg(words).arg(empty));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // Each length is written twice, once with the real recommendations and once with an
            // empty list.
            out.write(service.buildDocument(inventory, empty ? QList<UpgradeRecommendation>() : recommendations,
                                            std::nullopt));
            out.close();
            const QStringList ends = test::lastBodyLines(file, {"Página "});
            pagesSeen = std::max(pagesSeen, static_cast<int>(ends.size()));
            // The last page is left out of the check, since it has no next page.
            for (qsizetype page = 0; page + 1 < ends.size(); ++page)
                EXPECT_FALSE(headings.contains(ends[page]))
                    << words << " words" << (empty ? ", no upgrades" : "") << ", page " << page + 1;
        }
    }
    // Guards the test from passing without checking anything: at least one case must have run onto
    // a second page.
    EXPECT_GE(pagesSeen, 2);
}

TEST(ReportServiceTest, WindowsFontsAreUsedOnlyWhenAllThreeFilesExist) {
    if (!QFile::exists(dejaVuSerif))
        GTEST_SKIP() << "DejaVu Serif is not installed";
    ExportPlace place;
    ReportService service = place.service();
    // The same serif file is copied under each expected name, so its name shows in `pdffonts` only
    // when the system fonts are used.
    place.putFont("segoeui.ttf", dejaVuSerif);
    place.putFont("segoeuib.ttf", dejaVuSerif);

    const QString withTwo = test::runTask(service.exportReport(samplePc()), 20s);
    // With only two of the three files present, the built-in fonts are used.
    EXPECT_FALSE(run("pdffonts", {withTwo}).contains("DejaVuSerif"));

    place.putFont("segoeuii.ttf", dejaVuSerif);
    const QString withThree = test::runTask(service.exportReport(samplePc()), 20s);
    const QString fonts = run("pdffonts", {withThree});
    // With all three files present, the system fonts are used and still embedded.
    EXPECT_TRUE(fonts.contains("DejaVuSerif")) << fonts.toStdString();
    for (const QString &line : fonts.split('\n', Qt::SkipEmptyParts).mid(2))
        EXPECT_TRUE(line.contains(QRegularExpression("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
            << line.toStdString();
}

TEST(ReportServiceTest, AGarbageFontFileFailsTheExportAndWritesNothing) {
    ExportPlace place;
    ReportService service = place.service();
    for (const char *name : {"segoeui.ttf", "segoeuib.ttf", "segoeuii.ttf"}) {
        QFile file(place.windows + "/Fonts/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 bytes that are not a font.
        file.write(QByteArray(4096, '\x7f'));
    }
    EXPECT_THROW(test::runTask(service.exportReport(samplePc()), 20s), FormatError);
    // The font is checked before the output folder is created, so a failed export leaves no folder
    // behind.
    EXPECT_FALSE(QDir(place.profile + "/Documents/VYN Core").exists());
}

TEST(ReportServiceTest, AMissingEmptyOrRelativeUserFolderFailsWithItsMessage) {
    // Both an empty user folder and a relative one must fail the same way.
    for (const QString &profile : {QString(), QString("relative/ana")}) {
        ExportPlace place;
        place.profileOverride = profile;
        try {
            test::runTask(place.service().exportReport(samplePc()), 20s);
            // Reached only when the export did not throw.
            ADD_FAILURE() << "no failure for " << profile.toStdString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), "Pasta do usuário não encontrada.");
            // The error's path is empty even when the folder value was not.
            EXPECT_TRUE(error.path().isEmpty());
        }
    }
}

TEST(ReportServiceTest, OpenHandsTheFileAddressToTheOpenerAndAFailureKeepsTheFile) {
    ExportPlace place;
    ReportService service = place.service();
    const QString file = test::runTask(service.exportReport(samplePc()), 20s);

    // Opening hands the file's local address to the opener.
    test::runTask(service.open(file), 5s);
    ASSERT_EQ(place.opener.protocolLinks.size(), 1);
    EXPECT_TRUE(place.opener.protocolLinks.first().isLocalFile());
    EXPECT_EQ(place.opener.protocolLinks.first().toLocalFile(), QDir::fromNativeSeparators(file));

    place.opener.result = false;
    // A refused open becomes a `ProcessStartError`, and the written report is left in place.
    EXPECT_THROW(test::runTask(service.open(file), 5s), platform::ProcessStartError);
    EXPECT_TRUE(QFile::exists(file));

    // Nothing but a written file is handed on.
    EXPECT_THROW(test::runTask(service.open(place.profile + "/missing.pdf"), 5s),
                 platform::ProcessStartError);
    // Still 2: the missing file is rejected before it reaches the opener.
    EXPECT_EQ(place.opener.protocolLinks.size(), 2);
}

TEST(ReportServiceTest, TheInformationUpdateKeepsTheWritersOwnEntries) {
    const QByteArray updated = ReportService().buildDocument(samplePc(), {}, std::nullopt);
    // The information update is appended as an incremental update: a second end marker, a `/Prev`
    // link back to the writer's own cross-reference, and the writer's `/Producer` entry kept. A
    // text without a trailer cannot be updated.
    EXPECT_EQ(updated.count("%%EOF"), 2);
    EXPECT_TRUE(updated.contains("/Prev "));
    EXPECT_TRUE(updated.contains("/Producer"));
    EXPECT_THROW(withPdfInformation("%PDF-1.4\nno trailer", "a", "b", "c"), FormatError);
}

} // namespace
