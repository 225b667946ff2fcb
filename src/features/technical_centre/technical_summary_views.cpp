#include "features/technical_centre/technical_summary_views.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_parts.h"
#include "features/technical_centre/technical_texts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vyn {

namespace {

std::pair<QString, QRgb> groupLook(const QString &id) {
    static const QHash<QString, std::pair<QString, QRgb>> looks = {
        {QStringLiteral("system"), {QStringLiteral("window"), VynTheme::secondaryText}},
        {QStringLiteral("cpu"), {QStringLiteral("processor_board"), VynTheme::accent}},
        {QStringLiteral("motherboard"), {QStringLiteral("circuit_board"), VynTheme::secondaryText}},
        {QStringLiteral("memory"), {QStringLiteral("memory_rounded"), VynTheme::accent}},
        {QStringLiteral("graphics"), {QStringLiteral("gamepad"), VynTheme::accent}},
        {QStringLiteral("storage"), {QStringLiteral("storage_drive"), VynTheme::accent}},
        {QStringLiteral("network"), {QStringLiteral("hub"), VynTheme::accent}},
        {QStringLiteral("devices"), {QStringLiteral("connector"), VynTheme::secondaryText}},
        {QStringLiteral("security"), {QStringLiteral("shield"), VynTheme::accent}}};
    return looks.value(id, {QStringLiteral("info_rounded"), VynTheme::secondaryText});
}

VynPanel *accentPanel(QWidget *content, QRgb accent) {
    VynPanelOptions options;
    options.accent = VynTheme::color(accent);
    options.padding = QMargins(16, 14, 16, 14);
    return new VynPanel(content, options);
}

QWidget *groupSummaryCard(const TechnicalInformationGroup &group) {
    const auto [icon, color] = groupLook(group.id);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(iconLabel(icon, 18, color));
    head->addWidget(new VynLabel(group.title), 1);
    head->addWidget(plainText(QString::number(group.items.size()), 12, 700, VynTheme::mutedText));
    column->addLayout(head);
    for (int i = 0; i < std::min<qsizetype>(3, group.items.size()); ++i) {
        column->addWidget(plainText(group.items[i].label.toUpper(), 10, 700, VynTheme::mutedText));
        column->addWidget(clampedText(group.items[i].value, VynTheme::font(13, 800), VynTheme::color(VynTheme::text), 2));
    }
    column->addStretch(1);
    return accentPanel(content, color);
}

QWidget *informationRow(const TechnicalInformationItem &item) {
    auto *label = new VynLabel(item.label);
    VynText *value = plainText(item.value, 13, 600, VynTheme::text);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFixedWidth(190);
    label->setWordWrap(true);
    auto *row = new ResponsiveRow(label, 0, value, 1, 560, 10);
    row->setGaps(4, 10);
    return row;
}

QWidget *informationGroupCard(const TechnicalInformationGroup &group) {
    const auto [icon, color] = groupLook(group.id);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(iconLabel(icon, 18, color));
    head->addWidget(plainText(group.title, 15, 800, VynTheme::text), 1);
    head->addWidget(new VynStatusBadge(QString::number(group.items.size()) + QStringLiteral(" CAMPOS"),
                                       VynTheme::color(VynTheme::secondaryText)));
    column->addLayout(head);
    for (int i = 0; i < group.items.size(); ++i) {
        if (i > 0)
            column->addWidget(dividerLine());
        column->addWidget(informationRow(group.items[i]));
    }
    return new VynPanel(content);
}

QString diskLine(const TechnicalDiskStatus &disk) {
    QStringList parts{disk.capacityLabel()};
    if (!disk.mediaType.isEmpty())
        parts << disk.mediaText();
    if (!disk.busType.isEmpty())
        parts << disk.busType;
    if (disk.temperatureC)
        parts << QString::number(std::round(*disk.temperatureC), 'f', 0) + QStringLiteral(" °C");
    if (disk.wearPercent)
        parts << QStringLiteral("desgaste ") + QString::number(std::round(*disk.wearPercent), 'f', 0) + QLatin1Char('%');
    if (disk.powerOnHours)
        parts << QString::number(*disk.powerOnHours) + QStringLiteral(" h ligado");
    return parts.join(QStringLiteral(" · "));
}

QWidget *diskHealthCard(const TechnicalDiskStatus &disk) {
    const bool healthy = disk.isHealthy();
    const QRgb color = healthy ? VynTheme::success : VynTheme::error;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("storage_drive"), 22, color), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->addWidget(plainText(disk.name, 14, 800, VynTheme::text));
    text->addWidget(plainText(diskLine(disk), 12, 500, VynTheme::secondaryText));
    row->addLayout(text, 1);
    const QString badge = disk.predictFailure ? QStringLiteral("FALHA PREVISTA")
                                              : disk.stateText().toUpper();
    row->addWidget(new VynStatusBadge(badge, VynTheme::color(color),
                                      vynIcon(healthy ? QStringLiteral("check") : QStringLiteral("error_circle"))),
                   0, Qt::AlignTop);
    return accentPanel(content, color);
}

