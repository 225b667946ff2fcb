/*
 * Builds the widget for each workbench section from a WorkbenchSectionContext: the module
 * overview, disks, memory, security, network and manufacturer. Each builder reads the toolkit
 * report and the machine report through the context's pointers and lays out panels with shared
 * helpers. Buttons are wired to the context's callbacks. testButton sends a key to runTest and
 * addResult shows the stored result for the same key, so both must use identical keys. Enabling
 * follows runningKey: while any test runs, every test button is disabled and only the running one
 * shows its running label.
 */
#include "features/technical_centre/workbench_sections.h"
#include "domain/hardware_inventory.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_parts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vyn {

namespace {

using Status = TechnicianDiagnosticStatus;

// The layout is installed on section itself, with the section title always first.
QVBoxLayout *sectionColumn(QWidget *section, const QString &eyebrow, const QString &title) {
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new VynSectionTitle(eyebrow, title));
    return column;
}

// The accent colour marks the panel's status. The padding matches the plain panels built elsewhere
// in this file.
VynPanel *accentPanel(QWidget *content, QRgb accent) {
    VynPanelOptions options;
    options.accent = VynTheme::color(accent);
    options.padding = QMargins(16, 14, 16, 14);
    return new VynPanel(content, options);
}

QPushButton *testButton(const WorkbenchSectionContext &context, const QString &key, const QString &objectName,
                        const QString &idle, const QString &running, bool filled, bool enabledOtherwise = true) {
    // mine compares the optional running key with key, so it is false when no test runs.
    const bool mine = context.runningKey == key;
    QPushButton *button = keyedButton(objectName, mine ? running : idle,
                                      mine ? QStringLiteral("hourglass") : QStringLiteral("play"), filled);
    // The button is enabled only when no test is running and the section's own condition,
    // enabledOtherwise, holds. Examples of that condition are administrator rights or Defender
    // being available.
    button->setEnabled(!context.runningKey && enabledOtherwise);
    // runTest is copied out because context is a temporary owned by the caller's render. The click
    // lambda must not refer to it after this function returns.
    auto run = context.runTest;
    // The button is the connection's context object, so the connection ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [run, key] { run(key); });
    return button;
}

void addResult(QVBoxLayout *column, const WorkbenchSectionContext &context, const QString &key) {
    // Nothing is added when no result is stored under key yet.
    if (const TechnicianOperationResult *result = findWorkbenchResult(*context.results, key))
        column->addWidget(operationOutput(*result));
}

// A row: icon, bold title, badge at the right.
QHBoxLayout *headRow(const QString &icon, QRgb color, const QString &title, QWidget *trailing) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, 20, color));
    // The title takes the stretch, which pushes the trailing widget to the right edge. A null
    // trailing widget simply leaves the badge out.
    row->addWidget(plainText(title, 14, 800, VynTheme::text), 1);
    if (trailing)
        row->addWidget(trailing);
    return row;
}

// The data for one overview card. onOpen is what its ABRIR button runs, either a section switch or
// the stress request.
struct Module {
    QString title, description, detail, icon;
    QRgb color;
    Status status;
    std::function<void()> onOpen;
};

QWidget *moduleCard(const Module &module) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(headRow(module.icon, module.color, module.title, workbenchStatusBadge(module.status)));
    column->addWidget(plainText(module.description, 12, 500, VynTheme::secondaryText));
    // The detail is clamped to two lines. The stretch below it pushes the ABRIR button to the
    // bottom of the card.
    column->addWidget(clampedText(module.detail, VynTheme::font(12, 800), VynTheme::color(VynTheme::text), 2));
    column->addStretch(1);
    QPushButton *open = iconButton(QStringLiteral("ABRIR"), QStringLiteral("open_in_new_rounded"), VynButtonKind::text, 14,
                                   VynTheme::color(VynTheme::lightAccent));
    QObject::connect(open, &QPushButton::clicked, open, module.onOpen);
    column->addWidget(open, 0, Qt::AlignRight);
    return accentPanel(content, module.color);
}

