#include "platform/SettingsStore.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Binary data is stored as an object holding only this key and the base64 text.
const QString dataTag = QStringLiteral("$base64");

QString systemError(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1StringView(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC; // a write that takes nothing makes no progress either
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// The folder part of `path` as written, with no `..` taken away: the system resolves those
// after the links before them, as it did for the path itself.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// What the symbolic link `link` holds, as written in it; nothing, with errno set, where it
// cannot be read.
std::optional<QByteArray> linkText(const QByteArray& link) {
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), text.data(), size_t(text.size()));
    if (length < 0)
        return std::nullopt;
    text.truncate(length);
    return text;
}

// The file that `path` names once its symbolic links are followed: a link's target is taken
// from the link's own folder when relative, and may not exist yet (a link that points at
// nothing gets its file created there). `path` itself when it is no link. Nothing, with
// errno set, when the links cannot be read or go round in a circle.
std::optional<QString> linkTarget(const QString& path) {
    constexpr int mostLinks = 40; // as the system allows in one path
    QByteArray current = QFile::encodeName(path);
    for (int links = 0; links <= mostLinks; ++links) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return QFile::decodeName(current);
        std::optional<QByteArray> target = linkText(current);
        if (!target)
            return std::nullopt;
        if (!target->startsWith('/'))
            target->prepend(current.left(current.lastIndexOf('/') + 1));
        current = *target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Replaces `path` by a file holding exactly `bytes`, or leaves it as it was. Returns what went
// wrong, or nothing. The file keeps its permissions; a new one is readable by its owner only.
// `path` is no symbolic link: the temporary file is renamed over it.
std::optional<QString> replaceWhole(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + SettingsStore::temporaryInfix.latin1() + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemError("create a temporary file");
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);
    std::optional<QString> failure;
    if (!writeAll(fd, bytes))
        failure = systemError("write");
    else if (::fsync(fd) != 0)
        failure = systemError("sync to disk");
    if (::close(fd) != 0 && !failure)
        failure = systemError("close");
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0)
        failure = systemError("rename into place");
    if (failure) {
        ::unlink(temporary.constData());
        return failure;
    }
    // The rename itself lasts once the folder is on disk too.
    const int folder =
        ::open(QFile::encodeName(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

bool isFolder(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Why `folder` cannot be reached when a symbolic link on its way leads to no folder (it points
// at nothing, at a file, or goes round in a circle): the nearest such link, from the folder up.
// Nothing when no link is in the way, so the folder is missing or blocked for another reason.
std::optional<QString> linkInTheWay(const QString& folder) {
    for (QString at = folder;; at = folderOf(at)) {
        const QByteArray name = QFile::encodeName(at);
        struct stat own {};
        if (::lstat(name.constData(), &own) == 0) {
            if (!S_ISLNK(own.st_mode))
                return std::nullopt; // a real folder (or file): whatever is wrong lies below it
            struct stat end {};
            const bool ends = ::stat(name.constData(), &end) == 0;
            const bool circle = !ends && errno == ELOOP;
            if (ends && S_ISDIR(end.st_mode))
                return std::nullopt;
            const QString where =
                at == folder
                    ? QStringLiteral("its folder %1 is a symbolic link").arg(folder)
                    : QStringLiteral("its folder %1 lies behind the symbolic link %2").arg(folder, at);
            if (circle)
                return QStringLiteral("%1 that goes round in a circle: %2")
                    .arg(where, QString::fromLocal8Bit(std::strerror(ELOOP)));
            return QStringLiteral("%1 to %2, where there is no folder")
                .arg(where, QFile::decodeName(linkText(name).value_or(QByteArray())));
        }
        if (at == u'/' || at == u'.')
            return std::nullopt;
    }
}
} // namespace

SettingsStore::Place SettingsStore::locate(const QString& path) {
    const std::optional<QString> target = linkTarget(path);
    if (!target)
        return {Place::Unreached, {}, systemError("follow the symbolic link"), QStringLiteral("a file")};
    struct stat info {};
    if (::stat(QFile::encodeName(*target).constData(), &info) == 0)
        return {Place::File, *target, {}, {}};
    const int error = errno;
    const QString folder = folderOf(*target);
    if (error == ENOENT && isFolder(QFile::encodeName(folder)))
        return {Place::Absent, *target, {}, {}};
    if (std::optional<QString> why = linkInTheWay(folder))
        return {Place::Unreached, {}, *why, QStringLiteral("a folder")};
    if (error == ENOENT)
        return {Place::NoFolder, *target, {}, {}};
    return {Place::Unreached,
            {},
            QStringLiteral("its folder %1 cannot be reached: %2")
                .arg(folder, QString::fromLocal8Bit(std::strerror(error))),
            {}};
}

SettingsStore::SettingsStore(const QString& path) : path_(path) {
    // A plain timer rather than the program's clock: when a file is written is no part of what
    // the program does, and must not show among the clock's pending calls. Only the tries after
    // a failed write wait on the clock: they exist while the disk refuses the file, and how
    // often they come is what the store does about it.
    writeTimer_.setSingleShot(true);
    writeTimer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&writeTimer_, &QTimer::timeout, [this] { flush(); });
    if (QCoreApplication* app = QCoreApplication::instance())
        quitHook_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { flush(); });
    load();
}

SettingsStore::~SettingsStore() {
    QObject::disconnect(quitHook_);
    flush();
}

QString SettingsStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tamber/settings.json");
}

