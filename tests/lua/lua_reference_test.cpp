// The same scripts run through vyn-lua and Debian's lua5.4, as real processes, must print the same lines.
// The scripts stay inside the ground both languages share; vyn-lua adds the chunk's value ("nil") last.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Runs the program with the script as its only argument and waits up to 30 seconds. On a timeout
// it kills the process, records a failure and returns empty output. Otherwise it checks for a
// normal exit with code 0, showing stderr on failure, and still returns stdout, so the output
// comparison also runs.
QByteArray runTool(const QString &program, const QString &script) {
    QProcess p;
    p.start(program, {script});
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waiting again after kill lets the process end before p goes out of scope.
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish on " << script.toStdString();
        return {};
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << script.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class ReferenceLua : public ::testing::TestWithParam<const char *> {};

TEST_P(ReferenceLua, PrintsTheSameAsLua54) {
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    ASSERT_FALSE(lua.isEmpty()) << "lua5.4 is not installed (scripts/deps.sh installs it)";
    const QString vyn = QStringLiteral(VYN_TOOLS_DIR) + QStringLiteral("/vyn-lua");
    const QString script = QStringLiteral(VYN_TEST_FIXTURES) + QStringLiteral("/lua/") +
                           QString::fromLatin1(GetParam()) + QStringLiteral(".lua");
    ASSERT_TRUE(QFile::exists(script));
    // Both tools run the same script path, so a timeout in lua5.4 leaves only the appended line to
    // compare against.
    const QByteArray expected = runTool(lua, script) + "nil\n";
    const QByteArray actual = runTool(vyn, script);
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// Each name is both the test's name and the file stem of a script under the fixtures' lua
// directory.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceLua,
                         ::testing::Values("arithmetic", "closures", "recursion", "loops", "strings",
                                           "tables", "sieve", "sorting", "conditions", "format"),
    [](const auto &info) { return std::string(info.param); });

} // namespace