QWidget *overviewSection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("Cobertura sem duplicidade"), QStringLiteral("Painel da bancada"));
    column->addWidget(plainText(QStringLiteral("Cada módulo reúne tecnologias equivalentes em uma única sessão do VYN Core. Um resultado verde confirma apenas o que foi realmente medido."),
                                12, 500, VynTheme::mutedText));
    const TechnicianToolkitReport &r = *c.report;
    const TechnicalMachineReport &m = *c.machineReport;
    // go captures the context by value, so each card's closure keeps its own copy of
    // selectSection. It selects by the enum's integer, the same index the chips use.
    const auto go = [c](WorkbenchSection s) { return [c, s] { c.selectSection(int(s)); }; };
    // A single disk warning from the machine report turns the storage card red and critical.
    const bool diskTrouble = m.diskWarnings() > 0;
    const Status memory = memoryStatus(r.memory);
    const Status security = protectionStatus(r.security);
    const bool adapters = !r.networkAdapters.isEmpty();
    // Zero stability signals means healthy, and any other count means attention. That card opens
    // the stress test through openStress instead of switching section.
    const int signalsCount = stabilitySignals(m.stability);
    // Without a recommended option the manufacturer card reads as unavailable and uses the
    // secondary colour.
    const std::optional<OfficialDiagnosticOption> recommended = r.manufacturer.recommendedOption();
    const QList<Module> modules = {
        {QStringLiteral("VYN Armazenamento"), QStringLiteral("SMART, temperatura, desgaste, eventos, CHKDSK online e desempenho de leitura."),
         QStringLiteral("%1 volume(s) · %2 unidade(s)").arg(r.volumes.size()).arg(m.disks.size()), QStringLiteral("storage_drive"),
         diskTrouble ? VynTheme::error : VynTheme::accent, diskTrouble ? Status::critical : Status::healthy, go(WorkbenchSection::disks)},
        {QStringLiteral("VYN Memória"), QStringLiteral("Padrões rápidos dentro do Windows e resultado do teste completo após reinicialização."),
         memorySizeText(r.memory.totalBytes) + QStringLiteral(" · ") +
             (r.memory.lastTestFound ? QStringLiteral("histórico disponível") : QStringLiteral("sem teste completo")),
         QStringLiteral("memory_rounded"), workbenchStatusColor(memory), memory, go(WorkbenchSection::memory)},
        {QStringLiteral("VYN Proteção"), QStringLiteral("Estado do antivírus, tempo real, assinaturas, PUA, ameaças e verificação rápida."),
         r.security.providers.isEmpty() ? QStringLiteral("Provedor não publicado") : r.security.providers.join(QStringLiteral(" + ")),
         QStringLiteral("shield"), workbenchStatusColor(security), security, go(WorkbenchSection::security)},
        {QStringLiteral("VYN Conectividade"), QStringLiteral("Adaptador, endereço, gateway, DNS e acesso HTTPS separados por etapa."),
         QStringLiteral("%1 adaptador(es) ativo(s)").arg(r.networkAdapters.size()), QStringLiteral("hub"),
         adapters ? VynTheme::success : VynTheme::warning, adapters ? Status::healthy : Status::attention, go(WorkbenchSection::network)},
        {QStringLiteral("VYN Estabilidade"), QStringLiteral("Carga adaptativa de CPU/GPU, sensores e interrupção automática por segurança."),
         QStringLiteral("%1 sinal(is) em 7 dias").arg(signalsCount), QStringLiteral("speed_rounded"), VynTheme::warmAccent,
         signalsCount == 0 ? Status::healthy : Status::attention, c.openStress},
        {QStringLiteral("Diagnóstico do fabricante"), QStringLiteral("Atalho certo para o teste proprietário e para a etapa pré-Windows quando necessária."),
         recommended ? recommended->title : QStringLiteral("PC montado ou fabricante não reconhecido"), QStringLiteral("build_circle_outlined"),
         recommended ? VynTheme::accent : VynTheme::secondaryText, recommended ? Status::healthy : Status::unavailable,
         go(WorkbenchSection::manufacturer)},
    };
    auto *grid = new VynCardGrid({}, {{980, 3}, {620, 2}, {0, 1}}, 10, VynCardGridHeight::row);
    for (const Module &module : modules)
        grid->addCard(moduleCard(module));
    column->addWidget(grid);
    return section;
}

