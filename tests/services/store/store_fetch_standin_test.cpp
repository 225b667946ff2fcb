// Store page fetching against a recording stand-in for curl (the tool path is a seam: VYN_CURL).

#include "services/store/store_page_fetcher.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// Sets an environment variable for the lifetime of the object, then restores the old value. If the
// variable was unset before, it is unset again.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name)
        , old_(qgetenv(name))
        , had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is stored, so the name must outlive this object; string literals do.
    const char *name_;
    QByteArray old_;
    // Keeps "was unset" apart from "was set to empty", so the destructor restores the right state.
    bool had_;
};

// Writes a shell script named curl into a temporary directory. The script records each argument on
// its own line in args.txt beside itself and then acts according to VYN_TEST_CURL_MODE.
class StoreFetchStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        script = dir.filePath(QStringLiteral("curl"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Modes: hang sleeps past any limit; exit7 writes an error to stderr and exits 7; quiet9
        // exits 9 silently; empty exits 0 with no body; invalid prints bytes that are not valid
        // UTF-8. Any other mode prints a small page.
        file.write(R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$(dirname "$0")/args.txt"
case "$VYN_TEST_CURL_MODE" in
  hang) exec sleep 30 ;;
  exit7) echo "curl: (7) Failed to connect to www.kabum.com.br port 443" >&2; exit 7 ;;
  quiet9) exit 9 ;;
  empty) exit 0 ;;
  invalid) printf 'ok \377\376 end'; exit 0 ;;
  *) printf '<html>página</html>'; exit 0 ;;
esac
)");
        file.close();
        // Without the owner execute bit, the fetcher could not run the script.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // SkipEmptyParts drops the empty piece after the last newline. A missing args.txt gives an
    // empty list.
    QStringList recordedArguments() const {
        QFile file(dir.filePath(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Expects the fetch to throw StoreHttpError carrying the same URL and returns its message.
    // Otherwise it records a non-fatal failure and returns an empty string.
    QString fetchError(const StorePageFetcher &fetcher, const QString &url) {
        try {
            // The 20-second outer limit keeps a stuck fetch from hanging the test run.
            vyn::test::runTask(fetcher.get(url), 20s);
        } catch (const StoreHttpError &error) {
            EXPECT_EQ(error.url(), QUrl(url));
            return error.message();
        }
        ADD_FAILURE() << "the fetch did not fail";
        return {};
    }

    QTemporaryDir dir;
    QString script;
};

const QString pageUrl = QStringLiteral("https://www.kabum.com.br/busca/Processador-AMD-Ryzen-5-5600-desktop");

} // namespace

// Twelve arguments: the redirect, compression, connect and total time limits, user agent, language
// header, silent-but-show-errors flags and the URL last.
TEST_F(StoreFetchStandIn, PassesExactlyTheTwelveArgumentsAndReturnsTheBody) {
    ScopedEnv curl("VYN_CURL", script.toLocal8Bit());
    // "page" matches no named mode, so the script prints the default body.
    ScopedEnv mode("VYN_TEST_CURL_MODE", "page");
    EXPECT_EQ(vyn::test::runTask(StorePageFetcher().get(pageUrl), 20s),
              QStringLiteral("<html>página</html>"));
    EXPECT_EQ(
        recordedArguments(),
        (QStringList{"-L", "--compressed", "--connect-timeout", "5", "--max-time", "12", "-A",
                     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/131 Safari/537.36",
                     "-H", "Accept-Language: pt-BR,pt;q=0.9", "-sS", pageUrl}));
}

// Curl's stderr text becomes the message when there is any. A silent failure falls back to a text
// with the exit code, and exit 0 with no body also fails, with code 0.
TEST_F(StoreFetchStandIn, FailureTexts) {
    ScopedEnv curl("VYN_CURL", script.toLocal8Bit());
    {
        ScopedEnv mode("VYN_TEST_CURL_MODE", "exit7");
        EXPECT_EQ(fetchError(StorePageFetcher(), pageUrl),
                  QStringLiteral("curl: (7) Failed to connect to www.kabum.com.br port 443"));
    }
    {
        ScopedEnv mode("VYN_TEST_CURL_MODE", "quiet9");
        EXPECT_EQ(fetchError(StorePageFetcher(), pageUrl), QStringLiteral("curl finalizou com código 9"));
    }
    {
        ScopedEnv mode("VYN_TEST_CURL_MODE", "empty");
        EXPECT_EQ(fetchError(StorePageFetcher(), pageUrl), QStringLiteral("curl finalizou com código 0"));
    }
}

TEST_F(StoreFetchStandIn, AHangingProcessIsKilledAtTheLimit) {
    ScopedEnv curl("VYN_CURL", script.toLocal8Bit());
    ScopedEnv mode("VYN_TEST_CURL_MODE", "hang");
    // The 200 ms kill limit ends the 30-second sleep, and the killed process reports code -1.
    EXPECT_EQ(fetchError(StorePageFetcher(200ms), pageUrl), QStringLiteral("curl finalizou com código -1"));
}

TEST_F(StoreFetchStandIn, InvalidUtf8IsReplacedNotFailed) {
    ScopedEnv curl("VYN_CURL", script.toLocal8Bit());
    ScopedEnv mode("VYN_TEST_CURL_MODE", "invalid");
    const QString page = vyn::test::runTask(StorePageFetcher().get(pageUrl), 20s);
    EXPECT_TRUE(page.startsWith(QStringLiteral("ok ")));
    EXPECT_TRUE(page.endsWith(QStringLiteral(" end")));
    // Invalid bytes become U+FFFD while the text around them is kept.
    EXPECT_TRUE(page.contains(QChar(QChar::ReplacementCharacter)));
}

TEST_F(StoreFetchStandIn, AMissingProgramFailsToStart) {
    ScopedEnv curl("VYN_CURL", dir.filePath(QStringLiteral("no-such-curl")).toLocal8Bit());
    // A program that cannot start raises ProcessStartError, not StoreHttpError.
    EXPECT_THROW(vyn::test::runTask(StorePageFetcher().get(pageUrl), 20s), ProcessStartError);
}

// A failed connection is told apart from a page that came but could not be used: curl's exit code decides,
// and a process killed at the limit counts as a time-out.
TEST_F(StoreFetchStandIn, AFailureKnowsWhetherTheStoreWasReached) {
    ScopedEnv curl("VYN_CURL", script.toLocal8Bit());
    const struct {
        const char *mode;
        std::chrono::milliseconds killAfter;
        int exitCode;
        bool unreachable;
    } rows[] = {{"exit7", 14s, 7, true}, {"quiet9", 14s, 9, false}, {"empty", 14s, 0, false}, {"hang", 200ms, -1, true}};
    for (const auto &row : rows) {
        ScopedEnv mode("VYN_TEST_CURL_MODE", row.mode);
        try {
            vyn::test::runTask(StorePageFetcher(row.killAfter).get(pageUrl), 20s);
            // A non-fatal failure, so the remaining rows still run.
            ADD_FAILURE() << row.mode << ": the fetch did not fail";
        } catch (const StoreHttpError &error) {
            EXPECT_EQ(error.exitCode(), row.exitCode) << row.mode;
            EXPECT_EQ(error.unreachable(), row.unreachable) << row.mode;
        }
    }
}
