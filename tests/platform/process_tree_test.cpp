#include "platform/process_tree.h"

#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vyn::test::runTask;

namespace {

// taskkill.exe is reached through its stand-in variable; a shell script records what it was given.
class TaskkillTree : public testing::Test {
protected:
    void useTaskkill(const QByteArray &body) {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("taskkill.sh"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$@\" > '" + dir_.filePath(QStringLiteral("args")).toLocal8Bit() +
                   "'\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.set("VYN_TASKKILL", path.toLocal8Bit());
    }

    QByteArray recordedArguments() const {
        QFile file(dir_.filePath(QStringLiteral("args")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    QTemporaryDir dir_;
    vyn::test::ScopedEnvironment environment_;
};

} // namespace

TEST_F(TaskkillTree, SucceedsOnlyWhenTaskkillExitsWithZero) {
    useTaskkill("exit 0\n");
    EXPECT_TRUE(runTask(vyn::platform::killTreeWithTaskkill(4242, 4s)));
    EXPECT_EQ(recordedArguments(), QByteArray("/PID 4242 /T /F"));

    useTaskkill("exit 128\n");
    EXPECT_FALSE(runTask(vyn::platform::killTreeWithTaskkill(4242, 4s)));
}

TEST_F(TaskkillTree, GivesUpOnATaskkillThatHangsOrCannotStart) {
    useTaskkill("sleep 30\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(vyn::platform::killTreeWithTaskkill(4242, 300ms)));
    EXPECT_LT(clock.elapsed(), 3000);

    environment_.set("VYN_TASKKILL", dir_.filePath(QStringLiteral("missing")).toLocal8Bit());
    EXPECT_FALSE(runTask(vyn::platform::killTreeWithTaskkill(4242, 300ms)));
}