void SettingsStore::load() {
    // Through a symbolic link, the file at its end is what is read, and what is kept aside
    // beside itself (the link stays, and the next write makes a new file there).
    const Place place = locate(path_);
    switch (place.kind) {
    case Place::File:
    case Place::Absent:
        values_ = read(place.file);
        return;
    case Place::NoFolder:
        // Nothing to read yet; but a folder made before the first write may bring a file.
        unread_ = true;
        return;
    case Place::Unreached:
        unread_ = true;
        cannotSave(place);
        return;
    }
}

void SettingsStore::cannotSave(const Place& place) {
    // Links that lead nowhere (a drive not mounted yet, a folder of dotfiles not synced, links
    // that go round in a circle) hide whatever settings lie behind them, so nothing is read and
    // nothing written until they lead somewhere; they are the user's to mend. Every try fails
    // for the same reason until then: said once for the run, and not again by those tries.
    if (loggedFailures_.contains(place.why))
        return;
    loggedFailures_.insert(place.why);
    const QString until =
        place.leadsTo.isEmpty()
            ? QStringLiteral("and saving the changes once the folder can be reached")
            : QStringLiteral("leaving the link as it is, and saving the changes once it leads to %1")
                  .arg(place.leadsTo);
    qCWarning(logSettings, "Settings cannot be saved to %s (%s); running with defaults, %s",
              qUtf8Printable(path_), qUtf8Printable(place.why), qUtf8Printable(until));
}