// Empty text parts are skipped, and each optional metric is added only when it is present. A
// present zero still shows, for example as "0 erro(s) de leitura". Numbers use no decimals, so a
// temperature of 41.6 becomes "42 °C".
QString physicalDiskLine(const TechnicalDiskStatus &disk) {
    QStringList parts;
    for (const QString &part : {disk.capacityLabel(), disk.mediaText(), disk.busType})
        if (!part.isEmpty())
            parts << part;
    if (disk.temperatureC)
        parts << QString::number(*disk.temperatureC, 'f', 0) + QStringLiteral(" °C");
    if (disk.wearPercent)
        parts << QStringLiteral("desgaste ") + QString::number(*disk.wearPercent, 'f', 0) + QLatin1Char('%');
    if (disk.powerOnHours)
        parts << QString::number(*disk.powerOnHours) + QStringLiteral(" h ligada");
    if (disk.readErrors)
        parts << QString::number(*disk.readErrors) + QStringLiteral(" erro(s) de leitura");
    if (disk.writeErrors)
        parts << QString::number(*disk.writeErrors) + QStringLiteral(" erro(s) de escrita");
    return parts.join(QStringLiteral(" · "));
}

QWidget *disksSection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("VYN Armazenamento"), QStringLiteral("Saúde, erros e desempenho dos discos"));
    column->addWidget(plainText(QStringLiteral("O SMART e os contadores indicam desgaste físico; o scan online verifica o sistema de arquivos; o teste de leitura mede desempenho sem gravar dados do cliente."),
                                12, 500, VynTheme::mutedText));
    // Without administrator rights, both volume tests are disabled through enabledOtherwise and
    // the relaunch button is offered. The SMART panels still show.
    const bool admin = c.report->isAdministrator;
    if (!admin) {
        column->addWidget(messagePanel(QStringLiteral("admin_shield"), VynTheme::warning, QStringLiteral("Scan online precisa de administrador"),
                                       QStringLiteral("O SMART continua disponível. Para executar CHKDSK /scan e o teste de leitura WinSAT sem gerar falso alerta, reabra o VYN Core com elevação.")));
        QPushButton *relaunch = keyedButton(QStringLiteral("relaunch-workbench-admin"), QStringLiteral("REABRIR COMO ADMINISTRADOR"),
                                            QStringLiteral("lock_rounded"), false);
        QObject::connect(relaunch, &QPushButton::clicked, relaunch, c.relaunch);
        column->addWidget(relaunch, 0, Qt::AlignLeft);
    }
    // Physical disks come from the machine report and volumes from the toolkit report, so the two
    // lists are independent of each other.
    for (const TechnicalDiskStatus &disk : c.machineReport->disks) {
        // A disk is either healthy or critical here; there is no attention level.
        const Status status = disk.isHealthy() ? Status::healthy : Status::critical;
        const QRgb color = workbenchStatusColor(status);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addLayout(headRow(QStringLiteral("storage_drive"), color, disk.name, workbenchStatusBadge(status)));
        inner->addWidget(plainText(physicalDiskLine(disk), 12, 500, VynTheme::secondaryText));
        column->addWidget(accentPanel(content, color));
    }
    // With no physical disk data, this warning replaces the disk panels instead of implying a
    // verdict.
    if (c.machineReport->disks.isEmpty())
        column->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::warning, QStringLiteral("SMART não publicado"),
                                       QStringLiteral("O controlador não forneceu os dados físicos nesta leitura. Isso não significa que a unidade esteja saudável ou defeituosa.")));
    // Each volume's test keys are "disk-scan-" and "disk-read-" plus its drive letter. These are
    // exactly the prefixes runTest parses, while the object names use a separate "volume-" form.
    for (const TechnicianVolume &volume : c.report->volumes) {
        const QString d = volume.driveLetter;
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(10);
        auto *rowWidget = new QWidget;
        // The flow layout wraps the icon, text and buttons onto new rows when the panel is narrow.
        auto *row = new FlowLayout(10, 8, rowWidget);
        row->addWidget(iconLabel(volume.isSystem ? QStringLiteral("window") : QStringLiteral("folder_delete"), 20, VynTheme::accent));
        auto *text = new QWidget;
        auto *textColumn = new QVBoxLayout(text);
        textColumn->setContentsMargins(0, 0, 0, 0);
        VynText *name = plainText(d + QStringLiteral(" · ") + volume.label, 14, 800, VynTheme::text);
        // The name and the detail line each stay on one line, so narrowing the panel wraps whole
        // items in the flow layout rather than the text inside them.
        name->setWordWrap(false);
        textColumn->addWidget(name);
        VynText *line = plainText(volume.fileSystem + QStringLiteral(" · ") + bytesLabel(volume.sizeBytes) + QStringLiteral(" · ") +
                                      freeShareText(volume) + QStringLiteral("% livre"),
                                  12, 500, VynTheme::secondaryText);
        line->setWordWrap(false);
        textColumn->addWidget(line);
        row->addWidget(text);
        row->addWidget(testButton(c, QStringLiteral("disk-scan-") + d, QStringLiteral("volume-scan-") + d,
                                  QStringLiteral("SCAN ONLINE"), QStringLiteral("VERIFICANDO…"), false, admin));
        row->addWidget(testButton(c, QStringLiteral("disk-read-") + d, QStringLiteral("volume-read-") + d,
                                  QStringLiteral("TESTAR LEITURA"), QStringLiteral("MEDINDO…"), false, admin));
        inner->addWidget(rowWidget);
        // Both results show inside the volume's own panel, under its buttons.
        addResult(inner, c, QStringLiteral("disk-scan-") + d);
        addResult(inner, c, QStringLiteral("disk-read-") + d);
        VynPanelOptions options;
        options.padding = QMargins(16, 14, 16, 14);
        column->addWidget(new VynPanel(content, options));
    }
    column->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::secondaryText, QStringLiteral("Sobre varredura física completa"),
                                   QStringLiteral("Uma leitura de todos os setores pode levar horas e, em unidades com falha, aumentar o risco de perda. O VYN Core mantém esta etapa somente leitura e recomenda backup antes de qualquer CHKDSK /r ou reparo offline.")));
    return section;
}

