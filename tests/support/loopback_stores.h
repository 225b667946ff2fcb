#pragma once

// The six stores on one loopback HTTPS server, reached by the real curl.
//
// curl is routed with a temporary CURL_HOME whose .curlrc connects every store host to the loopback server
// and trusts a test CA made (once for the process) for the six store hosts; proxies are switched off and
// VYN_CURL is unset, so the search runs the curl the program runs. The server answers each request with the
// handler given; the page makers below write search pages in each store's own markup from a list of offers,
// so a test can serve the offers it needs through the real store readers.
//
//     vyn::test::LoopbackStores stores;
//     stores.server().setHandler([](const vyn::test::LoopbackRequest &request) { ... });
//     StorePriceService().search("Ryzen 5 5600");   // fetched from 127.0.0.1

#include "support/scoped_environment.h"
#include "support/test_tls.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vyn::test {

class LoopbackStores {
public:
    // www.kabum.com.br, www.pichau.com.br, www.terabyteshop.com.br, lista.mercadolivre.com.br,
    // www.amazon.com.br, www.magazineluiza.com.br.
    static const QStringList &hosts();
    // The CA and the server certificate for the six hosts.
    static const TestCertificates &certificates();

    LoopbackStores();
    // Closes the server, which ends any stalled transfer, and gives curl a moment to end.
    ~LoopbackStores();
    LoopbackStores(const LoopbackStores &) = delete;
    LoopbackStores &operator=(const LoopbackStores &) = delete;

    LoopbackHttpServer &server() { return *server_; }
    const LoopbackHttpServer &server() const { return *server_; }
    quint16 port() const { return port_; }

    // Writes the .curlrc again: the given hosts go to other ports first, every other host to the server.
    void routeElsewhere(const QList<QPair<QString, quint16>> &elsewhere);
    // The same with any address ("host:port") for each host, a name that does not resolve included.
    void routeToAddresses(const QList<QPair<QString, QString>> &addresses);

    // The request targets the server read for one Host header, in order of arrival.
    QStringList targetsOf(const QByteArray &host) const;

private:
    std::unique_ptr<LoopbackHttpServer> server_;
    quint16 port_ = 0;
    QTemporaryDir home_;
    ScopedEnvironment environment_;
};

// One offer as a store's search page lists it.
struct StorePageOffer {
    enum class Stock { inStock, outOfStock };

    QString title;
    double price = 0;
    Stock stock = Stock::inStock;
};

// The store whose host a request names, as its result names it ("KaBuM", "Pichau", ...); empty for another
// host.
QString storeOfHost(const QByteArray &host);

// A search page of the named store listing the offers, in the markup its reader reads; an empty list gives a
// page without offers.
QByteArray storeSearchPage(const QString &store, const QList<StorePageOffer> &offers);

// The words of a request target, lower-cased, with the percent-encoding undone and every run of characters
// other than letters and digits made one blank: "/busca/Mem%C3%B3ria-RAM-DDR4" gives "busca memória ram ddr4".
QString targetWords(const QByteArray &target);

} // namespace vyn::test
