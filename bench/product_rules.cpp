// Product-rule evaluation of one offer title, normalisation and facts included, over a table of 300 titles.
// Reported as the wall time per title (a wait for another thread counts): a price search judges hundreds of
// titles at once.

#include "services/scripts/product_rule_script_service.h"
#include "services/store/store_offer_matching.h"
#include "services/store/store_price_service.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using vyn::LuaProductRuleService;

const std::vector<std::pair<QString, std::vector<QString>>> &searches() {
    static const std::vector<std::pair<QString, std::vector<QString>>> table = {
        {QStringLiteral("Memória DDR4 16GB"),
         {QStringLiteral("Memória Kingston Fury Beast 16GB 3200MHz DDR4 CL16 Preto - KF432C16BB1/16"),
          QStringLiteral(
              "Memória RAM Corsair Vengeance LPX 16GB (2x8GB) 3200MHz DDR4 C16 - CMK16GX4M2E3200C16"),
          QStringLiteral("Memória XPG Spectrix D35G RGB, 16GB, 3200MHz, DDR4, CL16, Branco"),
          QStringLiteral("Memória Kingston Fury Beast RGB 16GB 5600MHz DDR5 CL40"),
          QStringLiteral("Memória Crucial 16GB DDR4 3200MHz SO-DIMM CT16G4SFRA32A"),
          QStringLiteral("Memória Servidor Kingston 16GB DDR4 2666MHz ECC Registered KSM26RD8/16HDI"),
          QStringLiteral("Kit Upgrade Processador Ryzen 5 5600 + Placa Mãe B550M + Memória 16GB DDR4"),
          QStringLiteral("Memória Kingston Fury Beast 32GB (2x16GB) 3200MHz DDR4"),
          QStringLiteral("Memória Rise Mode Z, 16GB, 3200MHz, DDR4, CL22, Preta"),
          QStringLiteral("PC Gamer Completo Ryzen 5 5600, 16GB DDR4, SSD 480GB, RTX 3060")}},
        {QStringLiteral("SSD NVMe 1TB"),
         {QStringLiteral("SSD Kingston NV2 1TB M.2 2280 NVMe PCIe 4.0 - SNV2S/1000G"),
          QStringLiteral("SSD 1TB WD Blue SN580, M.2 2280, PCIe, NVMe, Leitura 4150MB/s"),
          QStringLiteral("SSD Samsung 990 EVO 1TB, M.2 NVMe, PCIe 5.0"),
          QStringLiteral("SSD 1TB M.2 2230 NVMe para Steam Deck"),
          QStringLiteral("Notebook Acer Aspire 5 Intel Core i5 8GB 1TB SSD"),
          QStringLiteral("Case Gaveta para SSD M.2 NVMe USB-C"),
          QStringLiteral("SSD Crucial P3 Plus 1TB M.2 NVMe Gen4"),
          QStringLiteral("SSD Adata Legend 800 1TB M.2 2280 NVMe PCIe Gen4 com cache DRAM"),
          QStringLiteral("HD Seagate BarraCuda 1TB SATA 7200RPM"),
          QStringLiteral("Mini PC Intel N100 16GB SSD NVMe 1TB")}},
        {QStringLiteral("RTX 4060"),
         {QStringLiteral("Placa de Vídeo RTX 4060 Ventus 2X Black OC MSI NVIDIA GeForce, 8GB GDDR6"),
          QStringLiteral("Placa de Vídeo Gigabyte GeForce RTX 4060 Ti Eagle OC 8GB"),
          QStringLiteral("Notebook Gamer Acer Nitro V15 Intel Core i5 RTX 4060"),
          QStringLiteral("PC Gamer Completo Intel Core i5 12400F RTX 4060 16GB"),
          QStringLiteral("Placa de Vídeo Asus Dual GeForce RTX 4060 OC 8GB GDDR6"),
          QStringLiteral("Placa de Vídeo GeForce RTX 4060 Mobile"),
          QStringLiteral("Placa de Vídeo Zotac Gaming GeForce RTX 4060 Twin Edge 8GB"),
          QStringLiteral("Suporte para Placa de Vídeo Rise Mode"),
          QStringLiteral("Placa de Vídeo MSI GeForce RTX 3060 Ventus 2X 12GB"),
          QStringLiteral("Placa de vídeo PNY RTX 4060 8GB Verto Dual Fan")}},
        {QStringLiteral("Ryzen 5 5600"),
         {QStringLiteral(
              "Processador AMD Ryzen 5 5600, 3.5GHz (4.4GHz Max Turbo), Cache 35MB, AM4, Sem Vídeo"),
          QStringLiteral("Processador AMD Ryzen 5 5600GT 3.6GHz (4.6GHz Max Turbo), AM4"),
          QStringLiteral("Processador AMD Ryzen 5 5600X, 3.7GHz, AM4"),
          QStringLiteral("Kit Upgrade AMD Ryzen 5 5600 + Placa Mãe A520M + 16GB DDR4"),
          QStringLiteral("Notebook Lenovo IdeaPad Ryzen 5 5500U 8GB 256GB"),
          QStringLiteral("Processador AMD Ryzen 5 5600H"),
          QStringLiteral("Combo Processador Ryzen 5 5600 + Cooler"),
          QStringLiteral("Processador AMD Ryzen 5 5500, AM4"),
          QStringLiteral("Cooler para Processador AMD Ryzen AM4"),
          QStringLiteral("Processador AMD Ryzen 5 5600X3D, AM4")}},
        {QStringLiteral("Placa-mãe B550M"),
         {QStringLiteral("Placa Mãe Asus TUF Gaming B550M-Plus, AMD AM4, mATX, DDR4"),
          QStringLiteral("Placa Mãe Gigabyte B550M Aorus Elite, AMD AM4, Micro ATX"),
          QStringLiteral("Kit Processador AMD Ryzen 7 5700X + Placa Mãe B550M"),
          QStringLiteral("Placa Mãe MSI MAG B550M Mortar WiFi, AM4"),
          QStringLiteral("Placa Mãe para Notebook Dell Inspiron 15"),
          QStringLiteral("Suporte Traseiro para Placa Mãe"),
          QStringLiteral("Placa Mãe ASRock B550M Pro4, AM4"),
          QStringLiteral("Combo Placa Mãe B550M + Memória 16GB"), QStringLiteral("Placa-Mãe MSI B550M-A Pro"),
          QStringLiteral("Placa Mãe Gigabyte A520M K V2, AM4")}},
        {QStringLiteral("Fonte 650W"),
         {QStringLiteral("Fonte Corsair CV650, 650W, 80 Plus Bronze, PFC Ativo - CP-9020236-BR"),
          QStringLiteral("Fonte MSI MAG A650BN 650W 80 Plus Bronze"),
          QStringLiteral("Fonte Carregador para Notebook Dell 65W 19.5V"),
          QStringLiteral("Fonte XPG Core Reactor II 650W 80 Plus Gold Modular"),
          QStringLiteral("Adaptador de Energia USB-C 65W"),
          QStringLiteral("Fonte ATX 650W Gamemax GP650 80 Plus Bronze"),
          QStringLiteral("Kit Gamer Fonte 650W + Gabinete"),
          QStringLiteral("Fonte Redragon RGPS 650W 80 Plus Bronze"),
          QStringLiteral("Fonte Rise Mode Zeus 650W Real"),
          QStringLiteral("Fonte Corsair RM750e 750W 80 Plus Gold")}},
    };
    return table;
}

