/*
 * Exercises the technical report service: building the report PDF from a diagnostic report,
 * exporting it into the user's documents folder, remembering the business name in a settings file,
 * and handing a file to the viewer. Each test builds a temporary folder tree through Place, whose
 * service() wires a fixed clock, an environment lookup and a recording link opener into the
 * service, so no real user folder, clock or viewer is involved. PDFs are checked through text and
 * metadata pulled out by external command-line tools. Layout-only tests call buildDocument
 * directly and save its bytes with writeDocument, skipping the export path and its folders.
 */
#include "services/report/technical_report_service.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "support/recording_link_opener.h"
#include "services/report/pdf_tools.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;
using Status = vyn::GeneralDiagnosticStatus;

namespace {

using test::flat;
using test::pageCount;

// Returns the captured output of an external tool; the tests use it to read the pdfinfo metadata
// and the pdffonts table of a written PDF.
QString run(const QString &program, const QStringList &arguments) {
    return test::runTool(program, arguments);
}

// Reading order: the texts of one row of boxes come one after the other.
QString pdfText(const QString &file, int page = 0) {
    return test::pdfText(file, page, false);
}

// The fixed clock every service built by Place reports; its day and its hour and minute (seconds
// dropped) form the -20240305-1430 suffix the export tests expect in file names.
const QDateTime exportTime(QDate(2024, 3, 5), QTime(14, 30, 12));
// Font file copied into the fake Windows font folder; when it is absent the font copies and the
// embedded-font check are both skipped rather than failed.
const QString dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TechnicalMachineReport fixtureMachine() {
    // A failed open is only recorded by EXPECT_TRUE, so the test goes on and parses an empty byte
    // array, which yields an empty JSON object.
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/machines/default/technician/machine-inventory.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return TechnicalMachineReport::fromJson(QJsonDocument::fromJson(file.readAll()).object(), TechnicalInstant{0});
}

// Five steps with one of each status, which gives the summary counts checked later; the fourth
// field of each step holds text the report must never print.
QList<GeneralDiagnosticStepResult> sampleSteps() {
    return {
        {"Inventário completo da máquina", Status::healthy, "52 informações e 2 unidade(s) física(s) foram identificadas.",
         "detalhes que não são impressos", {{"Informações", "52"}, {"Alertas de disco", "0"}, {"Eventos", "3"}}},
        {"Integridade do Windows", Status::failed, "Esta etapa falhou, mas as próximas foram mantidas.",
         "O diagnóstico ultrapassou o limite de 25 minutos.", {}},
        {"Drivers e dispositivos", Status::critical, "1 dispositivo(s) estão sem driver instalado.", "", {{"Saúde", "80%"}}},
        {"Triagem da bancada", Status::attention, "1 volume(s), 2 módulo(s) de RAM e 1 rede(s) ativa(s).", "", {}},
        {"Verificação rápida de ameaças", Status::unavailable, "O Defender não respondeu.", "", {}},
    };
}

// A user folder, a settings folder, a Windows folder with the fixture fonts, and the seams of one service.
struct Place {
    QTemporaryDir root;
    // Both folders live under the temporary root and vanish with it; the profile folder is created
    // in the constructor, but AppData is left for the service to create.
    QString profile = root.filePath("Users/joao");
    QString appData = root.filePath("Users/joao/AppData/Roaming");
    QString windows = root.filePath("Windows");
    std::optional<QString> profileOverride;
    std::optional<QString> appDataOverride;
    test::RecordingLinkOpener opener;

    // Without fonts (false), only the empty Fonts folder exists, so export must still succeed
    // using whatever font it falls back to.
    Place(bool fonts = true) {
        QDir().mkpath(profile);
        QDir().mkpath(windows + "/Fonts");
        // Three copies of one font under the regular, bold and italic file names the service looks
        // for in WINDIR/Fonts.
        if (fonts && QFile::exists(dejaVuSans))
            for (const char *name : {"segoeui.ttf", "segoeuib.ttf", "segoeuii.ttf"})
                QFile::copy(dejaVuSans, windows + "/Fonts/" + name);
    }

