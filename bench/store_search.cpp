// Wall time of one whole six-store search against loopback HTTPS stores that answer after different delays,
// with the real curl and its twelve arguments, compared with the largest and the summed delay: the stores run
// side by side, so a search should cost about its slowest store. Also the longest stall of the event loop
// (a 1 ms timer's drift) while the six stores' 2 MB pages are fetched, decoded and read, beside the stall of
// an idle loop on the same machine, with the loop thread's CPU time between two ticks and the part of it that
// went to handling events (the program's own work on the loop).
//
// curl is routed to the loopback server by a temporary CURL_HOME (.curlrc with connect-to and the CA made
// here with openssl for the six store hosts).
#include "platform/worker_threads.h"
#include "services/scripts/product_rule_script_service.h"
#include "services/store/store_price_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <utility>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

const QStringList hosts = {"www.kabum.com.br",          "www.pichau.com.br", "www.terabyteshop.com.br",
                           "lista.mercadolivre.com.br", "www.amazon.com.br", "www.magazineluiza.com.br"};
const char *const fixtures[] = {"kabum_search.html",       "pichau_search.html", "terabyte_search.html",
                                "mercadolivre_cards.html", "amazon_search.html", "magalu_search.html"};

bool run(const QString &program, const QStringList &arguments, const QString &folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// A CA and one certificate for the six store hosts.
struct Certificates {
    QTemporaryDir folder;
    QString caPath;
    QSslCertificate certificate;
    QSslKey key;

    Certificates() {
        const QString dir = folder.path();
        const QString openssl = QStringLiteral("openssl");
        QStringList names;
        for (const QString &host : hosts)
            names.append(QStringLiteral("DNS:") + host);
        QFile ext(dir + QStringLiteral("/ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write(("subjectAltName=" + names.join(u',') + "\n").toUtf8());
        ext.close();
        const bool made =
            run(openssl,
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=VYN bench CA"},
                dir) &&
            run(openssl,
                {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 "server.key", "-out", "server.csr", "-subj", "/CN=stores"},
                dir) &&
            run(openssl,
                {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"},
                dir);
        if (!made) {
            std::cerr << "openssl failed\n";
            std::exit(1);
        }
        caPath = dir + QStringLiteral("/ca.pem");
        QFile cert(dir + QStringLiteral("/server.pem"));
        cert.open(QIODevice::ReadOnly);
        certificate = QSslCertificate(cert.readAll());
        QFile keyFile(dir + QStringLiteral("/server.key"));
        keyFile.open(QIODevice::ReadOnly);
        key = QSslKey(keyFile.readAll(), QSsl::Ec);
    }
};

// One page per store host, each answered after its own delay.
class DelayedStores : public QTcpServer {
public:
    explicit DelayedStores(const Certificates &certificates)
        : certificates_(certificates) {}
    std::map<QByteArray, int> delays;
    std::map<QByteArray, QByteArray> pages;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificates_.certificate);
        socket->setPrivateKey(certificates_.key);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QIODevice::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0 || received->isEmpty())
                return;
            QByteArray host;
            for (const QByteArray &line : received->left(end).split('\n')) {
                if (line.toLower().startsWith("host:"))
                    host = line.mid(5).trimmed();
            }
            received->clear();
            const QByteArray body = pages[host];
            QTimer::singleShot(delays[host], socket, [socket, body] {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    const Certificates &certificates_;
};

// The stores run on a thread of their own, so their TLS work never counts as a stall of the program's loop.
// Real stores do that work on their own machines: the thread runs below normal priority so that it does not
// take the processor from the program's loop either.
struct Environment {
    Certificates certificates;
    QThread thread;
    DelayedStores stores{certificates};
    QTemporaryDir home;

    Environment() {
        thread.start();
        stores.moveToThread(&thread);
        onStoreThread([this] {
            platform::lowerCurrentThreadPriority();
            stores.listen(QHostAddress::LocalHost, 0);
        });
        QFile rc(home.filePath(QStringLiteral(".curlrc")));
        rc.open(QIODevice::WriteOnly);
        rc.write(QStringLiteral("connect-to = \"::127.0.0.1:%1\"\ncacert = \"%2\"\nnoproxy = \"*\"\n")
                     .arg(stores.serverPort())
                     .arg(certificates.caPath)
                     .toUtf8());
        rc.close();
        qputenv("CURL_HOME", home.path().toUtf8());
        qunsetenv("VYN_CURL");
        setPageSize(0);
    }

    ~Environment() {
        onStoreThread([this] {
            stores.close();
            qDeleteAll(stores.findChildren<QSslSocket *>());
        });
        thread.quit();
        thread.wait();
    }

    void onStoreThread(const std::function<void()> &work) {
        QMetaObject::invokeMethod(&stores, work, Qt::BlockingQueuedConnection);
    }

    void setDelays(const std::vector<int> &delays) {
        onStoreThread([this, delays] {
            for (int i = 0; i < 6; ++i)
                stores.delays[hosts[i].toUtf8()] = delays[i];
        });
    }

    // The fixture page of each store, padded with ordinary markup to `size` bytes.
    void setPageSize(qsizetype size) {
        static const QByteArray filler =
            "<div class=\"menu\"><a href=\"/c\" class=\"nav\">Hardware</a><span>novo</span>"
            "</div><script>dataLayer.push({\"event\":\"view\"});</script>\n";
        for (int i = 0; i < 6; ++i) {
            QFile file(QStringLiteral(VYN_SOURCE_DIR "/tests/fixtures/store/") + QLatin1String(fixtures[i]));
            file.open(QIODevice::ReadOnly);
            QByteArray page = file.readAll();
            QByteArray padding;
            while (page.size() + padding.size() < size)
                padding += filler;
            const QByteArray body = padding + page + padding;
            onStoreThread([this, i, body] { stores.pages[hosts[i].toUtf8()] = body; });
        }
    }
};

Environment &environment() {
    static Environment instance;
    return instance;
}

store::TitleJudge judge() {
    QFile script(QStringLiteral(VYN_SOURCE_DIR "/assets/lua/product_rules.lua"));
    if (script.open(QIODevice::ReadOnly)) {
        try {
            auto rules = LuaProductRuleService::fromSource(QString::fromUtf8(script.readAll()));
            rules->evaluate(QStringLiteral("Ryzen 5 5600"), QStringLiteral("Processador AMD Ryzen 5 5600"));
            return [rules](const QString &q, const QString &t) {
                return rules->evaluate(q, t);
            };
        } catch (const std::exception &) {
        }
    }
    return [](const QString &, const QString &) {
        return ProductRuleResult{true, false, QStringLiteral("cpu")};
    };
}

QCoro::Task<void> searchInto(StorePriceService service, bool *done, int *withOffers) {
    const QString query = QStringLiteral("Ryzen 5 5600");
    const auto results = co_await service.search(query);
    *withOffers = static_cast<int>(std::count_if(
        results.begin(), results.end(), [](const StoreSearchResult &r) { return !r.offers.isEmpty(); }));
    *done = true;
}

// CPU time of the calling thread. Between two ticks of the loop it is the work the loop itself did, apart from
// the time the thread waited for a processor that other programs held.
qint64 threadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Stalls {
    qint64 longestMs = 0;        // longest gap between 1 ms ticks
    qint64 longestBusyUs = 0;    // most CPU the loop's thread spent between two ticks
    qint64 longestWorkUs = 0;    // most CPU the loop's thread spent handling events between two ticks
};

// The application, counting the CPU time its thread spends delivering events (the outermost delivery only): the
// loop's own work, without the time inside its wait for events, where a machine short of processors also
// charges its delays to the waiting thread.
class ProbedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override {
        if (delivering_ || QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        delivering_ = true;
        const qint64 start = threadCpuMicroseconds();
        const bool handled = QCoreApplication::notify(receiver, event);
        handlingUs_ += threadCpuMicroseconds() - start;
        delivering_ = false;
        return handled;
    }

    // The handling time since the last call.
    static qint64 takeHandlingMicroseconds() {
        auto *app = static_cast<ProbedApplication *>(instance());
        return std::exchange(app->handlingUs_, 0);
    }

private:
    bool delivering_ = false;
    qint64 handlingUs_ = 0;
};

// The probe on the running loop: a 1 ms timer whose drift is the stall, the loop thread's CPU time between two
// ticks, and the part of it spent handling events.
class LoopProbe {
public:
    explicit LoopProbe(std::function<void()> onTick = {})
        : onTick_(std::move(onTick)) {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            stalls.longestMs = std::max(stalls.longestMs, sinceTick_.restart());
            const qint64 cpu = threadCpuMicroseconds();
            stalls.longestBusyUs = std::max(stalls.longestBusyUs, cpu - cpuAtTick_);
            cpuAtTick_ = cpu;
            stalls.longestWorkUs =
                std::max(stalls.longestWorkUs, ProbedApplication::takeHandlingMicroseconds());
            if (onTick_)
                onTick_();
        });
        cpuAtTick_ = threadCpuMicroseconds();
        ProbedApplication::takeHandlingMicroseconds();
        sinceTick_.start();
        tick_.start();
    }

    Stalls stalls;

private:
    std::function<void()> onTick_;
    QTimer tick_;
    QElapsedTimer sinceTick_;
    qint64 cpuAtTick_ = 0;
};

void keepLongest(Stalls &into, const Stalls &run) {
    into.longestMs = std::max(into.longestMs, run.longestMs);
    into.longestBusyUs = std::max(into.longestBusyUs, run.longestBusyUs);
    into.longestWorkUs = std::max(into.longestWorkUs, run.longestWorkUs);
}

void reportStalls(benchmark::State &state, const Stalls &stalls) {
    state.counters["longest_event_loop_stall_ms"] = static_cast<double>(stalls.longestMs);
    state.counters["longest_event_loop_busy_ms"] = stalls.longestBusyUs / 1000.0;
    state.counters["longest_event_loop_handling_ms"] = stalls.longestWorkUs / 1000.0;
}

// One search, driven by an event loop of its own.
Stalls searchOnce(int *withOffers) {
    static const store::TitleJudge rules = judge();
    const StorePriceService service(15s, 14s, []() -> QCoro::Task<store::TitleJudge> { co_return rules; });
    bool done = false;
    QEventLoop loop;
    const LoopProbe probe([&] {
        if (done)
            loop.quit();
    });
    auto task = searchInto(service, &done, withOffers);
    loop.exec();
    return probe.stalls;
}

void searchWithDelays(benchmark::State &state, std::vector<int> delays, qsizetype pageSize) {
    Environment &env = environment();
    env.setPageSize(pageSize);
    env.setDelays(delays);
    int withOffers = 0;
    Stalls stalls;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        keepLongest(stalls, searchOnce(&withOffers));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["largest_delay_ms"] = *std::max_element(delays.begin(), delays.end());
    state.counters["summed_delay_ms"] = std::accumulate(delays.begin(), delays.end(), 0);
    state.counters["stores_with_offers"] = withOffers;
    reportStalls(state, stalls);
}

void BM_SearchNoDelay(benchmark::State &state) {
    searchWithDelays(state, {0, 0, 0, 0, 0, 0}, 0);
}
void BM_SearchMixedDelays(benchmark::State &state) {
    searchWithDelays(state, {100, 250, 400, 550, 700, 1000}, 0);
}
void BM_SearchEqualDelays(benchmark::State &state) {
    searchWithDelays(state, {600, 600, 600, 600, 600, 600}, 0);
}
void BM_SearchMixedDelays2MBPages(benchmark::State &state) {
    searchWithDelays(state, {100, 250, 400, 550, 700, 1000}, 2 * 1024 * 1024);
}
// The event loop's longest stall (the drift of a 1 ms timer) while all six stores answer 2 MB pages at once,
// every page fetched, decoded and read during one search. Goal: under 16 ms, one frame at 60 Hz.
void BM_SearchEventLoopStall2MBPagesAtOnce(benchmark::State &state) {
    searchWithDelays(state, {0, 0, 0, 0, 0, 0}, 2 * 1024 * 1024);
    state.counters["goal_ms"] = 16;
}
// The same 1 ms ticks with no search at all: the stalls the machine itself causes (other processes' load).
// A virtual machine short of processors also charges the time it holds the thread back to the thread's CPU
// time, mostly inside the loop's wait: the busy figure shows it here too, the handling figure leaves it out.
void BM_IdleLoopBaseline(benchmark::State &state) {
    Stalls stalls;
    for (auto _ : state) {
        QEventLoop loop;
        const LoopProbe probe;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        keepLongest(stalls, probe.stalls);
    }
    reportStalls(state, stalls);
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchNoDelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchMixedDelays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchEqualDelays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchMixedDelays2MBPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchEventLoopStall2MBPagesAtOnce)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    ProbedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
