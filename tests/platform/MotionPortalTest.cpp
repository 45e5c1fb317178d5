// The desktop's reduce-motion setting read from the settings portal and followed through its
// SettingChanged signal, against a fake portal on a private D-Bus daemon of this executable's own.
// An executable of its own: Qt connects the session bus once per process and keeps that
// connection, so the bus has to be set before anything asks for it and last for the whole run
// (--gtest_repeat included).
#include "platform/DesktopMotionPreference.h"
#include "support/Await.h"
#include "support/ScopedPath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString portalInterface = u"org.freedesktop.portal.Settings"_s;
const QString gnomeInterface = u"org.gnome.desktop.interface"_s;
const QString animationsKey = u"enable-animations"_s;

// A dbus-daemon that activates nothing and listens in a folder of its own.
constexpr QLatin1StringView busConfig{R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"};

// The private session bus of this executable: started on first use, made the session bus of the
// process, and stopped when the application ends. The daemon also ends with this process should
// it die first.
class PrivateSessionBus {
public:
    static const QString& address() {
        if (!running_)
            running_ = start();
        return running_->address_;
    }

private:
    static PrivateSessionBus* start() {
        auto* bus = new PrivateSessionBus;
        qAddPostRoutine([] {
            delete running_;
            running_ = nullptr;
        });
        const QString config = bus->folder_.filePath(u"bus.conf"_s);
        QFile file(config);
        if (!bus->folder_.isValid() || !file.open(QIODevice::WriteOnly))
            return bus;
        file.write(QString(busConfig).arg(bus->folder_.path()).toUtf8());
        file.close();
        bus->daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        bus->daemon_.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--nopidfile"_s,
                                              u"--print-address=1"_s});
        if (bus->daemon_.waitForStarted() && test::waitUntil([&] { return bus->daemon_.canReadLine(); }))
            bus->address_ = QString::fromUtf8(bus->daemon_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address_.toUtf8());
        return bus;
    }
    ~PrivateSessionBus() {
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    static inline PrivateSessionBus* running_ = nullptr;
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// The portal's Settings interface for the one key, on a connection of its own as the portal would
// have. Read wraps the value in one variant more than ReadOne does.
class FakePortal : public QDBusVirtualObject {
public:
    static constexpr auto connectionName = "fake-portal";

    explicit FakePortal(bool animations) : animations_(animations) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != portalInterface)
            return false;
        const QVariantList args = message.arguments();
        const bool ours = args.size() == 2 && args[0] == gnomeInterface && args[1] == animationsKey;
        const QVariant value{animations_};
        if (ours && message.member() == u"Read"_s)
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        else if (ours && message.member() == u"ReadOne"_s)
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        else
            connection.send(
                message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"No such setting"_s));
        return true;
    }

    // Changes the setting and tells subscribers, as the portal does.
    bool change(const QDBusConnection& connection, bool animations) {
        animations_ = animations;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalInterface, u"SettingChanged"_s);
        signal << gnomeInterface << animationsKey << QVariant::fromValue(QDBusVariant(animations));
        return connection.send(signal);
    }

private:
    bool animations_;
};

using test::ScopedPath;

class MotionPortal : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(PrivateSessionBus::address().isEmpty());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        portalBus = QDBusConnection::connectToBus(PrivateSessionBus::address(),
                                                  QString::fromLatin1(FakePortal::connectionName));
        ASSERT_TRUE(portalBus.isConnected());
        ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));
        ASSERT_TRUE(portalBus.registerService(portalService));
    }
    void TearDown() override {
        portalBus.unregisterService(portalService);
        portalBus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QString::fromLatin1(FakePortal::connectionName));
    }

    FakePortal portal{false};
    QDBusConnection portalBus{QString()};
    QTemporaryDir tools;
};

TEST_F(MotionPortal, PortalComesBeforeGSettingsAndIsFollowed) {
    ASSERT_TRUE(tools.isValid());
    // A gsettings that says animations are on: the portal, which says off, has the say.
    const QString tool = tools.filePath(u"gsettings"_s);
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n[ \"$1\" = get ] && { echo true; exit 0; }\nexit 1\n");
    script.close();
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedPath path((tools.path() + u":/usr/bin:/bin"_s).toLocal8Bit());

    DesktopMotionPreference preference;
    ASSERT_TRUE(
        test::waitUntil([&] { return preference.source() != DesktopMotionPreference::Source::None; }));
    EXPECT_EQ(preference.source(), DesktopMotionPreference::Source::Portal);
    EXPECT_TRUE(preference.reduced());

    ASSERT_TRUE(portal.change(portalBus, true));
    EXPECT_TRUE(test::waitUntil([&] { return !preference.reduced(); }));
    ASSERT_TRUE(portal.change(portalBus, false));
    EXPECT_TRUE(test::waitUntil([&] { return preference.reduced(); }));
    EXPECT_EQ(preference.source(), DesktopMotionPreference::Source::Portal);
}

} // namespace
