#include "features/compare/compare_source_panel.h"

#include "features/shared/page_parts.h"
#include "platform/link_opener.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace vyn {

namespace {

QPushButton *sourceButton(const QString &label, const QString &url, const QString &iconName, QWidget *context) {
    auto *button = iconButton(label, iconName, VynButtonKind::outlined, 14, VynTheme::color(VynTheme::text));
    button->setFont(VynTheme::font(10, 900, 0.8));
    button->setObjectName(QStringLiteral("source-") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    button->setProperty("url", url);
    QObject::connect(button, &QPushButton::clicked, context, [button, url] {
        if (!openCatalogPage(url))
            VynNotificationHost::of(button)->showMessage(QStringLiteral("Não foi possível abrir o link."));
    });
    return button;
}

} // namespace

bool openCatalogPage(const QString &url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        return false;
    return platform::defaultLinkOpener().openWithProtocolHandler(address);
}

CompareSourcePanel::CompareSourcePanel(const ComponentSpec &left, const ComponentSpec &right, QWidget *parent)
    : QWidget(parent) {
    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new VynLabel(QStringLiteral("Fontes e interpretação")));
    auto *paragraph = plainText(
        QStringLiteral("Especificações vêm dos fabricantes. CPU Mark e G3D Mark são médias enviadas por usuários do "
                       "PassMark. O ganho percentual usa a peça mais lenta como base e não muda ao inverter A e B; "
                       "ainda assim, não equivale ao FPS de um jogo específico."),
        13, 500, VynTheme::secondaryText);
    paragraph->setLineHeight(1.45);
    column->addWidget(paragraph);
    column->addWidget(plainText(QStringLiteral("Sem preço atualizado, o comparador não declara um vencedor de "
                                               "custo-benefício."),
                                11, 500, VynTheme::mutedText));

    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(8, 8, buttons);
    flow->setRowAlignment(Qt::AlignRight);
    const QString document = QStringLiteral("description");
    const QString chart = QStringLiteral("show_chart");
    flow->addWidget(sourceButton(QStringLiteral("FICHA A"), left.officialUrl, document, this));
    flow->addWidget(sourceButton(QStringLiteral("BENCHMARK A"), left.benchmarkUrl, chart, this));
    flow->addWidget(sourceButton(QStringLiteral("FICHA B"), right.officialUrl, document, this));
    flow->addWidget(sourceButton(QStringLiteral("BENCHMARK B"), right.benchmarkUrl, chart, this));

    auto *content = new ResponsiveRow(text, 5, buttons, 4, sideBySideFrom, 18);
    VynPanel::Options options;
    options.color = VynTheme::color(VynTheme::barSurface);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

} // namespace vyn
