// Threads that end, and the pictures the program decodes, as Windows runs them.
//
// A worker thread's thread_local objects are destroyed when it ends: the script engine's registries, queues,
// scope pools and name tables, the store readers' compiled patterns and Qt's own matching stack among them.
// Each thread here holds two canaries of its own, one made before everything else of the thread (destroyed
// last) and one after (destroyed first); each canary's destructor checks that its storage still holds what it
// wrote. Storage freed or reused before the destructors ran shows as a broken canary, or as a crash.

#include "domain/product_rule_result.h"
#include "lua/lua_engine.h"
#include "services/store/store_readers.h"
#include "widgets/network_picture_cache.h"
#include "windows/game_header_fixture.h"
#include "windows/windows_checks.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace vyn;
using namespace vyn::windows_checks;

std::atomic<int> intactCanaries{0};
std::atomic<int> brokenCanaries{0};

// A pattern of its own in every byte, made from the thread's number and the canary's place.
class Canary {
public:
    void arm(std::uint32_t seed) {
        seed_ = seed;
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = static_cast<std::uint8_t>((seed * 31u + i * 7u) & 0xFFu);
        armed_ = kArmed;
    }

    ~Canary() {
        if (armed_ != kArmed) {
            // Never armed (or armed storage that was overwritten): both mean the thread's storage changed.
            brokenCanaries.fetch_add(1);
            return;
        }
        bool intact = true;
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            intact = intact && bytes_[i] == static_cast<std::uint8_t>((seed_ * 31u + i * 7u) & 0xFFu);
        (intact ? intactCanaries : brokenCanaries).fetch_add(1);
        armed_ = 0;
    }

private:
    static constexpr std::uint64_t kArmed = 0x5652594E43414E41ull;
    std::uint64_t armed_ = 0;
    std::uint32_t seed_ = 0;
    std::array<std::uint8_t, 256> bytes_{};
};

thread_local Canary firstCanary;
thread_local Canary lastCanary;

// The store pages the readers read, from the folder VYN_STORE_PAGES names.
struct StorePages {
    QString kabum, terabyte, mercadoLivre, amazon;
    QStringList pichau, magalu;
};

QString readPage(const QString &folder, const char *name) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

store::TitleJudge acceptingJudge() {
    return [](const QString &, const QString &) { return ProductRuleResult{true, false, QStringLiteral("cpu")}; };
}

// What one thread does before it ends; counts its own faults.
struct ThreadWork {
    const lua::Block *script;
    const StorePages *pages;
    std::atomic<int> *wrongResults;
};

// Names what went wrong on a thread, once for the whole run.
void reportWrong(std::uint32_t number, const char *what, const QString &detail = {}) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        std::printf("  thread %u: %s %s\n", number, what, detail.toUtf8().constData());
        std::fflush(stdout);
    }
}

void runThread(std::uint32_t number, ThreadWork work) {
    firstCanary.arm(number * 2u);
    bool right = true;
    try {
        // The script engine, in place on this thread: tables, strings, numbers and a closure.
        lua::LuaEnv env = lua::LuaEnv::withStdlib({{QStringLiteral("seed"), lua::Value(int(number))}});
        const lua::Value result = lua::evaluate(*work.script, env);
        const QString text = lua::scriptText(result);
        if (text != QStringLiteral("%1:ok").arg(number * 10 + 45)) {
            reportWrong(number, "the script returned", text);
            right = false;
        }
    } catch (const std::exception &failure) {
        reportWrong(number, "the script failed:", QString::fromUtf8(failure.what()));
        right = false;
    }
    // The six stores' readers with their compiled patterns.
    const QString query = QStringLiteral("Ryzen 5 5600");
    const store::TitleJudge judge = acceptingJudge();
    const qsizetype kabumOffers = store::readKabumPage(work.pages->kabum, query, judge).size();
    if (kabumOffers != 5) {
        reportWrong(number, "KaBuM's reader found offers:", QString::number(kabumOffers));
        right = false;
    }
    store::readPichauPages(work.pages->pichau, query, judge);
    store::readTerabytePage(work.pages->terabyte, query, judge);
    store::readMercadoLivrePage(work.pages->mercadoLivre, query, judge);
    store::readAmazonPage(work.pages->amazon, query, judge);
    store::readMagaluPages(work.pages->magalu, query, judge);
    // A match deep enough for Qt's matcher to give this thread a stack of its own (beyond the 32 KiB it starts
    // with, within the 512 KiB it may grow to).
    static const QRegularExpression deep(QStringLiteral("^(?:a|b)*c$"));
    if (!deep.match(QString(5000, QLatin1Char('a')) + QLatin1Char('c')).hasMatch()) {
        reportWrong(number, "the deep match failed");
        right = false;
    }
    lastCanary.arm(number * 2u + 1u);
    if (!right)
        work.wrongResults->fetch_add(1);
}

