#include "loopback_stores.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace vyn::test {

namespace {

// "1.299" and "90" of 1299.9: the whole reais grouped by "." and the two cent digits.
QPair<QString, QString> priceParts(double price) {
    const qint64 cents = std::llround(price * 100.0);
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char('.'));
    return {whole, QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'))};
}

QString brazilianPrice(double price) {
    const auto [whole, cents] = priceParts(price);
    return QStringLiteral("R$ ") + whole + u',' + cents;
}

QString slug(const QString &title) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    return title.toLower().replace(others, QStringLiteral("-"));
}

bool outOfStock(const StorePageOffer &offer) {
    return offer.stock == StorePageOffer::Stock::outOfStock;
}

QString kabumPage(const QList<StorePageOffer> &offers) {
    QStringList items;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const StorePageOffer &offer = offers[i];
        QString name = offer.title;
        name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        items.append(QStringLiteral(R"({"name": "%1", "priceWithDiscount": %2, "url": "/produto/%3/%4", )"
                                    R"("available": %5, "quantity": %6})")
                         .arg(name)
                         .arg(offer.price, 0, 'f', 2)
                         .arg(i + 1)
                         .arg(slug(offer.title))
                         .arg(outOfStock(offer) ? QStringLiteral("false") : QStringLiteral("true"))
                         .arg(outOfStock(offer) ? 0 : 7));
    }
    return QStringLiteral("<!DOCTYPE html><html lang=\"pt-BR\"><head><title>Busca | KaBuM!</title>\n"
                          "<script id=\"__NEXT_DATA__\" type=\"application/json\">"
                          "{\"props\": {\"pageProps\": {\"data\": {\"catalogServer\": {\"data\": [") +
           items.join(QStringLiteral(", ")) + QStringLiteral("]}}}}}</script></head><body></body></html>\n");
}

QString pichauPage(const QList<StorePageOffer> &offers) {
    QString cards;
    for (const StorePageOffer &offer : offers) {
        cards += QStringLiteral("<a data-cy=\"list-product\" href=\"/%1\"><h2>%2</h2><p class=\"price_vista\">%3</p>%4</a>\n")
                     .arg(slug(offer.title), offer.title.toHtmlEscaped(), brazilianPrice(offer.price),
                          outOfStock(offer) ? QStringLiteral("<span class=\"out\">ESGOTADO</span>") : QString());
    }
    return QStringLiteral("<!DOCTYPE html><html><head><title>Pichau</title></head><body>\n"
                          "<div class=\"MuiGrid-container\">\n") +
           cards + QStringLiteral("</div></body></html>\n");
}

QString terabytePage(const QList<StorePageOffer> &offers) {
    QString cards;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const StorePageOffer &offer = offers[i];
        cards += QStringLiteral("<div class=\"product-item\" data-tss-price=\"%1\" data-tss-estoque=\"%2\">\n"
                                "  <a href=\"/produto/%3/%4\" title=\"%5\">ver</a>\n</div>\n")
                     .arg(offer.price, 0, 'f', 2)
                     .arg(outOfStock(offer) ? 0 : 4)
                     .arg(i + 1)
                     .arg(slug(offer.title), offer.title.toHtmlEscaped());
    }
    return QStringLiteral("<!DOCTYPE html><html><head><title>Terabyte</title></head><body><div id=\"prodarea\">\n") +
           cards + QStringLiteral("</div></body></html>\n");
}

QString mercadoLivrePage(const QList<StorePageOffer> &offers) {
    QString cards;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const StorePageOffer &offer = offers[i];
        const auto [whole, cents] = priceParts(offer.price);
        cards += QStringLiteral("<li class=\"ui-search-layout__item\">\n"
                                "  <a class=\"poly-component__title\" href=\"https://produto.mercadolivre.com.br/"
                                "MLB-%1-%2\">%3</a>\n"
                                "  <div class=\"poly-price__current\"><span class=\"andes-money-amount__fraction\">%4"
                                "</span><span class=\"andes-money-amount__cents\">%5</span></div>%6\n</li>\n")
                     .arg(i + 1)
                     .arg(slug(offer.title), offer.title.toHtmlEscaped(), whole, cents,
                          outOfStock(offer) ? QStringLiteral("<span class=\"poly-component__stock\">Esgotado</span>")
                                            : QString());
    }
    return QStringLiteral("<!DOCTYPE html><html><head><title>Mercado Livre</title></head><body>\n"
                          "<ol class=\"ui-search-layout\">\n") +
           cards + QStringLiteral("</ol></body></html>\n");
}