// 300 pairs of search text and title: each title of the table in five store spellings.
std::vector<std::pair<QString, QString>> pairs() {
    static const QStringList spellings = {QString(), QStringLiteral(" - Preto"),
                                          QStringLiteral(" | Envio Imediato"), QStringLiteral(" (Lacrado)"),
                                          QStringLiteral(" - Garantia 1 Ano")};
    std::vector<std::pair<QString, QString>> result;
    for (const QString &spelling : spellings) {
        for (const auto &[query, titles] : searches()) {
            for (const QString &title : titles)
                result.emplace_back(query, title + spelling);
        }
    }
    return result;
}

std::shared_ptr<const LuaProductRuleService> rules() {
    std::shared_ptr<const LuaProductRuleService> loaded;
    auto task = [](std::shared_ptr<const LuaProductRuleService> &out) -> QCoro::Task<void> {
        out = co_await LuaProductRuleService::load();
    }(loaded);
    QEventLoop loop;
    while (!loaded)
        loop.processEvents(QEventLoop::AllEvents, 10);
    return loaded;
}

void BM_EvaluateTitle(benchmark::State &state) {
    const auto service = rules();
    const auto table = pairs();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto &[query, title] = table[next];
        benchmark::DoNotOptimize(service->evaluate(query, title));
        next = (next + 1) % table.size();
    }
    state.counters["titles"] = static_cast<double>(table.size());
}
BENCHMARK(BM_EvaluateTitle)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole verdict on a title as a store reader asks for it: the price search's judge (the product rules,
// taking turns) and the offer matching after it, on the calling thread.
void BM_MatchQuality(benchmark::State &state) {
    vyn::store::TitleJudge judge;
    auto task = [](vyn::store::TitleJudge &out) -> QCoro::Task<void> {
        const vyn::ProductRulesLoader loader = vyn::scriptProductRulesLoader();
        QCoro::Task<vyn::store::TitleJudge> loading = loader();
        out = co_await std::move(loading);
    }(judge);
    QEventLoop loop;
    while (!judge)
        loop.processEvents(QEventLoop::AllEvents, 10);
    const auto table = pairs();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto &[query, title] = table[next];
        benchmark::DoNotOptimize(vyn::store::matchQuality(judge, query, title));
        next = (next + 1) % table.size();
    }
}
BENCHMARK(BM_MatchQuality)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FactsOnly(benchmark::State &state) {
    const auto table = pairs();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto &[query, title] = table[next];
        benchmark::DoNotOptimize(LuaProductRuleService::facts(query, title));
        next = (next + 1) % table.size();
    }
}
BENCHMARK(BM_FactsOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