    TechnicalReportService service() {
        // Three seams: the clock, an environment variable lookup, and the opener that records
        // links instead of launching a viewer.
        return TechnicalReportService(ReportServiceSeams{[] { return exportTime; },
                                                         [this](const QString &name) -> QString {
                                                             // An override set to an empty string is still
                                                             // returned instead of the default, which is how
                                                             // tests simulate a missing or relative user folder.
                                                             if (name == "USERPROFILE")
                                                                 return profileOverride.value_or(profile);
                                                             if (name == "APPDATA")
                                                                 return appDataOverride.value_or(appData);
                                                             if (name == "WINDIR")
                                                                 return windows;
                                                             // Any other variable reads as empty.
                                                             return {};
                                                         },
                                                         &opener});
    }

    // Built from the default profile, not from profileOverride, so it names the folder the service
    // uses only while no override is set.
    QString laudos() const { return profile + "/Documents/VYN Core/Laudos"; }
    QString identityFile() const { return appData + "/VYN Core/technician_identity.json"; }
};

// A 512 GB SSD in good health, without temperature.
TechnicalDiskStatus healthySsd() {
    TechnicalDiskStatus disk;
    disk.name = "Samsung SSD";
    disk.mediaType = "SSD";
    disk.sizeBytes = 512000000000;
    disk.health = "Healthy";
    disk.operationalStatus = "OK";
    return disk;
}

// Failing to open the file is recorded but the path is still returned, so the following PDF checks
// fail visibly instead of crashing.
QString writeDocument(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(TechnicalReportServiceTest, WritesTheLaudoWithHeaderSectionsFooterInformationAndEmbeddedFonts) {
    Place place;
    const GeneralDiagnosticReport report(fixtureMachine(), sampleSteps());
    // The padded, repeated spaces must be collapsed before the name reaches the file name, the
    // header and the PDF metadata.
    const QString file = test::runTask(place.service().exportReport("  Oficina   do  João  ", report), 30s);

    // The file name joins "Laudo-", the slug of the normalized name and the clock's date-minute
    // suffix, inside the Laudos folder under the user's documents.
    EXPECT_EQ(QDir::fromNativeSeparators(file), place.laudos() + "/Laudo-Oficina-do-João-20240305-1430.pdf");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(place.opener.protocolLinks.isEmpty()); // exporting opens nothing

    const QString text = flat(pdfText(file));
    for (const char *expected :
         {"OFICINA DO JOÃO", "Assistência técnica · diagnóstico de computadores", "DESKTOP-VYN5600",
          "Emitido em 05/03/2024 às 14:30", "LAUDO TÉCNICO DE DIAGNÓSTICO",
          "Análise executada localmente, etapa por etapa, sem reparos automáticos.", "ATENÇÃO TÉCNICA NECESSÁRIA",
          "Uma ou mais etapas encontraram falha ou sinal crítico.", "RESULTADOS DO TESTE GERAL",
          "Inventário completo da máquina", "APROVADO", "Informações: 52", "Alertas de disco: 0", "Eventos: 3",
          "FALHOU", "CRÍTICO", "INDISPONÍVEL", "Saúde: 80%", "CONFIGURAÇÃO E INFORMAÇÕES DA MÁQUINA", "SISTEMA",
          "Nome do computador DESKTOP-VYN5600", "ARMAZENAMENTO E ESTABILIDADE", "UNIDADES FÍSICAS",
          "EVENTOS DOS ÚLTIMOS", "Kernel-Power", "Desligamentos inesperados", "Erros de armazenamento",
          "OBSERVAÇÕES DO LAUDO", "Este documento registra uma triagem técnica.",
          "Responsável técnico / assinatura"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
    // Step details, including the failure explanation, are kept out of the PDF; only the summary
    // line and the metric pairs are printed.
    EXPECT_FALSE(text.contains("detalhes que não são impressos"));
    EXPECT_FALSE(text.contains("O diagnóstico ultrapassou"));
    // The summary: 5 steps, 1 approved, 1 attention, critical + failed = 2.
    EXPECT_TRUE(text.contains("ETAPAS APROVADAS ATENÇÃO FALHAS 5 1 1 2")) << text.toStdString();

    const int pages = pageCount(file);
    ASSERT_GE(pages, 2); // the fixture machine's inventory flows over the first page
    // Header and footer are repeated on every page, and the footer counts pages against the final
    // total, so page numbering needs the whole document to be laid out first.
    for (int page = 1; page <= pages; ++page) {
        const QString pageText = flat(pdfText(file, page));
        EXPECT_TRUE(pageText.contains("Página " + QString::number(page) + " de " + QString::number(pages))) << page;
        EXPECT_TRUE(pageText.contains("Diagnóstico produzido com VYN Core")) << page;
        EXPECT_TRUE(pageText.contains("OFICINA DO JOÃO") && pageText.contains("Emitido em")) << page;
    }
    EXPECT_TRUE(flat(pdfText(file, pages)).contains("Responsável técnico / assinatura"));

    const QString info = run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Laudo técnico - Oficina do João\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Oficina do João\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+Diagnóstico geral do computador\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+VYN Core\n")));
    // A4 is about 595 by 842 points; 841 is accepted as well, since tools round the height
    // differently.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")));

    if (QFile::exists(dejaVuSans)) {
        const QString fonts = run("pdffonts", {file});
        EXPECT_TRUE(fonts.contains("DejaVuSans")) << fonts.toStdString();
        // The first two lines of pdffonts output are the column headers and the dashed rule; each
        // remaining row must show "yes" in the embedded column, then the sub and uni flags and the
        // object numbers.
        for (const QString &line : fonts.split('\n', Qt::SkipEmptyParts).mid(2))
            EXPECT_TRUE(line.contains(QRegularExpression("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
                << line.toStdString();
    }
}

TEST(TechnicalReportServiceTest, WithoutInventoryTheMachineSectionsAreAbsentAndTheNotesStay) {
    QTemporaryDir folder;
    // Only the attention step ("Triagem da bancada") is kept, which yields the review-recommended
    // verdict instead of the failure one.
    const GeneralDiagnosticReport report(std::nullopt, sampleSteps().mid(3, 1));
    const QString file = writeDocument(folder, "a.pdf",
                                       TechnicalReportService::buildDocument("Loja", report, exportTime, std::nullopt));
    const QString text = flat(pdfText(file));
    EXPECT_TRUE(text.contains("Equipamento não identificado"));
    EXPECT_TRUE(text.contains("REVISÃO TÉCNICA RECOMENDADA"));
    EXPECT_TRUE(text.contains("Existem avisos ou etapas indisponíveis que precisam de conferência."));
    EXPECT_FALSE(text.contains("CONFIGURAÇÃO E INFORMAÇÕES DA MÁQUINA"));
    EXPECT_FALSE(text.contains("ARMAZENAMENTO E ESTABILIDADE"));
    EXPECT_TRUE(text.contains("OBSERVAÇÕES DO LAUDO") && text.contains("Responsável técnico / assinatura"));
    // Without machine sections the notes and signature area fit on the first page.
    EXPECT_EQ(pageCount(file), 1);

    const QString empty = writeDocument(
        folder, "b.pdf", TechnicalReportService::buildDocument("Loja", GeneralDiagnosticReport(), exportTime, {}));
    EXPECT_TRUE(flat(pdfText(empty)).contains("SEM ALERTAS NOS TESTES CONCLUÍDOS"));
    EXPECT_TRUE(flat(pdfText(empty)).contains("ETAPAS APROVADAS ATENÇÃO FALHAS 0 0 0 0"));
}

TEST(TechnicalReportServiceTest, DisksPrintTheirRoundedTemperatureAndStatesInTheScreensWordsOrTheBox) {
    QTemporaryDir folder;
    TechnicalMachineReport machine;
    // One group without a computer-name item and no disks, to test the two fallbacks: the generic
    // equipment label and the sentence that disk health was not published.
    machine.groups = {{"system", "Sistema", {{"Fabricante", "ASUS"}}}};
    machine.stability.periodDays = 7;
    machine.stability.wheaCount = 4;
    const QString noDisks = writeDocument(
        folder, "a.pdf",
        TechnicalReportService::buildDocument("Loja", GeneralDiagnosticReport(machine, {}), exportTime, {}));
    const QString text = flat(pdfText(noDisks));
    EXPECT_TRUE(text.contains("O Windows não publicou a saúde física das unidades."));
    EXPECT_TRUE(text.contains("EVENTOS DOS ÚLTIMOS 7 DIAS"));
    EXPECT_TRUE(text.contains("WHEA 4"));
    EXPECT_TRUE(text.contains("Equipamento analisado")); // no "Nome do computador" item

    TechnicalDiskStatus hot = healthySsd();
    // 41.6 rounds to 42 for printing; 512000000000 bytes print as 512 GB, so decimal gigabytes are
    // used.
    hot.temperatureC = 41.6;
    TechnicalDiskStatus cold = hot;
    cold.name = "Seagate HDD";
    // A disk with no temperature prints no degrees at all, so its line stops after the status.
    cold.temperatureC.reset();
    // A drive read without a physical disk: Windows' own media and status texts.
    TechnicalDiskStatus failing = cold;
    failing.name = "ST1000LM035-1RK172";
    failing.mediaType = "Fixed hard disk media";
    failing.health = "Pred Fail";
    failing.operationalStatus = "Pred Fail";
    failing.predictFailure = true;
    // Once any disk is listed, the sentence that disk health was not published must disappear.
    machine.disks = {hot, cold, failing};
    const QString withDisks = writeDocument(
        folder, "b.pdf",
        TechnicalReportService::buildDocument("Loja", GeneralDiagnosticReport(machine, {}), exportTime, {}));
    const QString disks = flat(pdfText(withDisks));
    EXPECT_TRUE(disks.contains("Samsung SSD 512 GB · SSD · saudável · OK · 42 °C")) << disks.toStdString();
    EXPECT_TRUE(disks.contains("Seagate HDD 512 GB · SSD · saudável · OK "));
    // Windows' media and health texts are translated to the screen's Portuguese words, and the
    // prediction flag reads the same as the failing status.
    EXPECT_TRUE(disks.contains("ST1000LM035-1RK172 512 GB · disco fixo · falha prevista · falha prevista"));
    for (const char *english : {"Healthy", "Pred Fail", "hard disk media"})
        EXPECT_FALSE(disks.contains(english)) << english;
    EXPECT_FALSE(disks.contains("O Windows não publicou"));
}

// The last line of each page's body, without the footer.
QStringList lastBodyLines(const QString &file) {
    // Footer lines are recognized by these two prefixes and skipped, so the line returned is the
    // last one the body printed.
    return test::lastBodyLines(file, {"Diagnóstico produzido", "Página "});
}

TEST(TechnicalReportServiceTest, NoPageEndsWithAHeadingOrACaptionWhoseContentFollowsOnTheNext) {
    const QStringList titles = {"RESULTADOS DO TESTE GERAL", "CONFIGURAÇÃO E INFORMAÇÕES DA MÁQUINA",
                                "ARMAZENAMENTO E ESTABILIDADE", "OBSERVAÇÕES DO LAUDO", "GRUPO UM", "GRUPO DOIS",
                                "UNIDADES FÍSICAS", "EVENTOS DOS ÚLTIMOS 7 DIAS"};
    QTemporaryDir folder;
    int pagesSeen = 0;
    // Every length of the first group moves the sections after it by one row, so each of them comes to stand
    // at the foot of a page for some length.
    for (int rows = 1; rows <= 40; ++rows) {
        TechnicalMachineReport machine;
        TechnicalInformationGroup first{"system", "Grupo um", {}};
        // The first group grows one row per pass, pushing every heading, caption and later section
        // down one row at a time.
        for (int k = 1; k <= rows; ++k)
            first.items.append({"Item " + QString::number(k), "valor " + QString::number(k)});
        machine.groups = {first, {"cpu", "Grupo dois", {{"Processador", "Ryzen 5 5600"}, {"Núcleos", "6"}}}};
        machine.disks = {healthySsd()};
        machine.stability.periodDays = 7;
        const QString file = writeDocument(
            folder, QString::number(rows) + ".pdf",
            TechnicalReportService::buildDocument("Loja", GeneralDiagnosticReport(machine, sampleSteps()),
                                                  exportTime, std::nullopt));
        const QStringList ends = lastBodyLines(file);
        pagesSeen = std::max(pagesSeen, static_cast<int>(ends.size()));
        // The final page is left out, since its last line is the signature area, not a break
        // between pages.
        for (qsizetype page = 0; page + 1 < ends.size(); ++page)
            EXPECT_FALSE(titles.contains(ends[page]))
                << rows << " rows, page " << page + 1 << ": " << ends[page].toStdString();
    }
    // At least one length must spill onto a second page, or the check above would have passed
    // without ever seeing a page break.
    EXPECT_GE(pagesSeen, 2);
}

TEST(TechnicalReportServiceTest, NamesAreNormalizedAndMadeSafeForAFileName) {
    const struct {
        QString name;
        QString normalized;
        QString slug;
    } cases[] = {
        {"  Oficina   do  João  ", "Oficina do João", "Oficina-do-João"},
        {"Loja A/B: Centro?", "Loja A/B: Centro?", "Loja-AB-Centro"},
        {"???", "???", ""},
        {"- Loja - -", "- Loja - -", "Loja"},
        {"--Loja--", "--Loja--", "Loja"},
        {"..", "..", ".."},
        {"..\\..\\Windows", "..\\..\\Windows", "....Windows"},
        {"a\tb\nc", "a b c", "a-b-c"},
        {QString("Loja") + QChar(1) + QChar(0x1F) + "X", QString("Loja") + QChar(1) + QChar(0x1F) + "X", "LojaX"},
        {"<tag>|\"*", "<tag>|\"*", "tag"},
        // No-break and em spaces are white space inside the name as much as at its ends.
        {QString::fromUtf8("\u00A0Oficina\u00A0\u00A0do\u2003João\u00A0"), "Oficina do João", "Oficina-do-João"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TechnicalReportService::normalizeBusinessName(c.name), c.normalized) << c.name.toStdString();
        // The slug is taken from the normalized name, as export does: blanks become single dashes,
        // path and reserved characters and control codes are removed, and leading and trailing
        // dashes are trimmed, while dots stay, so ".." stays "..".
        EXPECT_EQ(TechnicalReportService::fileNameSlug(c.normalized), c.slug) << c.name.toStdString();
    }
    // The slug also turns no-break and em spaces into one dash, even when given a name that was
    // never normalized.
    EXPECT_EQ(TechnicalReportService::fileNameSlug(QString::fromUtf8("Loja\u00A0\u2003Centro")), "Loja-Centro");

    // Twelve characters repeated seven times and cut to 80; normalizing keeps 60, that is five
    // whole repetitions ending with a space.
    const QString eighty = QString("Assistência ").repeated(7).left(80);
    EXPECT_EQ(TechnicalReportService::normalizeBusinessName(eighty), eighty.left(60));
    // Sixty-one characters: trimming happens before the 60-character cut, so the blank that lands
    // at the end of the cut is kept.
    EXPECT_EQ(TechnicalReportService::normalizeBusinessName(QString("a").repeated(59) + " b"),
              QString("a").repeated(59) + " "); // a blank left at the cut stays
    // A character of two code units standing across the cut is dropped whole.
    const QString emoji = QString::fromUtf8("😀");
    // 59 letters plus a surrogate pair is 61 code units; cutting at 60 would split the pair, so
    // the whole emoji is dropped.
    const QString cut = TechnicalReportService::normalizeBusinessName(QString("a").repeated(59) + emoji);
    EXPECT_EQ(cut, QString("a").repeated(59));
    // 58 letters plus the pair is exactly 60 units, so the emoji is kept and only the last letter
    // is cut.
    EXPECT_EQ(TechnicalReportService::normalizeBusinessName(QString("a").repeated(58) + emoji + "b"),
              QString("a").repeated(58) + emoji);
}

TEST(TechnicalReportServiceTest, EveryNameWritesItsFileStraightIntoLaudos) {
    Place place(false);
    TechnicalReportService service = place.service();
    // Names shaped like relative and absolute paths, a slug that comes out empty, and a control
    // character, all of which must stay inside Laudos.
    for (const QString &name : {QString(".."), QString("../../fora"), QString("..\\..\\fora"), QString("/etc/passwd"),
                                QString("???"), QString(QString("a") + QChar(1) + "b"),
                                QString("Loja A/B: Centro?")}) {
        const QString file = QDir::fromNativeSeparators(test::runTask(service.exportReport(name, {}), 20s));
        const QFileInfo info(file);
        EXPECT_EQ(info.dir().absolutePath(), QDir(place.laudos()).absolutePath()) << name.toStdString();
        EXPECT_TRUE(info.isFile()) << name.toStdString();
        EXPECT_TRUE(info.fileName().startsWith("Laudo-") && info.fileName().endsWith("-20240305-1430.pdf"));
    }
    EXPECT_TRUE(QFile::exists(place.laudos() + "/Laudo--20240305-1430.pdf"));
    EXPECT_TRUE(QFile::exists(place.laudos() + "/Laudo-Loja-AB-Centro-20240305-1430.pdf"));
    // Two exports within the same minute: the second replaces the first.
    const QString again = test::runTask(service.exportReport("Loja A/B: Centro?", {}), 20s);
    // Seven names but six files: "../../fora" and the backslash form both slug to "....fora" and
    // share a file, and the repeated export overwrote its earlier file instead of adding a
    // seventh.
    EXPECT_EQ(QDir(place.laudos()).entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(QFile::exists(again));
}

TEST(TechnicalReportServiceTest, BlankNamesAndAMissingUserFolderFailWithTheirMessagesAndWriteNothing) {
    Place place;
    // Empty and blank-only names both count as no name and fail before any folder is looked up.
    for (const QString &name : {QString(), QString("   \t ")}) {
        try {
            test::runTask(place.service().exportReport(name, {}), 20s);
            ADD_FAILURE() << "no failure";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), "Informe o nome da assistência técnica.");
        }
    }
    // An empty and a relative user folder are both rejected; the error carries no path, since
    // there is no usable path to report.
    for (const QString &profile : {QString(), QString("relativo/joao")}) {
        place.profileOverride = profile;
        try {
            test::runTask(place.service().exportReport("Loja", {}), 20s);
            ADD_FAILURE() << "no failure for " << profile.toStdString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), "Pasta do usuário não encontrada.");
            EXPECT_TRUE(error.path().isEmpty());
        }
    }
    // Neither failure may create the Documents folder.
    EXPECT_FALSE(QDir(place.profile + "/Documents").exists());
}

TEST(TechnicalReportServiceTest, TheBusinessNameIsRememberedAndABadIdentityFileLoadsEmpty) {
    Place place;
    TechnicalReportService service = place.service();
    // A missing identity file loads as an empty name, not an error.
    EXPECT_EQ(test::runTask(service.loadBusinessName(), 5s), "");

    test::runTask(service.saveBusinessName("  Oficina   do  João "), 5s);
    QFile file(place.identityFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved name is normalized first and written as compact JSON with a single key.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "{\"businessName\":\"Oficina do João\"}");
    file.close();
    EXPECT_EQ(test::runTask(service.loadBusinessName(), 5s), "Oficina do João");

    test::runTask(service.saveBusinessName(QString("x").repeated(80)), 5s);
    // The 60-character limit applies on save, so an 80-character name comes back cut.
    EXPECT_EQ(test::runTask(service.loadBusinessName(), 5s), QString("x").repeated(60));

    const struct {
        QByteArray contents;
        QString loaded;
    } cases[] = {
        {"{\"businessName\": 42}", "42"},
        {"{\"businessName\": null}", ""},
        {"{}", ""},
        {"[\"Loja\"]", ""},
        {"não é json", ""},
        {"{\"businessName\": \"  Loja \\u0000  Nova \"}", QString("Loja ") + QChar(0) + " Nova"},
        {"{\"businessName\": \"" + QByteArray(200000, 'a') + "\"}", ""}, // larger than any identity of ours
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        EXPECT_EQ(test::runTask(service.loadBusinessName(), 5s), c.loaded) << c.contents.left(40).toStdString();
    }

    try {
        test::runTask(service.saveBusinessName("   "), 5s);
        ADD_FAILURE() << "no failure";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), "Informe o nome da assistência técnica.");
    }

    // An empty settings folder makes load return empty quietly, while save fails with its own
    // message.
    place.appDataOverride = QString();
    TechnicalReportService withoutAppData = place.service();
    EXPECT_EQ(test::runTask(withoutAppData.loadBusinessName(), 5s), "");
    try {
        test::runTask(withoutAppData.saveBusinessName("Loja"), 5s);
        ADD_FAILURE() << "no failure";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), "Pasta de configurações não encontrada.");
    }
}

