#pragma once

#include "core/Clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

// The program's stored settings: one JSON file of typed values under fixed keys.
//
// Forms: bool, number, text, text list, text map, map of text maps and data. A value read in a form other
// than the one stored reads as absent, so callers fall back to their defaults. Keys that this
// version does not know are kept as they are.
//
// Writing: a setter that changes nothing writes nothing. Changes are written together
// `writeDelay` after the first of them, and at the latest by `flush()`, which runs when the
// application is about to quit and when the store is destroyed. Code that ends the process
// another way (a signal handler) calls `flush()` first.
//
// A write is whole or not at all: the document goes into a temporary file beside the settings
// file, every write, the sync to disk and the close are checked, and only a complete file is
// renamed into place. A write that failed (a full disk) leaves the previous file as it was and
// the changes pending: the store tries again by itself after `firstRetry`, then twice as long
// each time up to `longestRetry`, so that a full disk is not hammered, and also with the next
// change and at exit. Each kind of failure is logged once per run. A change that would make
// the file larger than `maxFileSize` (what the store refuses to read) is refused with a log
// line.
//
// A settings file that is a symbolic link stays one: "the settings file" here and below is the
// file at the end of its links, replaced (or made, where a link points at nothing yet) with the
// temporary file in that file's own folder. A folder that is missing is made by the first write,
// unless a symbolic link on its way leads nowhere.
//
// Where the start cannot read the settings because links lead to no file or folder (they point
// at a drive not mounted yet, a folder of dotfiles not synced, or go round in a circle), or the
// folder cannot be reached, the store starts without settings, says once that it cannot save
// them and why, leaves the links as they are, and keeps the changes pending as after any failed
// write. Whenever the start read no file, short of a plain absent file in a folder that is there
// (a missing folder included), the first write that reaches a file reads it first, and the
// changes of the run (removals included) go on top of what it holds: a settings file this run
// has not read is never replaced.
//
// Reading at start: a file that does not parse, or one larger than `maxFileSize`, is renamed
// aside with a time stamp and never overwritten; the store then starts empty. Temporaries that
// an interrupted write of this store left beside the file (named `<file>` +
// `temporaryInfix` + six letters or digits) are removed; no other file is touched.
class SettingsStore {
public:
    static constexpr std::chrono::milliseconds writeDelay{500};
    static constexpr std::chrono::milliseconds firstRetry{1000};
    static constexpr std::chrono::milliseconds longestRetry{60'000};
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;
    static constexpr QLatin1StringView temporaryInfix{".tamber-unfinished-write-"};

    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // $XDG_CONFIG_HOME/tamber/settings.json
    static QString defaultPath();

    QString path() const { return path_; }
    bool writable() const { return writable_; }

    bool contains(const QString& key) const { return values_.contains(key); }
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<QMap<QString, QString>> textMap(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    // An object whose every value is a text map; any other value inside makes it absent.
    std::optional<QMap<QString, QMap<QString, QString>>> textMaps(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setNumber(const QString& key, double value);
    void setText(const QString& key, const QString& value);
    void setTextList(const QString& key, const QStringList& value);
    void setTextMap(const QString& key, const QMap<QString, QString>& value);
    void setData(const QString& key, const QByteArray& value);
    void setTextMaps(const QString& key, const QMap<QString, QMap<QString, QString>>& value);
    void remove(const QString& key);

    // Writes the pending changes now, if any. Returns at once when there are none.
    void flush();
    bool hasPendingChanges() const { return dirty_; }

private:
    // Where the settings file stands, once its symbolic links are followed.
    struct Place {
        enum Kind {
            File,      // there, to be read
            Absent,    // not there, in a folder that is
            NoFolder,  // not there, nor its folder, which a write makes (no link in the way)
            Unreached, // behind links that lead nowhere, or a folder that cannot be reached
        } kind;
        QString file; // the file at the end of the links, but where Unreached
        QString why;  // Unreached: what is in the way
        // Unreached: what the link in the way has to lead to ("a file", "a folder"); empty where
        // no link is in the way.
        QString leadsTo;
    };
    static Place locate(const QString& path);
    void load();
    // The values of `target`, the file at the end of the links; none when there is no such file
    // or it is kept aside or cannot be read (then nothing is ever written).
    QJsonObject read(const QString& target);
    void cannotSave(const Place& place);
    void takeInStored(const Place& place);
    // Both of the file at the end of the settings file's links.
    void removeStaleTemporaries(const QString& file) const;
    void keepAside(const QString& file, const QString& why, const QString& suffix);
    void put(const QString& key, const QJsonValue& value);
    void changed(const QString& key);
    bool save();
    static std::optional<QString> write(const Place& place, const QByteArray& bytes);
    void retryLater();
    QByteArray document(const QJsonObject& values) const;

    QString path_;
    QJsonObject values_;
    bool writable_ = true;
    // The start could not read the settings (anything but a plain absent file in a folder that
    // is there), and nothing has been read since; the keys changed meanwhile.
    bool unread_ = false;
    QSet<QString> changedUnread_;
    QSet<QString> loggedFailures_;
    bool failedLastWrite_ = false;
    bool dirty_ = false;
    QTimer writeTimer_;
    // The next try after a failed write, on the program's clock, and the wait before it.
    Debounce retry_{nullptr};
    std::chrono::milliseconds retryWait_{0};
    QMetaObject::Connection quitHook_;
};
