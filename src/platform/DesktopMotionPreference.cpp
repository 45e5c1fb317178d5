/*
 * Works out whether the desktop asks for reduced motion by trying three sources in a chain. The
 * constructor asks the portal asynchronously; a failed or non-boolean answer falls through to
 * `gsettings get`, whose failure falls through to reading kdeglobals. Whichever source answers is
 * then followed for changes, and every reading goes through set(), which records the source and
 * emits changed only when the value flips.
 */
#include "platform/DesktopMotionPreference.h"

#include "core/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString portalInterface = u"org.freedesktop.portal.Settings"_s;
const QString gnomeInterface = u"org.gnome.desktop.interface"_s;
const QString animationsKey = u"enable-animations"_s;
constexpr int portalTimeoutMs = 2000;

// The portal wraps the value in one or two variants (Read nests it once more than ReadOne).
QVariant unwrapped(QVariant value) {
    // Unwraps any depth of nesting, not just the one or two levels the portal uses.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopMotionPreference::DesktopMotionPreference(QObject* parent) : MotionPreference(parent) {
    // Paths are added only in readKDE, so these signals fire only once the chain has fallen
    // through to KDE.
    connect(&kdeWatcher_, &QFileSystemWatcher::fileChanged, this, [this] { readKDE(); });
    connect(&kdeWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { readKDE(); });
    // The answer arrives later, and reduced() stays false until then.
    askPortal();
}

DesktopMotionPreference::~DesktopMotionPreference() {
    // Disconnecting first keeps the killed monitor's last output from calling back into an object
    // that is being destroyed; the wait is capped at one second.
    if (monitor_) {
        monitor_->disconnect(this);
        monitor_->kill();
        monitor_->waitForFinished(1000);
    }
}

// "enable-animations: false" is cut after its last colon and gives false, while "true" has no
// colon and gives true. Any other text, such as a quoted value, gives nothing.
std::optional<bool> DesktopMotionPreference::parseAnimationsEnabled(const QByteArray& text) {
    QByteArray value = text.trimmed();
    const qsizetype colon = value.lastIndexOf(':');
    if (colon >= 0)
        value = value.mid(colon + 1).trimmed();
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

// Only keys inside a [KDE] section count, and each match overwrites the result. For example,
// AnimationDurationFactor=0 followed by AnimationDurationFactor=0.5 gives false, and an unparsable
// value also gives false.
bool DesktopMotionPreference::kdeReducesMotion(const QByteArray& text) {
    bool inKDE = false;
    bool reduces = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other section header ends the KDE section, and a later [KDE] header opens it
            // again.
            inKDE = line == "[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inKDE || equals < 0 || line.left(equals).trimmed() != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        reduces = ok && factor == 0; // the last entry counts, as KDE reads it
    }
    return reduces;
}

QString DesktopMotionPreference::kdeGlobalsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/kdeglobals"_s;
}

void DesktopMotionPreference::askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the portal is skipped and gsettings is tried.
    if (!bus.isConnected()) {
        askGSettings();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, u"Read"_s);
    call << gnomeInterface << animationsKey;
    // A reply that has not come within two seconds arrives as an error, which portalAnswered sends
    // down the fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, portalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        portalAnswered(done->reply());
    });
}

void DesktopMotionPreference::portalAnswered(const QDBusMessage& reply) {
    const QVariant value = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                               ? unwrapped(reply.arguments().first())
                               : QVariant();
    // An error reply, an empty reply or a value of any other type all fall through to gsettings.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        askGSettings();
        return;
    }
    set(Source::Portal, !value.toBool());
    // The signal is subscribed only after a good answer. The string SLOT form is needed because
    // this connect takes the slot's signature by name.
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalInterface, u"SettingChanged"_s,
                                          this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopMotionPreference::portalSettingChanged(const QString& group, const QString& key,
                                                   const QDBusVariant& value) {
    if (group != gnomeInterface || key != animationsKey)
        return;
    const QVariant enabled = unwrapped(value.variant());
    // A change that carries no boolean is ignored and the last value stays.
    if (enabled.metaType() == QMetaType::fromType<bool>())
        set(Source::Portal, !enabled.toBool());
}

void DesktopMotionPreference::askGSettings() {
    const QString program = QStandardPaths::findExecutable(u"gsettings"_s);
    // Without a gsettings program, the chain goes straight to kdeglobals.
    if (program.isEmpty()) {
        readKDE();
        return;
    }
    auto* process = new QProcess(this);
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // A crash, a nonzero exit status or output that does not parse all fall through to
        // kdeglobals.
        const std::optional<bool> enabled = status == QProcess::NormalExit && code == 0
                                                ? parseAnimationsEnabled(process->readAllStandardOutput())
                                                : std::nullopt;
        if (!enabled) {
            readKDE();
            return;
        }
        set(Source::GSettings, !*enabled);
        // The monitor is started only after a successful `get`, so it follows a key known to
        // exist.
        monitorGSettings();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors are followed by finished, which already handles them. A process that failed
        // to start never emits finished, so only that case is handled here.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        readKDE();
    });
    process->start(program, {u"get"_s, gnomeInterface, animationsKey});
}

void DesktopMotionPreference::monitorGSettings() {
    // The monitor is kept in a member so the destructor can stop it.
    monitor_ = new QProcess(this);
    monitor_->setStandardErrorFile(QProcess::nullDevice());
    connect(monitor_, &QProcess::readyReadStandardOutput, this, [this] {
        // Only complete lines are read, and a partial line waits for the next signal. Lines that
        // do not parse are skipped.
        while (monitor_->canReadLine())
            if (const std::optional<bool> enabled = parseAnimationsEnabled(monitor_->readLine()))
                set(Source::GSettings, !*enabled);
    });
    monitor_->start(QStandardPaths::findExecutable(u"gsettings"_s),
                    {u"monitor"_s, gnomeInterface, animationsKey});
}

void DesktopMotionPreference::readKDE() {
    const QString path = kdeGlobalsPath();
    // The folder is watched too: the file may come later, and editors replace it.
    const QString folder = QFileInfo(path).absolutePath();
    // Checking the watcher's list first keeps the same folder from being added twice.
    if (QFileInfo::exists(folder) && !kdeWatcher_.directories().contains(folder))
        kdeWatcher_.addPath(folder);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file resets the value only when KDE is the current source, so motion is
        // allowed again once the file goes.
        if (source_ == Source::KDE)
            set(Source::KDE, false);
        return;
    }
    // A replaced file can drop out of the watcher's list, so it is added back on every read.
    if (!kdeWatcher_.files().contains(path))
        kdeWatcher_.addPath(path);
    set(Source::KDE, kdeReducesMotion(file.readAll()));
}

void DesktopMotionPreference::set(Source source, bool reduced) {
    // The source is logged only when it switches, but it is recorded on every call, even when the
    // value stays the same.
    if (source_ != source)
        qCInfo(logApp) << "Reduce motion read from source" << static_cast<int>(source) << ":" << reduced;
    source_ = source;
    if (reduced == reduced_)
        return;
    reduced_ = reduced;
    emit changed();
}