QWidget *memorySection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("VYN Memória"), QStringLiteral("Triagem rápida e teste completo da RAM"));
    const TechnicianMemorySnapshot &memory = c.report->memory;
    const Status status = memoryStatus(memory);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    inner->addLayout(headRow(QStringLiteral("memory_rounded"), VynTheme::lightAccent,
                             memorySizeText(memory.totalBytes) + QStringLiteral(" em %1 módulo(s)").arg(memory.moduleCount),
                             workbenchStatusBadge(status)));
    // Missing values have their own wording: "data não informada" for an absent date and "não
    // informadas" for absent bad pages. A present zero for bad pages shows as "0".
    const QString history = memory.lastTestFound
        ? QStringLiteral("Último teste: ") + (memory.lastTestAt ? localDateMinuteText(*memory.lastTestAt) : QStringLiteral("data não informada")) +
              QStringLiteral(" · evento %1 · páginas ruins ").arg(memory.lastTestEventId) +
              (memory.badPages ? QString::number(*memory.badPages) : QStringLiteral("não informadas"))
        : QStringLiteral("Nenhum resultado anterior do Diagnóstico de Memória do Windows foi encontrado.");
    inner->addWidget(plainText(history, 12, 600, VynTheme::secondaryText));
    // The raw summary appears only when it is non-empty, and it is selectable so it can be copied.
    if (!memory.lastTestSummary.isEmpty()) {
        VynText *summary = plainText(memory.lastTestSummary, 11, 500, VynTheme::mutedText);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(summary);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(testButton(c, QStringLiteral("memory-quick"), QStringLiteral("run-quick-memory-test"),
                                  QStringLiteral("TESTE RÁPIDO · 128 MB"), QStringLiteral("TESTANDO…"), true));
    QPushButton *full = keyedButton(QStringLiteral("open-full-memory-test"), QStringLiteral("TESTE COMPLETO AO REINICIAR"),
                                    QStringLiteral("refresh_rounded"), false);
    // The full test is an opener, not a keyed test. It still waits for any running test to finish,
    // but it never shows a running label.
    full->setEnabled(!c.runningKey);
    QObject::connect(full, &QPushButton::clicked, full, c.openMemoryDiagnostic);
    buttons->addWidget(full);
    buttons->addStretch(1);
    inner->addLayout(buttons);
    column->addWidget(accentPanel(content, workbenchStatusColor(status)));
    // The quick test's result appears below the memory panel, not inside it.
    addResult(column, c, QStringLiteral("memory-quick"));
    column->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::warning, QStringLiteral("O teste rápido não substitui o teste fora do Windows"),
                                   QStringLiteral("O Windows reserva parte da RAM e pode mascarar regiões ocupadas. Para laudo, salve os trabalhos, abra o teste completo, escolha reiniciar e use o modo Estendido quando necessário.")));
    return section;
}