QWidget *eventRow(const TechnicalStabilityEvent &event) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    line->addWidget(iconLabel(QStringLiteral("sync_problem_rounded"), 18, VynTheme::warning), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(plainText(event.kind + QStringLiteral(" · ID ") + QString::number(event.eventId), 13, 800, VynTheme::text));
    text->addWidget(plainText(event.provider + QStringLiteral(" · ") +
                                  (event.occurredAt ? localDateTimeText(*event.occurredAt) : QStringLiteral("data não informada")),
                              12, 500, VynTheme::mutedText));
    if (!event.summary.isEmpty())
        text->addWidget(plainText(event.summary, 12, 500, VynTheme::secondaryText));
    line->addLayout(text, 1);
    return row;
}

QWidget *countMetric(const QString &caption, int count, const QString &icon) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(iconLabel(icon, 18, count != 0 ? VynTheme::warning : VynTheme::success));
    column->addWidget(plainText(QString::number(count), 26, 900, VynTheme::text));
    column->addWidget(new VynLabel(caption));
    VynPanelOptions options;
    options.padding = QMargins(14, 14, 14, 14);
    if (count != 0)
        options.borderColor = VynTheme::color(VynTheme::warning);
    return new VynPanel(content, options);
}

QVBoxLayout *viewColumn(QWidget *view) {
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

} // namespace

QRgb severityColor(TechnicalFindingSeverity severity) {
    switch (severity) {
    case TechnicalFindingSeverity::healthy:
        return VynTheme::success;
    case TechnicalFindingSeverity::attention:
        return VynTheme::warning;
    case TechnicalFindingSeverity::critical:
        break;
    }
    return VynTheme::error;
}

TechnicalOverviewView::TechnicalOverviewView(QWidget *parent)
    : QWidget(parent)
    , column_(viewColumn(this)) {}

void TechnicalOverviewView::present(const TechnicalMachineReport &report) {
    discardItems(column_);
    QPushButton *copy = iconButton(QStringLiteral("COPIAR RELATÓRIO"), QStringLiteral("pdf_document"),
                                   VynButtonKind::outlined, 16, VynTheme::color(VynTheme::text));
    copy->setObjectName(QStringLiteral("copy-technical-report"));
    connect(copy, &QPushButton::clicked, this, &TechnicalOverviewView::copyRequested);
    column_->addWidget(new VynSectionTitle(QStringLiteral("Visão de bancada"), QStringLiteral("Resumo completo da máquina"), copy));

    auto *grid = new VynCardGrid({}, {{1000, 3}, {620, 2}, {0, 1}}, 10, VynCardGridHeight::row);
    for (const TechnicalInformationGroup &group : report.groups)
        grid->addCard(groupSummaryCard(group));
    column_->addWidget(grid);

    const TechnicalFindingSeverity severity = report.overallSeverity();
    const bool healthy = severity == TechnicalFindingSeverity::healthy;
    column_->addWidget(messagePanel(
        healthy ? QStringLiteral("check_circle") : QStringLiteral("sync_problem_rounded"), severityColor(severity),
        healthy ? QStringLiteral("Nenhum sinal crítico encontrado") : QStringLiteral("A máquina possui sinais para revisão"),
        QStringLiteral("Foram consultadas %1 unidade(s) física(s) e %2 evento(s) relevante(s) dos últimos %3 dias. "
                       "Evento não prova defeito sozinho: confirme com os sensores e o teste controlado.")
            .arg(report.disks.size())
            .arg(stabilitySignals(report.stability))
            .arg(report.stability.periodDays)));

    column_->addWidget(new VynSectionTitle(QStringLiteral("Inventário detalhado"), QStringLiteral("Informações completas da máquina")));
    for (const TechnicalInformationGroup &group : report.groups)
        column_->addWidget(informationGroupCard(group));
}

