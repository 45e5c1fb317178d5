#pragma once

#include "platform/MotionPreference.h"

#include <QDBusVariant>
#include <QFileSystemWatcher>
#include <QString>

#include <optional>

class QDBusMessage;
class QProcess;

// The desktop's animation setting, read from the first source that states it and followed
// there:
//  1. the settings portal on the session bus (org.gnome.desktop.interface enable-animations,
//     followed through its SettingChanged signal);
//  2. `gsettings get` of the same key (followed with `gsettings monitor`);
//  3. KDE's kdeglobals, where an AnimationDurationFactor of 0 in [KDE] turns animations off
//     (followed by watching the file).
// Motion stays allowed until a source has answered, and where none does.
class DesktopMotionPreference : public MotionPreference {
    Q_OBJECT
public:
    explicit DesktopMotionPreference(QObject* parent = nullptr);
    ~DesktopMotionPreference() override;

    bool reduced() const override { return reduced_; }

    // Which source answered; None until one did.
    enum class Source { None, Portal, GSettings, KDE };
    Source source() const { return source_; }

    // The value of enable-animations as gsettings prints it ("true", "false"), or as `gsettings
    // monitor` reports a change ("enable-animations: false"); nothing for any other text.
    static std::optional<bool> parseAnimationsEnabled(const QByteArray& text);
    // Whether a kdeglobals file's text turns animations off: AnimationDurationFactor 0 in [KDE].
    static bool kdeReducesMotion(const QByteArray& text);
    // The kdeglobals file that is read: $XDG_CONFIG_HOME/kdeglobals (~/.config by default).
    static QString kdeGlobalsPath();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void portalAnswered(const QDBusMessage& reply);
    void askGSettings();
    void monitorGSettings();
    void readKDE();
    void set(Source source, bool reduced);

    bool reduced_ = false;
    Source source_ = Source::None;
    QProcess* monitor_ = nullptr;
    QFileSystemWatcher kdeWatcher_;
};
