#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QThread;
class ToolRunner;

// Whether a packet filter that may block mDNS is switched on: firewalld running, or ufw
// enabled and active. A tool that is missing, fails, prints something else or does not answer
// within the limit counts as "off": the answer only decides whether the onboarding warns and
// waits a little, never whether anything is blocked.
class FirewallProbe {
public:
    static constexpr std::chrono::milliseconds limit{8000};

    // Where the probe looks; the defaults are the machine's own.
    struct Setup {
        QString firewallCmd; // empty: looked up as "firewall-cmd"
        QString systemctl;   // empty: looked up as "systemctl"
        QString ufwConf = QStringLiteral("/etc/ufw/ufw.conf");
        // Whether firewalld's name is owned on the system bus; empty: asks the system bus.
        std::function<bool(std::chrono::milliseconds limit)> firewalldOnBus;
        std::chrono::milliseconds limit = FirewallProbe::limit;
        // Grace between asking a tool to end and killing it.
        std::chrono::milliseconds killGrace{500};
    };

    // The readings, each exact: `firewall-cmd --state` printing "running" (one line), a line
    // "ENABLED=yes" in ufw.conf, `systemctl is-active ufw` printing "active" (one line).
    static bool firewalldRunning(const QByteArray& output);
    static bool ufwEnabled(const QByteArray& conf);
    static bool ufwActive(const QByteArray& output);

    // Runs the probe to its end on the calling thread (tools through `runner`, waited for in a
    // local event loop), within `setup.limit` plus the kill grace. Meant for a worker thread.
    static bool probe(const Setup& setup, ToolRunner& runner);
};

// One answer, probed once, on a worker thread, the first time anyone asks. `instance()` is
// the program's: one probe per process. Lives on the main thread.
class Firewall : public QObject {
    Q_OBJECT
public:
    static Firewall& instance();
    // An answer of its own, probed where `setup` says (tests).
    explicit Firewall(FirewallProbe::Setup setup = {});
    // Asks a probe still running to stop and waits for it.
    ~Firewall() override;

    // Starts the probe unless it ran or runs; the answer so far (none while it runs).
    std::optional<bool> on();

signals:
    // The answer arrived (once per object).
    void known(bool on);

private:
    void finish(bool answer);

    FirewallProbe::Setup setup_;
    std::optional<bool> on_;
    bool started_ = false;
    QPointer<QThread> worker_;
};
