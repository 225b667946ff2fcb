#include "platform/process_tree.h"

#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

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

namespace {

using vyn::platform::ProcessTree;

// A shell child that runs `script`; the tree is started at once.
std::unique_ptr<ProcessTree> shellTree(const QString &script) {
    auto tree = std::make_unique<ProcessTree>();
    tree->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    return tree;
}

} // namespace

TEST(ProcessTreeEnd, AChildThatEndsWithItsStreamsEndsWithinTheDeadline) {
    const auto tree = shellTree(QStringLiteral("echo done; exit 3"));
    EXPECT_TRUE(runTask(tree->waitForEnd(QDeadlineTimer(10s))));
    EXPECT_EQ(tree->exitCode(), 3);
    EXPECT_TRUE(tree->streamEnded(ProcessTree::Stream::output));
    EXPECT_TRUE(tree->streamEnded(ProcessTree::Stream::error));
}

// The shell exits at once, but what it left running holds standard output open: the tree has not ended by the
// deadline, and abandoning it ends what is left, so that its streams end too.
TEST(ProcessTreeEnd, WhatTheChildLeftRunningIsWaitedForUpToTheDeadlineAndEndedByAbandon) {
    const auto tree = shellTree(QStringLiteral("sleep 30 & echo started"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(tree->waitForEnd(QDeadlineTimer(400ms))));
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_TRUE(tree->hasExited());
    EXPECT_FALSE(tree->streamEnded(ProcessTree::Stream::output));

    runTask(tree->abandon(10s));
    EXPECT_TRUE(tree->streamEnded(ProcessTree::Stream::output));
    EXPECT_TRUE(tree->streamEnded(ProcessTree::Stream::error));
    EXPECT_LT(clock.elapsed(), 9000);
}

TEST(ProcessTreeEnd, AbandonEndsAChildThatIsStillRunning) {
    const auto tree = shellTree(QStringLiteral("sleep 30"));
    EXPECT_FALSE(runTask(tree->waitForEnd(QDeadlineTimer(100ms))));
    runTask(tree->abandon(10s));
    EXPECT_TRUE(tree->hasExited());
    EXPECT_NE(tree->exitCode(), 0);
}