TechnicalStabilityView::TechnicalStabilityView(QWidget *parent)
    : QWidget(parent)
    , column_(viewColumn(this)) {}

void TechnicalStabilityView::present(const TechnicalMachineReport &report) {
    discardItems(column_);
    const TechnicalStabilitySummary &stability = report.stability;
    column_->addWidget(new VynSectionTitle(QStringLiteral("Histórico e armazenamento"),
                                           QStringLiteral("Estabilidade dos últimos %1 dias").arg(stability.periodDays)));
    const TechnicalFindingSeverity severity = report.overallSeverity();
    const bool healthy = severity == TechnicalFindingSeverity::healthy;
    column_->addWidget(messagePanel(
        healthy ? QStringLiteral("health_and_safety_outlined") : QStringLiteral("sync_problem_rounded"), severityColor(severity),
        healthy ? QStringLiteral("Sem eventos críticos no período consultado") : QStringLiteral("Há sinais que merecem investigação"),
        QStringLiteral("O histórico ajuda a encontrar desligamentos, telas azuis, WHEA e falhas de armazenamento. Ele não declara sozinho qual peça está com defeito.")));

    auto *counters = new VynCardGrid({}, {{820, 5}, {0, 2}}, 8, VynCardGridHeight::row);
    counters->addCard(countMetric(QStringLiteral("KERNEL-POWER"), stability.kernelPowerCount, QStringLiteral("bolt")));
    counters->addCard(countMetric(QStringLiteral("DESLIGAMENTOS"), stability.unexpectedShutdownCount, QStringLiteral("sync_problem_rounded")));
    counters->addCard(countMetric(QStringLiteral("WHEA"), stability.wheaCount, QStringLiteral("processor_board")));
    counters->addCard(countMetric(QStringLiteral("TELAS AZUIS"), stability.bugCheckCount, QStringLiteral("error_circle")));
    counters->addCard(countMetric(QStringLiteral("ARMAZENAMENTO"), stability.storageErrorCount, QStringLiteral("storage_drive")));
    column_->addWidget(counters);

    column_->addWidget(new VynSectionTitle(QStringLiteral("SMART e Storage Spaces"), QStringLiteral("Saúde das unidades físicas")));
    for (const TechnicalDiskStatus &disk : report.disks)
        column_->addWidget(diskHealthCard(disk));
    if (report.disks.isEmpty())
        column_->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::warning,
                                        QStringLiteral("Saúde dos discos indisponível"),
                                        QStringLiteral("O Windows não publicou o estado físico das unidades nesta leitura.")));

    QPushButton *stress = iconButton(QStringLiteral("ABRIR TESTE CONTROLADO"), QStringLiteral("speed_rounded"),
                                     VynButtonKind::filled, 16, VynTheme::color(VynTheme::background));
    stress->setObjectName(QStringLiteral("open-stress-from-technical-center"));
    connect(stress, &QPushButton::clicked, this, &TechnicalStabilityView::openStressRequested);
    column_->addWidget(new VynSectionTitle(QStringLiteral("Eventos relevantes"), QStringLiteral("Linha do tempo de falhas"), stress));

    auto *events = new QWidget;
    auto *list = new QVBoxLayout(events);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < stability.events.size(); ++i) {
        if (i > 0)
            list->addWidget(dividerLine());
        list->addWidget(eventRow(stability.events[i]));
    }
    if (stability.events.isEmpty())
        list->addWidget(plainText(QStringLiteral("Nenhum evento relevante foi encontrado no período."), 13, 500, VynTheme::secondaryText));
    column_->addWidget(new VynPanel(events));
}

} // namespace vyn
