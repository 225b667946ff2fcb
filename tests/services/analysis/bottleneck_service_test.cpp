#include "services/analysis/bottleneck_service.h"

#include "services/scripts/rules_machines.h"
#include "services/scripts/rules_printers.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

constexpr qint64 gib = 1073741824LL;

struct Sample {
    qint64 driveTotal = 500'000'000'000;
    qint64 driveFree = 250'000'000'000;
    qint64 memoryTotal = 16 * gib;
    int memoryUsed = 40;
    int disk = 5;
    QJsonValue queue = 0.1;
    int cpu = 10;
    int gpu = 10;
};

HardwareInventory machineWith(const Sample &sample) {
    return test::scannedMachine(QJsonObject{
        {"memory", QJsonObject{{"totalBytes", sample.memoryTotal}}},
        {"storage", QJsonObject{{"totalBytes", sample.driveTotal}, {"freeBytes", sample.driveFree}}},
        {"performance", QJsonObject{{"cpuLoadPercent", sample.cpu},
                                    {"memoryUsedPercent", sample.memoryUsed},
                                    {"diskLoadPercent", sample.disk},
                                    {"diskQueueLength", sample.queue},
                                    {"gpuLoadPercent", sample.gpu}}},
    });
}

const QString storageTitle = "Armazenamento sob pressão";
const QString memoryTitle = "Memória é o limite mais provável";
const QString diskTitle = "Disco ocupado neste momento";
const QString cpuTitle = "CPU sob maior pressão";
const QString gpuTitle = "GPU no limite da amostra";
const QString idleTitle = "Nenhum gargalo evidente em repouso";

