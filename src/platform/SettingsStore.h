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
// temporary file in that file's own folder. Links that go round in a circle lead to no file: the
// store starts without settings, says once that it cannot save them and why, leaves the links as
// they are, and keeps the changes pending as after any failed write. Once the links lead to a
// file, that file is read before the first write, and the changes of the run go on top of it.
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
    void load();
    // The values of `target`, the file at the end of the links; none when there is no such file
    // or it is kept aside or cannot be read (then nothing is ever written).
    QJsonObject read(const QString& target);
    void linksLeadNowhere(const QString& why);
    void readOnceLinksLead();
    // Both of the file at the end of the settings file's links.
    void removeStaleTemporaries(const QString& file) const;
    void keepAside(const QString& file, const QString& why, const QString& suffix);
    void put(const QString& key, const QJsonValue& value);
    void changed(const QString& key);
    bool save();
    void retryLater();
    QByteArray document(const QJsonObject& values) const;

    QString path_;
    QJsonObject values_;
    bool writable_ = true;
    // The links of the settings file led to no file at start, and none has been read since; the
    // keys changed meanwhile.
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
