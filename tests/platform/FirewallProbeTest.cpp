// The firewall probe: its exact readings, the tools it runs (scripts standing in for
// firewall-cmd and systemctl), a tool that hangs or is missing, and one probe however many ask.
#include "platform/FirewallProbe.h"

#include "platform/ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

TEST(FirewallReadings, OnlyTheExactWordsCount) {
    struct Case {
        QByteArray output;
        bool running; // as firewall-cmd --state
        bool active;  // as systemctl is-active
    };
    const Case cases[] = {
        {"running\n", true, false},
        {"running", true, false},
        {"not running\n", false, false},
        {"Running\n", false, false},
        {" running\n", false, false},
        {"running\nrunning\n", false, false},
        {"", false, false},
        {"active\n", false, true},
        {"inactive\n", false, false},
        {"activating\n", false, false},
        {"active\n\n", false, false},
        {"FirewallD is not running\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(FirewallProbe::firewalldRunning(c.output), c.running);
        EXPECT_EQ(FirewallProbe::ufwActive(c.output), c.active);
    }

    const std::pair<QByteArray, bool> confs[] = {
        {"# /etc/ufw/ufw.conf\nENABLED=yes\nLOGLEVEL=low\n", true},
        {"ENABLED=yes", true},
        {"ENABLED=no\n", false},
        {"#ENABLED=yes\n", false},
        {"ENABLED=yes # on\n", false},
        {"IPV6_ENABLED=yes\n", false},
        {"", false},
    };
    for (const auto& [conf, enabled] : confs)
        EXPECT_EQ(FirewallProbe::ufwEnabled(conf), enabled) << conf.toStdString();
}

// Scripts in a private folder that play the tools.
class Probe : public ::testing::Test {
protected:
    QString tool(const QString& name, const QByteArray& body) {
        const QString path = dir.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString conf(const QByteArray& text) {
        const QString path = dir.path() + u"/ufw.conf"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    FirewallProbe::Setup setup() {
        FirewallProbe::Setup s;
        s.firewallCmd = dir.path() + u"/missing-firewall-cmd"_s;
        s.systemctl = dir.path() + u"/missing-systemctl"_s;
        s.ufwConf = dir.path() + u"/missing-ufw.conf"_s;
        s.firewalldOnBus = [](std::chrono::milliseconds) { return false; };
        s.limit = 2s;
        s.killGrace = 200ms;
        return s;
    }
    bool probe(const FirewallProbe::Setup& s) {
        ProcessToolRunner runner(s.killGrace);
        return FirewallProbe::probe(s, runner);
    }

    QTemporaryDir dir;
};

TEST_F(Probe, FirewalldOrAnEnabledAndActiveUfwCountAsOn) {
    struct Case {
        const char* name;
        QByteArray firewallCmd; // empty: missing
        bool onBus;
        QByteArray conf;      // empty: missing
        QByteArray systemctl; // empty: missing
        bool on;
    };
    const Case cases[] = {
        {"nothing installed", "", false, "", "", false},
        {"firewalld running", "echo running", false, "", "", true},
        {"firewalld stopped", "echo 'not running'; exit 252", false, "", "", false},
        {"firewalld's name owned", "", true, "", "", true},
        {"ufw enabled and active", "", false, "ENABLED=yes\n", "echo active", true},
        {"ufw enabled, not active", "", false, "ENABLED=yes\n", "echo inactive; exit 3", false},
        {"ufw enabled, no systemctl", "", false, "ENABLED=yes\n", "", false},
        {"ufw disabled, unit active", "", false, "ENABLED=no\n", "echo active", false},
        {"firewall-cmd fails, ufw on", "exit 1", false, "ENABLED=yes\n", "echo active", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirewallProbe::Setup s = setup();
        if (!c.firewallCmd.isEmpty())
            s.firewallCmd = tool(u"firewall-cmd"_s, c.firewallCmd + "\n");
        s.firewalldOnBus = [on = c.onBus](std::chrono::milliseconds) { return on; };
        if (!c.conf.isEmpty())
            s.ufwConf = conf(c.conf);
        if (!c.systemctl.isEmpty())
            s.systemctl =
                tool(u"systemctl"_s, "[ \"$1 $2\" = 'is-active ufw' ] || exit 9\n" + c.systemctl + "\n");
        EXPECT_EQ(probe(s), c.on);
        QFile::remove(dir.path() + u"/firewall-cmd"_s);
        QFile::remove(dir.path() + u"/systemctl"_s);
        QFile::remove(dir.path() + u"/ufw.conf"_s);
    }
}

TEST_F(Probe, AToolThatHangsIsKilledAtTheLimitAndCountsOff) {
    FirewallProbe::Setup s = setup();
    s.limit = 600ms;
    const QString pidFile = dir.path() + u"/pid"_s;
    // Says "running" at once, then never ends and ignores the request to end.
    s.firewallCmd = tool(u"firewall-cmd"_s, "echo $$ > '" + pidFile.toUtf8() +
                                                "'\necho running\ntrap '' TERM\nwhile :; do sleep 1; done\n");
    EXPECT_FALSE(probe(s)) << "what a stopped tool printed does not count";
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // The shell is gone (its sleep child may linger for up to a second).
    EXPECT_TRUE(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 3000)) << "the tool was not killed";

    // The same for ufw's systemctl: the answer is "off" within the limit.
    s = setup();
    s.limit = 600ms;
    s.ufwConf = conf("ENABLED=yes\n");
    s.systemctl = tool(u"systemctl"_s, "echo active\nexec sleep 30\n");
    EXPECT_FALSE(probe(s));
}

TEST(FirewallOnce, ProbesOnceOffTheMainThreadAndAnswersEveryReader) {
    std::atomic<int> probes{0};
    std::atomic<bool> offMain{false};
    QThread* main = QThread::currentThread();
    FirewallProbe::Setup s;
    s.firewallCmd = u"/nonexistent/firewall-cmd"_s;
    s.systemctl = u"/nonexistent/systemctl"_s;
    s.ufwConf = u"/nonexistent/ufw.conf"_s;
    s.firewalldOnBus = [&](std::chrono::milliseconds) {
        ++probes;
        offMain = QThread::currentThread() != main;
        return true;
    };
    Firewall firewall(s);
    QSignalSpy known(&firewall, &Firewall::known);
    EXPECT_EQ(firewall.on(), std::nullopt) << "no answer before the probe ran";
    EXPECT_EQ(firewall.on(), std::nullopt);
    ASSERT_TRUE(known.wait(5000));
    EXPECT_EQ(known.first().first().toBool(), true);
    EXPECT_EQ(firewall.on(), true);
    EXPECT_EQ(probes.load(), 1);
    EXPECT_TRUE(offMain.load());
}

// The program's own answer, `Firewall::instance()`, is probed once per process: the test runs
// again in a process of its own, where nothing has asked yet, whatever ran before it here.
// There the firewall tool is a script found first on the PATH; it notes each run and answers
// only once the test lets it, so that the probe is seen under way while the main thread goes on.
constexpr const char* ownProcessVariable = "TAMBER_TEST_FIREWALL_OWN_PROCESS";

TEST(FirewallOnce, TheProgramsAnswerIsProbedOncePerRunForEveryReader) {
    if (qEnvironmentVariableIsEmpty(ownProcessVariable)) {
        QProcess inner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ownProcessVariable), u"1"_s);
        inner.setProcessEnvironment(environment);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        inner.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=%1.%2"_s.arg(QLatin1StringView(test->test_suite_name()),
                                                   QLatin1StringView(test->name())),
                     u"--gtest_repeat=1"_s, u"--gtest_shuffle=0"_s});
        ASSERT_TRUE(inner.waitForFinished(60000));
        const QByteArray output = inner.readAll();
        EXPECT_EQ(inner.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }

    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString runs = tools.filePath(u"runs"_s);
    const QString go = tools.filePath(u"go"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    QFile script(tools.filePath(u"firewall-cmd"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho run >> '" + runs.toUtf8() + "'\nread word < '" + go.toUtf8() +
                 "'\necho running\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + qgetenv("PATH"));
    const auto probesRun = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };

    // A probe runs on a thread of its own, made when it starts: a reader that makes a thread
    // starts another probe.
    const auto threads = [] {
        const QStringList ids = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(ids.begin(), ids.end());
    };
    const auto threadsMadeBy = [&](const std::function<void()>& read) {
        const QSet<QString> before = threads();
        read();
        return (threads() - before).size();
    };

    // The program asks at start; the onboarding and the report ask again while the tool runs,
    // and once more after the answer.
    Firewall& firewall = Firewall::instance();
    QSignalSpy known(&firewall, &Firewall::known);
    EXPECT_EQ(Firewall::instance().on(), std::nullopt) << "no answer before the tool gave one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return probesRun() > 0; }, 5000)) << "no probe";
    EXPECT_EQ(threadsMadeBy([] {
                  EXPECT_EQ(Firewall::instance().on(), std::nullopt);
                  EXPECT_EQ(Firewall::instance().on(), std::nullopt);
              }),
              0);
    EXPECT_EQ(known.count(), 0);
    {
        // Ends the tool's wait: the main thread got here while it waited.
        const int fd = ::open(QFile::encodeName(go).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "the tool is no longer waiting";
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    ASSERT_TRUE(known.wait(5000));
    EXPECT_EQ(known.first().first().toBool(), true);
    EXPECT_EQ(threadsMadeBy([&] {
                  EXPECT_EQ(&Firewall::instance(), &firewall);
                  EXPECT_EQ(Firewall::instance().on(), true);
              }),
              0);
    EXPECT_EQ(known.count(), 1);
    EXPECT_EQ(probesRun(), 1);
}

} // namespace