TEST(BottleneckService, TriesTheSixRulesInOrderAtTheirBoundaries) {
    struct Case {
        const char *what;
        Sample sample;
        QString title;
        QString metric;
    };
    const auto with = [](auto change) {
        Sample sample;
        change(sample);
        return sample;
    };
    const QList<Case> cases = {
        {"8 % free", with([](Sample &s) { s.driveFree = 40'000'000'000; }), storageTitle, "37 GB livres"},
        {"exactly 10 % free", with([](Sample &s) { s.driveFree = 50'000'000'000; }), idleTitle,
         "AMOSTRA INICIAL"},
        {"size not read", with([](Sample &s) {
             s.driveTotal = 0;
             s.driveFree = 0;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"size not read, free space read", with([](Sample &s) {
             s.driveTotal = 0;
             s.driveFree = 40'000'000'000;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"drive full beats memory", with([](Sample &s) {
             s.driveFree = 1'000'000'000;
             s.memoryUsed = 99;
         }),
         storageTitle, "1 GB livres"},
        {"85 % memory", with([](Sample &s) { s.memoryUsed = 85; }), memoryTitle, "85% em uso"},
        {"84 % memory", with([](Sample &s) { s.memoryUsed = 84; }), idleTitle, "AMOSTRA INICIAL"},
        {"8 GiB exactly", with([](Sample &s) {
             s.memoryTotal = 8 * gib;
             s.memoryUsed = 50;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"7.9 GiB", with([](Sample &s) {
             s.memoryTotal = qint64(7.9 * gib);
             s.memoryUsed = 50;
         }),
         memoryTitle, "50% em uso"},
        {"queue of exactly 2", with([](Sample &s) {
             s.disk = 10;
             s.queue = 2;
         }),
         diskTitle, "10% · fila 2.0"},
        {"disk 90 %", with([](Sample &s) {
             s.disk = 90;
             s.queue = 2.44;
         }),
         diskTitle, "90% · fila 2.4"},
        {"queue as a text with a comma", with([](Sample &s) {
             s.disk = 97;
             s.queue = "2,4";
         }),
         diskTitle, "97% · fila 2.4"},
        {"disk 89 %, queue 1.9", with([](Sample &s) {
             s.disk = 89;
             s.queue = 1.9;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"cpu 90 %, gpu 79 %", with([](Sample &s) {
             s.cpu = 90;
             s.gpu = 79;
         }),
         cpuTitle, "90% CPU"},
        {"cpu 90 %, gpu 80 %", with([](Sample &s) {
             s.cpu = 90;
             s.gpu = 80;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"cpu 90 %, gpu 95 %", with([](Sample &s) {
             s.cpu = 90;
             s.gpu = 95;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"cpu 89 %", with([](Sample &s) { s.cpu = 89; }), idleTitle, "AMOSTRA INICIAL"},
        {"gpu 95 %, cpu 84 %", with([](Sample &s) {
             s.gpu = 95;
             s.cpu = 84;
         }),
         gpuTitle, "95% GPU"},
        {"gpu 95 %, cpu 85 %", with([](Sample &s) {
             s.gpu = 95;
             s.cpu = 85;
         }),
         idleTitle, "AMOSTRA INICIAL"},
        {"gpu 94 %", with([](Sample &s) { s.gpu = 94; }), idleTitle, "AMOSTRA INICIAL"},
    };
    const BottleneckService service;
    for (const Case &c : cases) {
        const BottleneckReport report = service.analyze(machineWith(c.sample));
        EXPECT_EQ(report.title, c.title) << c.what;
        EXPECT_EQ(report.metric, c.metric) << c.what;
    }
}

TEST(BottleneckService, EachVerdictCarriesItsAdviceAndSeverity) {
    const auto with = [](auto change) {
        Sample sample;
        change(sample);
        return sample;
    };
    const QList<std::pair<Sample, BottleneckReport>> cases = {
        {with([](Sample &s) { s.driveFree = 1'000'000'000; }),
         {storageTitle,
          "O disco do Windows tem menos de 10% livre. Limpar temporários pode recuperar desempenho e espaço "
          "para "
          "atualizações.",
          BottleneckSeverity::critical, "1 GB livres"}},
        {with([](Sample &s) { s.memoryUsed = 91; }),
         {memoryTitle,
          "A RAM está muito ocupada ou a capacidade instalada é baixa. Feche aplicativos pesados e considere "
          "expansão.",
          BottleneckSeverity::critical, "91% em uso"}},
        {with([](Sample &s) { s.disk = 100; }),
         {diskTitle,
          "A unidade do sistema está com atividade alta. Aguarde tarefas em segundo plano e revise a limpeza "
          "segura.",
          BottleneckSeverity::attention, "100% · fila 0.1"}},
        {with([](Sample &s) { s.cpu = 92; }),
         {cpuTitle,
          "A amostra inicial encontrou carga alta no processador. Para confirmar gargalo em jogo, meça "
          "novamente "
          "durante a partida.",
          BottleneckSeverity::attention, "92% CPU"}},
        {with([](Sample &s) { s.gpu = 100; }),
         {gpuTitle,
          "A placa de vídeo estava próxima de 100%. Isso pode ser normal em jogos; reduza qualidade ou "
          "resolução "
          "para testar.",
          BottleneckSeverity::attention, "100% GPU"}},
        {Sample{},
         {idleTitle,
          "A abertura não mostrou pressão crítica. Uma medição durante o jogo é necessária para confirmar "
          "gargalo "
          "entre CPU e GPU.",
          BottleneckSeverity::balanced, "AMOSTRA INICIAL"}},
    };
    const BottleneckService service;
    for (const auto &[sample, report] : cases) {
        EXPECT_EQ(service.analyze(machineWith(sample)), report);
    }
    EXPECT_EQ(service.analyze(test::rulesMachine("ryzen5600_rtx3060_32gb")), cases.last().second);
    EXPECT_EQ(toString(BottleneckSeverity::balanced), "BottleneckSeverity.balanced");
    EXPECT_EQ(toString(BottleneckSeverity::attention), "BottleneckSeverity.attention");
    EXPECT_EQ(toString(BottleneckSeverity::critical), "BottleneckSeverity.critical");
}

TEST(BottleneckService, SampleMachinesGetTheirVerdicts) {
    // 5 % free on the AM4 machine's system drive.
    EXPECT_EQ(BottleneckService().analyze(test::rulesMachine("am4_b550_ddr4")).metric, "47 GB livres");
    // An empty scan: no drive size, no memory read.
    EXPECT_EQ(BottleneckService().analyze(test::scannedMachine(QJsonObject{})).metric, "0% em uso");
}

} // namespace
} // namespace vyn