QWidget *securitySection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("VYN Proteção"), QStringLiteral("Malware, adware e estado do antivírus"));
    const TechnicianSecuritySnapshot &s = c.report->security;
    const Status status = protectionStatus(s);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    inner->addLayout(headRow(QStringLiteral("shield"), workbenchStatusColor(status), QStringLiteral("Proteção instalada no Windows"),
                             workbenchStatusBadge(status)));
    // onOff picks the wording per row, because the Portuguese adjectives differ in gender, as in
    // "ativo" and "ativa".
    const auto onOff = [](bool on, const QString &yes, const QString &no) { return on ? yes : no; };
    inner->addWidget(metricGrid({
        {QStringLiteral("Provedor(es)"), s.providers.isEmpty() ? QStringLiteral("não publicado") : s.providers.join(QStringLiteral(" + "))},
        {QStringLiteral("Antivírus"), onOff(s.antivirusEnabled, QStringLiteral("ativo"), QStringLiteral("inativo"))},
        {QStringLiteral("Proteção em tempo real"), onOff(s.realTimeProtectionEnabled, QStringLiteral("ativa"), QStringLiteral("inativa"))},
        {QStringLiteral("Monitor de comportamento"), onOff(s.behaviorMonitorEnabled, QStringLiteral("ativo"), QStringLiteral("inativo"))},
        {QStringLiteral("Assinaturas"), s.signatureAgeDays ? QString::number(*s.signatureAgeDays) + QStringLiteral(" dia(s)") : QStringLiteral("idade não informada")},
        {QStringLiteral("Proteção contra PUA"), s.puaProtection},
        {QStringLiteral("Detecções no histórico"), QString::number(s.recentDetections)},
        {QStringLiteral("Ameaças ativas"), QString::number(s.activeThreats)},
    }));
    // The quick scan is enabled only when Defender is available and no test is running.
    inner->addWidget(testButton(c, QStringLiteral("security-quick"), QStringLiteral("run-security-quick-scan"),
                                QStringLiteral("VERIFICAÇÃO RÁPIDA"), QStringLiteral("VERIFICANDO…"), true, s.defenderAvailable),
                     0, Qt::AlignLeft);
    column->addWidget(accentPanel(content, workbenchStatusColor(status)));
    addResult(column, c, QStringLiteral("security-quick"));
    // This explanation appears exactly when the quick scan button is disabled for Defender's sake.
    if (!s.defenderAvailable)
        column->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::warning, QStringLiteral("Microsoft Defender indisponível ou em modo passivo"),
                                       QStringLiteral("O VYN Core mostra o antivírus registrado, mas não chama comandos privados de produtos de terceiros. Execute a verificação no provedor ativo.")));
    return section;
}

QWidget *networkSection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("VYN Conectividade"), QStringLiteral("Adaptador, gateway, DNS e internet"));
    // Each active adapter gets a green panel. Empty address, gateway or DNS lists leave only their
    // labels.
    for (const TechnicianNetworkAdapter &adapter : c.report->networkAdapters) {
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addLayout(headRow(QStringLiteral("hub"), VynTheme::success, adapter.name, nullptr));
        inner->addWidget(plainText(linkSpeedText(adapter.speedMbps) + QStringLiteral(" · IP ") + adapter.addresses.join(QStringLiteral(", ")),
                                   12, 500, VynTheme::secondaryText));
        inner->addWidget(plainText(QStringLiteral("Gateway ") + adapter.gateway.join(QStringLiteral(", ")) + QStringLiteral(" · DNS ") +
                                       adapter.dnsServers.join(QStringLiteral(", ")),
                                   12, 500, VynTheme::secondaryText));
        column->addWidget(accentPanel(content, VynTheme::success));
    }
    if (c.report->networkAdapters.isEmpty())
        column->addWidget(messagePanel(QStringLiteral("signal_off"), VynTheme::warning, QStringLiteral("Nenhum adaptador conectado"),
                                       QStringLiteral("Confira o driver em Drivers, o cabo, a rede Wi-Fi e se o dispositivo está habilitado.")));
    // The connection test is offered even when no adapter is listed.
    column->addWidget(testButton(c, QStringLiteral("network"), QStringLiteral("run-network-test"), QStringLiteral("TESTAR CONEXÃO"),
                                 QStringLiteral("TESTANDO…"), true),
                      0, Qt::AlignLeft);
    addResult(column, c, QStringLiteral("network"));
    return section;
}