QString amazonPage(const QList<StorePageOffer> &offers) {
    QString cards;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const StorePageOffer &offer = offers[i];
        cards += QStringLiteral("<div data-component-type=\"s-search-result\" data-asin=\"B%1\"><h2><a href=\"/%2/dp/B%1\">"
                                "<span>%3</span></a></h2><span class=\"a-price\"><span class=\"a-offscreen\">%4</span>"
                                "</span>%5</div>\n")
                     .arg(i + 1)
                     .arg(slug(offer.title), offer.title.toHtmlEscaped(), brazilianPrice(offer.price),
                          outOfStock(offer) ? QStringLiteral("<span class=\"a-color-price\">Indisponível.</span>")
                                            : QString());
    }
    return QStringLiteral("<!DOCTYPE html><html><head><title>Amazon.com.br</title></head><body>"
                          "<div class=\"s-main-slot\">\n") +
           cards + QStringLiteral("</div></body></html>\n");
}

QString magaluPage(const QList<StorePageOffer> &offers) {
    QString cards;
    for (qsizetype i = 0; i < offers.size(); ++i) {
        const StorePageOffer &offer = offers[i];
        cards += QStringLiteral("<li><a href=\"/%1/p/m%2/\" data-testid=\"product-card-container\"><h2 "
                                "data-testid=\"product-title\">%3</h2><p data-testid=\"price-value\">%4</p>%5</a></li>\n")
                     .arg(slug(offer.title))
                     .arg(i + 1)
                     .arg(offer.title.toHtmlEscaped(), brazilianPrice(offer.price),
                          outOfStock(offer) ? QStringLiteral("<p>Indisponível</p>") : QString());
    }
    return QStringLiteral("<!DOCTYPE html><html><head><title>Magazine Luiza</title></head><body>"
                          "<ul data-testid=\"product-list\">\n") +
           cards + QStringLiteral("</ul></body></html>\n");
}

} // namespace

const QStringList &LoopbackStores::hosts() {
    static const QStringList names = {
        QStringLiteral("www.kabum.com.br"),        QStringLiteral("www.pichau.com.br"),
        QStringLiteral("www.terabyteshop.com.br"), QStringLiteral("lista.mercadolivre.com.br"),
        QStringLiteral("www.amazon.com.br"),       QStringLiteral("www.magazineluiza.com.br")};
    return names;
}

const TestCertificates &LoopbackStores::certificates() {
    static const TestCertificates made = generateTestCertificates(hosts());
    return made;
}

LoopbackStores::LoopbackStores()
    : server_(std::make_unique<LoopbackHttpServer>(certificates())) {
    port_ = server_->start();
    environment_.unset("VYN_CURL");
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        environment_.unset(proxy);
    routeElsewhere({});
}

LoopbackStores::~LoopbackStores() {
    server_.reset();
    QTest::qWait(300);
}

void LoopbackStores::routeElsewhere(const QList<QPair<QString, quint16>> &elsewhere) {
    QList<QPair<QString, QString>> addresses;
    for (const auto &[host, otherPort] : elsewhere)
        addresses.append({host, QStringLiteral("127.0.0.1:") + QString::number(otherPort)});
    routeToAddresses(addresses);
}

void LoopbackStores::routeToAddresses(const QList<QPair<QString, QString>> &addresses) {
    QFile rc(home_.filePath(QStringLiteral(".curlrc")));
    if (!rc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("the .curlrc of the loopback stores cannot be written");
    for (const auto &[host, address] : addresses)
        rc.write(QStringLiteral("connect-to = \"%1::%2\"\n").arg(host, address).toUtf8());
    rc.write(QStringLiteral("connect-to = \"::127.0.0.1:%1\"\n").arg(port_).toUtf8());
    rc.write(QStringLiteral("cacert = \"%1\"\n").arg(certificates().caCertificatePath).toUtf8());
    rc.write("noproxy = \"*\"\n");
    rc.close();
    environment_.set("CURL_HOME", home_.path().toUtf8());
}

QStringList LoopbackStores::targetsOf(const QByteArray &host) const {
    QStringList targets;
    for (const LoopbackRequest &request : server_->requests()) {
        if (request.headers.value("host") == host)
            targets.append(QString::fromUtf8(request.target));
    }
    return targets;
}

QString storeOfHost(const QByteArray &host) {
    static const QStringList stores = {QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                                       QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                                       QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};
    const qsizetype index = LoopbackStores::hosts().indexOf(QString::fromLatin1(host));
    return index < 0 ? QString() : stores[index];
}

QByteArray storeSearchPage(const QString &store, const QList<StorePageOffer> &offers) {
    QString page;
    if (store == QLatin1String("KaBuM"))
        page = kabumPage(offers);
    else if (store == QLatin1String("Pichau"))
        page = pichauPage(offers);
    else if (store == QLatin1String("Terabyte"))
        page = terabytePage(offers);
    else if (store == QLatin1String("Mercado Livre"))
        page = mercadoLivrePage(offers);
    else if (store == QLatin1String("Amazon Brasil"))
        page = amazonPage(offers);
    else if (store == QLatin1String("Magazine Luiza"))
        page = magaluPage(offers);
    return page.toUtf8();
}

QString targetWords(const QByteArray &target) {
    QByteArray plain = target;
    plain.replace('+', ' ');
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return QUrl::fromPercentEncoding(plain).toLower().replace(others, QStringLiteral(" ")).trimmed();
}

} // namespace vyn::test
