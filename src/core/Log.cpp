/*
 * Routes every Qt message through one handler that formats it as a single line. The handler copies
 * warnings and worse to stderr and appends every line to a log file, which is rotated into a ".1"
 * sibling once the next line would pass Log::maxFileSize. The file stays open in a static OpenFile
 * guarded by one mutex. install() decides whether this process may rotate, and setFilePath()
 * closes the file so the next line reopens it. formatLine and parseLine share one line layout,
 * which readSince uses to read both files back.
 */
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cstdio>

Q_LOGGING_CATEGORY(logApp, "studio.quietforge.tamber.app")
Q_LOGGING_CATEGORY(logSettings, "studio.quietforge.tamber.settings")
Q_LOGGING_CATEGORY(logProtocol, "studio.quietforge.tamber.protocol")
Q_LOGGING_CATEGORY(logDiscovery, "studio.quietforge.tamber.discovery")
Q_LOGGING_CATEGORY(logEvents, "studio.quietforge.tamber.events")
Q_LOGGING_CATEGORY(logHousehold, "studio.quietforge.tamber.household")

namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}

QString& pathOverride() {
    static QString p;
    return p;
}

QString levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("debug");
    case QtInfoMsg:
        return QStringLiteral("info");
    case QtWarningMsg:
        return QStringLiteral("warning");
    case QtCriticalMsg:
        return QStringLiteral("critical");
    case QtFatalMsg:
        return QStringLiteral("fatal");
    }
    // Reached only for a value outside the five enumerators; it is logged as info.
    return QStringLiteral("info");
}

// The log file, kept open between lines: opening and closing it for every line cost a file
// system round trip on the thread that logged. Used under `mutex()` only.
struct OpenFile {
    QFile file;
    qint64 size = 0;
    bool rotates = true;
};

OpenFile& openFile() {
    static OpenFile f;
    return f;
}

bool openLog(OpenFile& f, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    f.file.setFileName(path);
    // Unbuffered: every line reaches the file at once, for readers and for a crash.
    if (!f.file.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Size starts from what the file already holds, since the file is opened for appending.
    f.size = f.file.size();
    return true;
}

void appendToFile(const QByteArray& line) {
    OpenFile& f = openFile();
    const QString path = Log::filePath();
    // The path is recomputed for every line, so a changed override or state folder makes the next
    // line reopen the file at the new place.
    if (f.file.isOpen() && f.file.fileName() != path)
        f.file.close();
    if (!f.file.isOpen() && !openLog(f, path))
        return;
    // f.size > 0 keeps a single oversized line from rotating an empty file. Example: at 1,048,500
    // bytes, a 100-byte line passes 1,048,576, so the file first becomes tamber.log.1.
    if (f.rotates && f.size > 0 && f.size + line.size() > Log::maxFileSize) {
        f.file.close();
        const QString old = path + QStringLiteral(".1");
        // The older ".1" file is removed so the rename can take its name; only one older
        // generation is kept.
        QFile::remove(old);
        QFile::rename(path, old);
        if (!openLog(f, path))
            return;
    }
    const qint64 written = f.file.write(line);
    if (written > 0)
        f.size += written;
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The entry is built before the lock is taken; a missing category is logged as "default".
    Log::Entry entry{QDateTime::currentDateTimeUtc(), levelName(type),
                     QString::fromUtf8(context.category ? context.category : "default"), message};
    const QByteArray line = Log::formatLine(entry).toUtf8() + '\n';
    QMutexLocker lock(&mutex());
    // The terminal shows what needs attention; the file keeps every line.
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    appendToFile(line);
    // The abort comes after the line is written, so a fatal message reaches both the file and
    // stderr.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace Log {

void install(FileUse use) {
    {
        QMutexLocker lock(&mutex());
        // Any use other than owner turns rotation off for the rest of the process.
        openFile().rotates = use == FileUse::owner;
    }
    qInstallMessageHandler(handler);
}

QString stateFolder() {
    // $XDG_STATE_HOME, else ~/.local/state, as the base directory specification says.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the base directory specification requires.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tamber");
}

QString filePath() {
    if (!pathOverride().isEmpty())
        return pathOverride();
    return stateFolder() + QStringLiteral("/tamber.log");
}

void setFilePath(const QString& path) {
    QMutexLocker lock(&mutex());
    pathOverride() = path;
    // Closing under the lock makes the next line open the file at the new path.
    openFile().file.close();
}

QString formatLine(const Entry& entry) {
    QString message = entry.message;
    // Newlines are written as a backslash and n, so each entry stays on one line; parseLine turns
    // them back.
    message.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return entry.time.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + entry.level +
           QLatin1Char(' ') + entry.category + QLatin1String(": ") + message;
}

std::optional<Entry> parseLine(const QString& line) {
    // The time ends at the first space, the level at the second, and the category at the first ":
    // " after it. The message is the rest and may hold more spaces or colons, so "T info cat: a:
    // b" gives the message "a: b".
    const qsizetype a = line.indexOf(QLatin1Char(' '));
    const qsizetype b = a < 0 ? -1 : line.indexOf(QLatin1Char(' '), a + 1);
    const qsizetype c = b < 0 ? -1 : line.indexOf(QLatin1String(": "), b + 1);
    if (c < 0)
        return std::nullopt;
    Entry entry;
    entry.time = QDateTime::fromString(line.left(a), Qt::ISODateWithMs);
    // A line whose first field is no valid ISO time, such as a stray continuation, is skipped.
    if (!entry.time.isValid())
        return std::nullopt;
    entry.level = line.mid(a + 1, b - a - 1);
    entry.category = line.mid(b + 1, c - b - 1);
    entry.message = line.mid(c + 2);
    entry.message.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return entry;
}

QList<Entry> readSince(const QDateTime& since) {
    QList<Entry> result;
    const QString path = filePath();
    // The rotated file is read first, so entries come out oldest first; a file that cannot be
    // opened is passed over.
    for (const QString& name : {path + QStringLiteral(".1"), path}) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (auto entry = parseLine(line); entry && entry->time >= since)
                result.append(*entry);
        }
    }
    return result;
}

} // namespace Log
