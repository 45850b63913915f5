#include "AppLogic/DockerSupport/DockerCLI.h"
#include "AppLogic/DockerSupport/DockerSupport.h"
#include "AppLogic/Tools/FakeProgram.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using orvek::testing::fakeProgram;
using orvek::testing::recordedCalls;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A stand-in `docker`: it records each call's arguments (one bracketed line each, calls separated by
// "--") and then runs the behaviour file of its first argument ("on-ps", "on-exec", "on-cp"), if any.
class ScriptedDocker {
public:
    ScriptedDocker() {
        path = fakeProgram(dir, u"docker"_s,
                           "here=$(dirname \"$0\")\n"
                           "echo -- >> \"$here/calls\"\n"
                           "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$here/calls\"; done\n"
                           "[ -f \"$here/on-$1\" ] && . \"$here/on-$1\"\n"
                           "exit 0\n");
    }
    void on(const QString& verb, const QByteArray& body) {
        QFile f(dir.path() + u"/on-"_s + verb);
        f.open(QIODevice::WriteOnly);
        f.write(body);
    }
    // Each call's arguments, in call order.
    std::vector<QStringList> calls() const { return recordedCalls(dir.path() + u"/calls"_s); }
    DockerCLI cli(DockerCLI::Timeouts timeouts = {}) const { return DockerCLI(path, timeouts); }

    QTemporaryDir dir;
    QString path;
};

QString errorOf(const DockerControlling::Result<QString>& r) {
    return r ? QString() : r.error().message;
}

} // namespace

TEST(DockerCLI, ListsContainersAndReportsFailuresInDockersWords) {
    struct Case {
        const char* name;
        QByteArray onPs;
        std::optional<QString> output;
        QString error;
        std::chrono::milliseconds timeout = 15s;
    };
    const Case cases[] = {
        {"listing",
         "printf 'sql1 0.0.0.0:14330->1433/tcp  \\n'; exit 0\n",
         u"sql1 0.0.0.0:14330->1433/tcp  \n"_s,
         {}},
        {"daemon down",
         "echo 'Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon "
         "running?' >&2;"
         " exit 1\n",
         std::nullopt,
         u"Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?"_s},
        {"silent failure", "exit 125\n", std::nullopt, u"docker ps failed (exit 125)."_s},
        // Long enough for a loaded machine to start the stand-in and record the call before it hangs.
        {"hang", "exec sleep 30\n", std::nullopt, u"docker ps took too long and was stopped."_s, 1500ms},
    };
    for (const Case& c : cases) {
        ScriptedDocker docker;
        docker.on(u"ps"_s, c.onPs);
        DockerCLI cli = docker.cli({c.timeout, c.timeout});
        const auto listing = QCoro::waitFor(cli.ps());
        EXPECT_EQ(listing ? std::optional<QString>(*listing) : std::nullopt, c.output) << c.name;
        EXPECT_EQ(errorOf(listing), c.error) << c.name;
        ASSERT_EQ(docker.calls().size(), 1u) << c.name;
        EXPECT_EQ(docker.calls()[0], (QStringList{u"ps"_s, u"--format"_s, u"{{.Names}} {{.Ports}}"_s}))
            << c.name;
    }

    // The sheets' road: the listing chooses the container that publishes the server's port.
    ScriptedDocker docker;
    docker.on(u"ps"_s,
              "printf 'web 0.0.0.0:8080->80/tcp\\nsql1 0.0.0.0:14330->1433/tcp, :::14330->1433/tcp\\n'\n");
    auto found = QCoro::waitFor(
        DockerSupport::localContainer(u"localhost"_s, 14330, std::make_shared<DockerCLI>(docker.cli())));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, u"sql1"_s);
    docker.on(u"ps"_s, "exit 1\n");
    found = QCoro::waitFor(
        DockerSupport::localContainer(u"127.0.0.1"_s, 14330, std::make_shared<DockerCLI>(docker.cli())));
    EXPECT_FALSE(found) << "a failed listing is no container";
}