// An identity file that is a symbolic link is replaced by the written file; the file the link named keeps its
// bytes.
TEST(TechnicalReportServiceTest, SavingTheNameReplacesALinkInTheIdentityFilesPlaceAndLeavesItsTargetAlone) {
    Place place;
    TechnicalReportService service = place.service();
    const QString elsewhere = place.profile + "/elsewhere.txt";
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("conteúdo de outro programa");
    other.close();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(place.identityFile()).path()));
    // The identity file's place is taken by a link to another program's file before the service
    // writes.
    ASSERT_TRUE(QFile::link(elsewhere, place.identityFile()));

    test::runTask(service.saveBusinessName("Oficina do João"), 5s);
    const QFileInfo identity(place.identityFile());
    EXPECT_FALSE(identity.isSymLink());
    EXPECT_TRUE(identity.isFile());
    QFile written(place.identityFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "{\"businessName\":\"Oficina do João\"}");
    // The target is reopened to prove its bytes were not overwritten through the link.
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(other.readAll()), "conteúdo de outro programa");
    EXPECT_EQ(test::runTask(service.loadBusinessName(), 5s), "Oficina do João");
}

TEST(TechnicalReportServiceTest, OpenHandsTheFileToTheViewerAndAFailureKeepsTheFile) {
    Place place(false);
    TechnicalReportService service = place.service();
    const QString file = test::runTask(service.exportReport("Loja", {}), 20s);
    test::runTask(service.open(file), 5s);
    // Opening goes through the link opener as one local-file URL pointing at the exported file.
    ASSERT_EQ(place.opener.protocolLinks.size(), 1);
    EXPECT_EQ(place.opener.protocolLinks.first().toLocalFile(), QDir::fromNativeSeparators(file));

    // The opener now reports failure, which open turns into ProcessStartError, and the exported
    // file is not deleted.
    place.opener.result = false;
    EXPECT_THROW(test::runTask(service.open(file), 5s), platform::ProcessStartError);
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