QJsonObject SettingsStore::read(const QString& target) {
    removeStaleTemporaries(target);
    QFile file(target);
    if (!file.exists())
        return {};
    if (file.size() > maxFileSize) {
        // Reading and parsing hundreds of megabytes would hold up the start for a long time;
        // no settings this program writes come near the limit.
        keepAside(target, QStringLiteral("is larger than %1 bytes").arg(maxFileSize),
                  QStringLiteral(".too-large-"));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(logSettings,
                  "Settings cannot be read from %s (%s), and are not saved, so as not to replace "
                  "them; running with defaults",
                  qUtf8Printable(path_), qUtf8Printable(file.errorString()));
        writable_ = false; // never replace a file we could not read
        return {};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    keepAside(target, QStringLiteral("does not parse (%1)").arg(error.errorString()),
              QStringLiteral(".corrupt-"));
    return {};
}

void SettingsStore::takeInStored(const Place& place) {
    // The settings could not be read at start, and the file may hold settings of its own now:
    // they are read before the first write, and what this run changed (removals included) goes
    // on top of them, so that the write replaces none of them.
    unread_ = false;
    QJsonObject stored = read(place.file);
    for (const QString& key : std::as_const(changedUnread_)) {
        if (values_.contains(key))
            stored.insert(key, values_.value(key));
        else
            stored.remove(key);
    }
    changedUnread_.clear();
    values_ = std::move(stored);
}

void SettingsStore::keepAside(const QString& file, const QString& why, const QString& suffix) {
    const QString aside =
        file + suffix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (QFile::rename(file, aside)) {
        qCWarning(logSettings, "Settings file %s %s; kept as %s and starting with defaults",
                  qUtf8Printable(path_), qUtf8Printable(why), qUtf8Printable(aside));
    } else {
        qCWarning(
            logSettings,
            "Settings file %s %s and cannot be moved aside; running with defaults and leaving it untouched",
            qUtf8Printable(path_), qUtf8Printable(why));
        writable_ = false;
    }
}

void SettingsStore::removeStaleTemporaries(const QString& file) const {
    // A write goes through "<name><temporaryInfix>XXXXXX" beside the file; a process killed
    // during the write leaves it behind. Files of any other name may be the user's own.
    const QString prefix = QFileInfo(file).fileName() + temporaryInfix;
    QDir folder(folderOf(file));
    for (const QString& name :
         folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QStringView suffix = QStringView(name).sliced(prefix.size());
        const bool temporary = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        });
        if (temporary && folder.remove(name))
            qCInfo(logSettings).noquote()
                << "Removed" << folder.filePath(name) << "left by an interrupted write";
    }
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const QJsonValue v = values_.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<double> SettingsStore::number(const QString& key) const {
    const QJsonValue v = values_.value(key);
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::optional<QString> SettingsStore::text(const QString& key) const {
    const QJsonValue v = values_.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QStringList> SettingsStore::textList(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QMap<QString, QString>> SettingsStore::textMap(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    if (object.size() == 1 && object.contains(dataTag))
        return std::nullopt;
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    if (object.size() != 1 || !object.value(dataTag).isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(object.value(dataTag).toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QByteArray>(*decoded) : std::nullopt;
}

std::optional<QMap<QString, QMap<QString, QString>>> SettingsStore::textMaps(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    if (object.size() == 1 && object.contains(dataTag))
        return std::nullopt;
    QMap<QString, QMap<QString, QString>> maps;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject inner = it.value().toObject();
        QMap<QString, QString> map;
        for (auto field = inner.begin(); field != inner.end(); ++field) {
            if (!field.value().isString())
                return std::nullopt;
            map.insert(field.key(), field.value().toString());
        }
        maps.insert(it.key(), map);
    }
    return maps;
}

void SettingsStore::setBool(const QString& key, bool value) {
    put(key, value);
}

void SettingsStore::setNumber(const QString& key, double value) {
    if (!std::isfinite(value)) {
        qCWarning(logSettings) << "Refusing to store a non-finite number under" << key;
        return;
    }
    put(key, value);
}

void SettingsStore::setText(const QString& key, const QString& value) {
    put(key, value);
}

void SettingsStore::setTextList(const QString& key, const QStringList& value) {
    put(key, QJsonArray::fromStringList(value));
}

void SettingsStore::setTextMap(const QString& key, const QMap<QString, QString>& value) {
    QJsonObject object;
    for (auto it = value.begin(); it != value.end(); ++it)
        object.insert(it.key(), it.value());
    put(key, object);
}

void SettingsStore::setData(const QString& key, const QByteArray& value) {
    put(key, QJsonObject{{dataTag, QString::fromLatin1(value.toBase64())}});
}

void SettingsStore::setTextMaps(const QString& key, const QMap<QString, QMap<QString, QString>>& value) {
    QJsonObject object;
    for (auto it = value.begin(); it != value.end(); ++it) {
        QJsonObject inner;
        for (auto field = it.value().begin(); field != it.value().end(); ++field)
            inner.insert(field.key(), field.value());
        object.insert(it.key(), inner);
    }
    put(key, object);
}

void SettingsStore::remove(const QString& key) {
    if (!values_.contains(key))
        return;
    values_.remove(key);
    changed(key);
}

void SettingsStore::put(const QString& key, const QJsonValue& value) {
    const auto found = values_.constFind(key);
    if (found != values_.constEnd() && *found == value)
        return;
    QJsonObject next = values_;
    next.insert(key, value);
    const qsizetype size = document(next).size();
    if (size > maxFileSize) {
        // A file the next start would refuse to read loses every setting: keep the old value.
        qCWarning(logSettings,
                  "Refusing to store %s: the settings file would grow to %lld bytes, over its limit of %lld",
                  qUtf8Printable(key), static_cast<long long>(size), static_cast<long long>(maxFileSize));
        return;
    }
    values_ = std::move(next);
    changed(key);
}

QByteArray SettingsStore::document(const QJsonObject& values) const {
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

void SettingsStore::changed(const QString& key) {
    if (unread_)
        changedUnread_.insert(key);
    dirty_ = true;
    if (!QThread::currentThread()->eventDispatcher()) {
        flush(); // no event loop to wait on
        return;
    }
    if (!writeTimer_.isActive())
        writeTimer_.start(writeDelay);
}

void SettingsStore::flush() {
    writeTimer_.stop();
    retry_.stop();
    if (!dirty_)
        return;
    // Pending until a write succeeded: a failed one is tried again by itself, with the next
    // change and at exit.
    dirty_ = !save();
    if (dirty_)
        retryLater();
    else
        retryWait_ = std::chrono::milliseconds(0);
}

void SettingsStore::retryLater() {
    // The clock's calls run on the main thread; a store used elsewhere waits for the next
    // change or its end.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    retryWait_ = retryWait_.count() == 0 ? firstRetry : std::min(retryWait_ * 2, longestRetry);
    retry_.start(retryWait_, [this] { flush(); });
}

bool SettingsStore::save() {
    const Place place = locate(path_);
    if (unread_) {
        if (place.kind == Place::Unreached) {
            cannotSave(place);
            return false;
        }
        takeInStored(place);
    }
    if (!writable_)
        return true; // never replace a file we could not read; nothing will become writable
    const std::optional<QString> failure = write(place, document(values_));
    if (!failure) {
        if (failedLastWrite_)
            qCInfo(logSettings).noquote() << "Settings written to" << path_ << "after an earlier failure";
        failedLastWrite_ = false;
        return true;
    }
    failedLastWrite_ = true;
    if (!loggedFailures_.contains(*failure)) {
        loggedFailures_.insert(*failure);
        qCWarning(logSettings).noquote() << "Cannot write settings to" << path_ << "(" << *failure
                                         << "); nothing there was changed, and the changes stay pending";
    }
    return false;
}

std::optional<QString> SettingsStore::write(const Place& place, const QByteArray& bytes) {
    // A symbolic link (one in a folder of dotfiles, say) stays a link: the file at its end is
    // replaced, through a temporary file beside that file.
    switch (place.kind) {
    case Place::Unreached:
        return place.why;
    case Place::NoFolder:
        if (!QDir().mkpath(folderOf(place.file)))
            return QStringLiteral("cannot create the folder %1").arg(folderOf(place.file));
        break;
    case Place::File:
    case Place::Absent:
        break;
    }
    return replaceWhole(place.file, bytes);
}