TEST(DockerCLI, CopiesInAndOutWithExactArgumentsAndNoShell) {
    struct Case {
        const char* name;
        QByteArray onExec;
        QByteArray onCp;
        QString result; // the path in the container, or the error
        std::size_t calls;
    };
    const Case cases[] = {
        {"all three steps", "exit 0\n", "exit 0\n", u"/var/opt/mssql/backup/Sales $(touch x) 'v2'.bak"_s, 3},
        {"a failed permission step is ignored",
         "[ \"$2\" = -u ] && { echo 'chmod: denied' >&2; exit 1; }; exit 0\n", "exit 0\n",
         u"/var/opt/mssql/backup/Sales $(touch x) 'v2'.bak"_s, 3},
        {"mkdir fails silently: nothing is copied", "exit 1\n", "exit 0\n", u"docker exec failed (exit 1)."_s,
         1},
        {"the copy fails", "exit 0\n",
         "echo 'Error response from daemon: No such container: sql1' >&2; echo >&2; exit 1\n",
         u"Error response from daemon: No such container: sql1"_s, 2},
    };
    for (const Case& c : cases) {
        ScriptedDocker docker;
        docker.on(u"exec"_s, c.onExec);
        docker.on(u"cp"_s, c.onCp);
        const QString local = docker.dir.path() + u"/Sales $(touch x) 'v2'.bak"_s;
        DockerCLI cli = docker.cli();
        const auto copied = QCoro::waitFor(cli.copyIn(local, u"sql1"_s, u"/var/opt/mssql/backup"_s));
        EXPECT_EQ(copied ? *copied : copied.error().message, c.result) << c.name;
        const auto calls = docker.calls();
        ASSERT_EQ(calls.size(), c.calls) << c.name;
        EXPECT_EQ(calls[0],
                  (QStringList{u"exec"_s, u"sql1"_s, u"mkdir"_s, u"-p"_s, u"/var/opt/mssql/backup"_s}))
            << c.name;
        if (calls.size() > 1) {
            EXPECT_EQ(calls[1], (QStringList{u"cp"_s, local,
                                             u"sql1:/var/opt/mssql/backup/Sales $(touch x) 'v2'.bak"_s}))
                << c.name;
        }
        if (calls.size() > 2) {
            EXPECT_EQ(calls[2], (QStringList{u"exec"_s, u"-u"_s, u"0"_s, u"sql1"_s, u"chmod"_s, u"a+r"_s,
                                             u"/var/opt/mssql/backup/Sales $(touch x) 'v2'.bak"_s}))
                << c.name;
        }
        EXPECT_FALSE(QFile::exists(docker.dir.path() + u"/x"_s)) << c.name << ": no shell ran the name";
    }

    ScriptedDocker docker;
    DockerCLI cli = docker.cli();
    const QString local = docker.dir.path() + u"/out/Sales.bak"_s;
    const auto out = QCoro::waitFor(cli.copyOut(u"/var/opt/mssql/backup/Sales.bak"_s, u"sql1"_s, local));
    EXPECT_TRUE(out);
    ASSERT_EQ(docker.calls().size(), 1u);
    EXPECT_EQ(docker.calls()[0], (QStringList{u"cp"_s, u"sql1:/var/opt/mssql/backup/Sales.bak"_s, local}));
    EXPECT_FALSE(QFileInfo::exists(docker.dir.path() + u"/out"_s)) << "no local folder is made";
    docker.on(u"cp"_s, "exit 2\n");
    const auto failed = QCoro::waitFor(cli.copyOut(u"/x.bak"_s, u"sql1"_s, local));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, u"docker cp failed (exit 2)."_s);
}

TEST(DockerCLI, WithoutAnExecutableEveryOperationSaysSo) {
    DockerCLI cli(std::nullopt);
    const QString missing = u"docker wasn't found in /usr/local/bin, /usr/bin or PATH."_s;
    EXPECT_EQ(errorOf(QCoro::waitFor(cli.ps())), missing);
    EXPECT_EQ(errorOf(QCoro::waitFor(cli.copyIn(u"/tmp/a.bak"_s, u"sql1"_s, u"/b"_s))), missing);
    const auto out = QCoro::waitFor(cli.copyOut(u"/b/a.bak"_s, u"sql1"_s, u"/tmp/a.bak"_s));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message, missing);
    auto program = DockerCLI::run(u"/nonexistent/docker"_s, {u"ps"_s}, 1s);
    const auto notStarted = QCoro::waitFor(std::move(program));
    ASSERT_FALSE(notStarted);
    EXPECT_TRUE(notStarted.error().message.startsWith(u"Couldn't run docker"_s))
        << notStarted.error().message.toStdString();
}