void threadsEndWithTheirStorageIntact() {
    const QString folder = qEnvironmentVariable("VYN_STORE_PAGES");
    StorePages pages;
    pages.kabum = readPage(folder, "kabum_search.html");
    pages.pichau = {readPage(folder, "pichau_search.html")};
    pages.terabyte = readPage(folder, "terabyte_search.html");
    pages.mercadoLivre = readPage(folder, "mercadolivre_cards.html");
    pages.amazon = readPage(folder, "amazon_search.html");
    pages.magalu = {readPage(folder, "magalu_search.html")};
    CHECK(!pages.kabum.isEmpty() && !pages.amazon.isEmpty());

    const lua::Block script = lua::parse(QStringLiteral(R"(
        local text = ""
        for i = 1, 50 do text = text .. string.format("%d,", i) end
        local function add(a, b) return a + b end
        local total = add(seed * 10, tonumber("45"))
        local names = {alpha = 1, beta = #text, gamma = string.upper("vyn")}
        local verdict = "wrong"
        if names.alpha == 1 and names.beta > 100 and names.gamma == "VYN" then verdict = "ok" end
        return tostring(total) .. ":" .. verdict
    )"));

    constexpr int kThreads = 100;
    std::atomic<int> wrongResults{0};
    for (int number = 0; number < kThreads; ++number) {
        std::thread thread(runThread, std::uint32_t(number), ThreadWork{&script, &pages, &wrongResults});
        thread.join();
    }
    CHECK(wrongResults.load() == 0);
    CHECK(brokenCanaries.load() == 0);
    CHECK(intactCanaries.load() == 2 * kThreads);
    std::printf("  %d threads ended: %d canaries intact, %d broken, %d threads with a wrong result\n", kThreads,
                intactCanaries.load(), brokenCanaries.load(), wrongResults.load());
    std::fflush(stdout);
}

QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pictures as the program reads them: a game's header picture (JPEG) from the bytes an answer brought, the
// program's own PNG and the SVG it draws its identity from.
void picturesDecodeAsTheProgramReadsThem() {
    const QByteArray jpeg = gameHeaderFixture();
    CHECK(jpeg.startsWith("\xFF\xD8\xFF"));
    const QImage header = decodeNetworkPicture(jpeg, 64);
    CHECK(isGameHeaderFixture(header));
    // A JPEG cut short is read as far as it goes, without a fault; bytes that are no picture give none.
    decodeNetworkPicture(jpeg.left(jpeg.size() / 3), 64);
    CHECK(decodeNetworkPicture(QByteArray("<html>no picture</html>"), 64).isNull());

    const QImage png = decodeNetworkPicture(readBytes(QStringLiteral(":/assets/identity/vyn_core.png")), 64);
    CHECK(!png.isNull() && png.width() > 0);

    QSvgRenderer svg(QStringLiteral(":/assets/identity/vyn_core.svg"));
    CHECK(svg.isValid());
    QImage drawn(128, 128, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    int opaque = 0;
    for (int y = 0; y < drawn.height(); y += 4)
        for (int x = 0; x < drawn.width(); x += 4)
            opaque += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
    CHECK(opaque > 64);
    std::printf("  JPEG %dx%d, PNG %dx%d, SVG drawn with %d of 1024 sampled points painted\n", header.width(),
                header.height(), png.width(), png.height(), opaque);
    std::fflush(stdout);
}

} // namespace

VYN_WINDOWS_CHECK_GROUP(threadsEndWithTheirStorageIntact);
VYN_WINDOWS_CHECK_GROUP(picturesDecodeAsTheProgramReadsThem);
