#include "platform/FirewallProbe.h"

#include "platform/ToolRunner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The one line a tool prints, without its line end; "" when it printed more than one line.
QByteArray onlyLine(QByteArray output) {
    if (output.endsWith('\n'))
        output.chop(1);
    return output.contains('\n') ? QByteArray() : output;
}

bool firewalldNameOwned(std::chrono::milliseconds limit) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QStringLiteral("org.fedoraproject.FirewallD1");
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(limit.count()));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// Runs one tool and waits for it in a local event loop. Nothing when the tool is missing,
// could not start, or had to be stopped at `deadline` (what it printed until then does not
// count); also nothing when the thread is asked to stop meanwhile.
std::optional<QByteArray> runTool(ToolRunner& runner, const QString& program, const QStringList& arguments,
                                  const QElapsedTimer& since, std::chrono::milliseconds limit,
                                  std::chrono::milliseconds grace) {
    if (program.isEmpty())
        return std::nullopt;
    const auto guard = limit - std::chrono::milliseconds(since.elapsed()) - grace;
    if (guard <= 0ms)
        return std::nullopt;
    QElapsedTimer ran;
    ran.start();
    QEventLoop loop;
    bool done = false;
    std::optional<QByteArray> output;
    {
        // The callback touches the locals only while this context lives.
        QObject context;
        runner.run(program, arguments, guard, &context, [&](std::optional<QByteArray> result) {
            output = std::move(result);
            done = true;
            loop.quit();
        });
        QTimer interruption;
        QObject::connect(&interruption, &QTimer::timeout, &loop, [&loop] {
            if (QThread::currentThread()->isInterruptionRequested())
                loop.quit();
        });
        interruption.start(50ms);
        if (!done)
            loop.exec();
    }
    if (!done || std::chrono::milliseconds(ran.elapsed()) >= guard)
        return std::nullopt;
    return output;
}

} // namespace

bool FirewallProbe::firewalldRunning(const QByteArray& output) {
    return onlyLine(output) == "running";
}

bool FirewallProbe::ufwActive(const QByteArray& output) {
    return onlyLine(output) == "active";
}

bool FirewallProbe::ufwEnabled(const QByteArray& conf) {
    const QList<QByteArray> lines = conf.split('\n');
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QByteArray& line) { return line == "ENABLED=yes"; });
}

bool FirewallProbe::probe(const Setup& setup, ToolRunner& runner) {
    QElapsedTimer since;
    since.start();
    const auto left = [&] { return setup.limit - std::chrono::milliseconds(since.elapsed()); };

    const std::function<bool(std::chrono::milliseconds)> onBus =
        setup.firewalldOnBus ? setup.firewalldOnBus
                             : std::function<bool(std::chrono::milliseconds)>(&firewalldNameOwned);
    if (onBus(left()))
        return true;
    const QString firewallCmd =
        setup.firewallCmd.isEmpty() ? ToolRunner::find(QStringLiteral("firewall-cmd")) : setup.firewallCmd;
    const auto state =
        runTool(runner, firewallCmd, {QStringLiteral("--state")}, since, setup.limit, setup.killGrace);
    if (state && firewalldRunning(*state))
        return true;

    QFile conf(setup.ufwConf);
    // ufw.conf is a few lines; more is not a ufw configuration.
    if (!conf.open(QIODevice::ReadOnly) || !ufwEnabled(conf.read(64 * 1024)))
        return false;
    const QString systemctl =
        setup.systemctl.isEmpty() ? ToolRunner::find(QStringLiteral("systemctl")) : setup.systemctl;
    const auto active = runTool(runner, systemctl, {QStringLiteral("is-active"), QStringLiteral("ufw")},
                                since, setup.limit, setup.killGrace);
    return active && ufwActive(*active);
}

Firewall& Firewall::instance() {
    static Firewall* shared = new Firewall();
    return *shared;
}

Firewall::Firewall(FirewallProbe::Setup setup) : setup_(std::move(setup)) {}

Firewall::~Firewall() {
    // The worker posts its answer to this object: it ends before the object does. (The
    // program's own instance is never deleted.)
    if (worker_) {
        worker_->requestInterruption();
        worker_->wait();
    }
}

std::optional<bool> Firewall::on() {
    if (started_)
        return on_;
    started_ = true;
    const FirewallProbe::Setup setup = setup_;
    auto* worker = QThread::create([this, setup] {
        ProcessToolRunner runner(setup.killGrace);
        const bool answer = FirewallProbe::probe(setup, runner);
        QMetaObject::invokeMethod(
            this, [this, answer] { finish(answer); }, Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("firewall probe"));
    worker_ = worker;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // At the end of the program a probe still running is asked to stop, and waited for briefly.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, worker, [worker] {
            worker->requestInterruption();
            worker->wait(1000);
        });
    worker->start();
    return on_;
}

void Firewall::finish(bool answer) {
    if (on_)
        return;
    on_ = answer;
    emit known(answer);
}
