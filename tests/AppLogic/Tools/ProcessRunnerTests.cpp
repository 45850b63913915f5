#include "AppLogic/Tools/ExecutableLocator.h"
#include "AppLogic/Tools/FakeProgram.h"
#include "AppLogic/Tools/ProcessRunner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <thread>

using namespace orvek;
using orvek::testing::fakeProgram;
using namespace Qt::Literals::StringLiterals;

namespace {

ProcessRunner::Options quick(int timeoutMs = 10000) {
    ProcessRunner::Options options;
    options.timeout = std::chrono::milliseconds(timeoutMs);
    return options;
}

} // namespace

TEST(ExecutableLocator, SearchesFixedFoldersThenThePath) {
    QStringList tried;
    const auto none = ExecutableLocator::find(u"tool"_s, u"a::b:"_s, [&](const QString& p) {
        tried << p;
        return false;
    });
    EXPECT_FALSE(none);
    EXPECT_EQ(tried,
              (QStringList{u"/usr/local/bin/tool"_s, u"/opt/homebrew/bin/tool"_s, u"a/tool"_s, u"b/tool"_s}));
    tried.clear();
    const auto found = ExecutableLocator::find(u"tool"_s, u""_s, [&](const QString& p) {
        tried << p;
        return p.startsWith(u"/opt"_s) || p.startsWith(u"/usr/local"_s);
    });
    EXPECT_EQ(found, u"/usr/local/bin/tool"_s);
    EXPECT_EQ(ExecutableLocator::find(u"sh"_s, u"/bin"_s).value_or(QString()).endsWith(u"/sh"_s), true);
}

TEST(ProcessRunner, CollectsOutputStatusAndRepairsUtf8) {
    QTemporaryDir dir;
    const QString silent = fakeProgram(dir, u"silent"_s, "exit 0\n");
    auto r = ProcessRunner::runBlocking(silent, {}, quick());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (ProcessResult{0, {}, {}, false}));

    const QString noisy =
        fakeProgram(dir, u"noisy"_s, "printf 'out %s\\n' \"$1\"; printf 'bad \\377 byte' >&2; cat; exit 3\n");
    r = ProcessRunner::runBlocking(noisy, {u"two words; rm -rf x"_s}, quick());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 3);
    EXPECT_EQ(r->stdout_, u"out two words; rm -rf x\n"_s); // one argument, no shell; stdin at end at once
    EXPECT_EQ(r->stderr_, u"bad \uFFFD byte"_s);

    // Much output on both streams never blocks the child.
    const QString flood =
        fakeProgram(dir, u"flood"_s,
                    "i=0; while [ $i -lt 3000 ]; do echo "
                    "0123456789012345678901234567890123456789; echo e >&2; i=$((i+1)); done\n");
    r = ProcessRunner::runBlocking(flood, {}, quick());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stdout_.size(), 3000 * 41);
}

TEST(ProcessRunner, TimeOutTerminatesThenKills) {
    QTemporaryDir dir;
    const QString sleeper = fakeProgram(dir, u"sleeper"_s, "exec sleep 30\n");
    auto options = quick(200);
    auto r = ProcessRunner::runBlocking(sleeper, {}, options);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->status, SIGTERM);
    const QString stubborn = fakeProgram(dir, u"stubborn"_s, "trap '' TERM; while :; do sleep 0.05; done\n");
    options.killAfter = std::chrono::milliseconds(100);
    r = ProcessRunner::runBlocking(stubborn, {}, options);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->status, SIGKILL);
}

TEST(ProcessRunner, CancelStopsTheRunWhichReturnsNormally) {
    QTemporaryDir dir;
    const QString sleeper = fakeProgram(dir, u"sleeper"_s, "exec sleep 30\n");
    auto options = quick();
    options.cancel = std::make_shared<ProcessCancel>();
    options.cancel->cancel(); // cancelled before the call: started, then stopped at once
    auto r = QCoro::waitFor(ProcessRunner::run(sleeper, {}, options));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->timedOut);
    EXPECT_EQ(r->status, SIGTERM);
}

TEST(ProcessRunner, MissingProgramAndReplacedEnvironment) {
    const auto r = ProcessRunner::runBlocking(u"/nonexistent/tsqllint"_s, {}, quick());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.startsWith(u"Couldn't run tsqllint: "_s))
        << r.error().message.toStdString();
    auto options = quick();
    options.environment = QHash<QString, QString>{{u"ONLY"_s, u"this"_s}};
    QTemporaryDir dir;
    options.currentDirectory = dir.path();
    const auto env = ProcessRunner::runBlocking(u"/usr/bin/env"_s, {}, options);
    ASSERT_TRUE(env);
    EXPECT_EQ(env->stdout_, u"ONLY=this\n"_s);
    const auto pwd = ProcessRunner::runBlocking(u"/bin/pwd"_s, {}, options);
    EXPECT_EQ(pwd->stdout_.trimmed(), dir.path());
}