QWidget *manufacturerSection(const WorkbenchSectionContext &c) {
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("Diagnóstico proprietário"), QStringLiteral("Teste oficial do fabricante"));
    const TechnicianManufacturerSnapshot &maker = c.report->manufacturer;
    QString detected = QStringLiteral("Máquina detectada: ") + maker.manufacturer + QStringLiteral(" · ") + maker.model;
    if (!maker.installedUtility.isEmpty())
        detected += QStringLiteral(" · ") + maker.installedUtility + QStringLiteral(" instalado");
    column->addWidget(plainText(detected, 12, 500, VynTheme::secondaryText));
    // An unrecognized vendor gives nullopt, which never equals an option's vendor, so no option is
    // marked as recommended.
    const std::optional<OfficialDiagnosticVendor> recognized = maker.recognizedVendor();
    for (const OfficialDiagnosticOption &option : officialDiagnosticOptions()) {
        const bool mine = recognized == option.vendor;
        // An option can show "installed" only when it is the recognized vendor and an app id was
        // reported.
        const bool installed = mine && !maker.installedAppId.isEmpty();
        auto *text = new QWidget;
        auto *textColumn = new QVBoxLayout(text);
        textColumn->setContentsMargins(0, 0, 0, 0);
        textColumn->addLayout(headRow(QStringLiteral("build_circle_outlined"), mine ? VynTheme::accent : VynTheme::secondaryText, option.title,
                                      mine ? new VynStatusBadge(QStringLiteral("RECOMENDADO"), VynTheme::color(VynTheme::accent)) : nullptr));
        textColumn->addWidget(plainText(option.hint, 12, 500, VynTheme::secondaryText));
        QPushButton *open = keyedButton(QStringLiteral("open-vendor-") + officialDiagnosticVendorName(option.vendor),
                                        installed ? QStringLiteral("ABRIR INSTALADO") : QStringLiteral("ABRIR SUPORTE OFICIAL"),
                                        installed ? QStringLiteral("open_in_new_rounded") : QStringLiteral("globe"), false);
        // openOfficial and option are copied into the click lambda, so it works after context and
        // this loop iteration are gone.
        auto openOfficial = c.openOfficial;
        QObject::connect(open, &QPushButton::clicked, open, [openOfficial, option] { openOfficial(option); });
        VynPanelOptions options;
        options.padding = QMargins(16, 14, 16, 14);
        // The button stands beside the text once the panel, its padding included, is 680 px wide.
        auto *row = new ResponsiveRow(text, 1, open, 0, 680 - options.padding.left() - options.padding.right(), 12);
        // Only the recommended vendor's panel gets the accent. The accent is set before the panel
        // is created, so it takes effect.
        if (mine)
            options.accent = VynTheme::color(VynTheme::accent);
        column->addWidget(new VynPanel(row, options));
    }
    column->addWidget(messagePanel(QStringLiteral("lock_rounded"), VynTheme::secondaryText, QStringLiteral("Por que alguns testes abrem o fabricante?"),
                                   QStringLiteral("Tela, bateria, ventoinha, placa-mãe e códigos de validação usam firmware e interfaces privadas do equipamento. O VYN Core centraliza o caminho correto, mas não falsifica um resultado que só o fabricante consegue gerar.")));
    return section;
}

} // namespace

// The manufacturer case breaks to the shared return below. Any value that matches no case, such as
// an out-of-range cast index, also yields the manufacturer section.
QWidget *buildWorkbenchSection(WorkbenchSection section, const WorkbenchSectionContext &context) {
    switch (section) {
    case WorkbenchSection::overview:
        return overviewSection(context);
    case WorkbenchSection::disks:
        return disksSection(context);
    case WorkbenchSection::memory:
        return memorySection(context);
    case WorkbenchSection::security:
        return securitySection(context);
    case WorkbenchSection::network:
        return networkSection(context);
    case WorkbenchSection::manufacturer:
        break;
    }
    return manufacturerSection(context);
}

} // namespace vyn
