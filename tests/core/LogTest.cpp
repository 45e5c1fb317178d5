/*
 * Tests the log file. Lines written through Qt's categorised logging are read back as entries with
 * a category, a level and a message. The file rotates at Log::maxFileSize and keeps one older
 * copy, while an append-only writer never rotates. The file stays open between lines, and the
 * terminal on stderr gets only warnings and errors. Each test first points the log at a fresh
 * temporary directory with setFilePath.
 */
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

TEST(Log, LinesParseBackAndOldEntriesAreLeftOut) {
    QTemporaryDir dir;
    Log::setFilePath(dir.path() + QStringLiteral("/tamber.log"));
    // One second back, so lines written within the current second still count as after the start.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    qCInfo(logEvents) << "subscribed" << 3;
    // A message containing a newline comes back whole as one entry, not as two lines.
    qCWarning(logHousehold, "two\nlines");

    const auto entries = Log::readSince(start);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].category, QStringLiteral("studio.quietforge.tamber.events"));
    EXPECT_EQ(entries[0].level, QStringLiteral("info"));
    EXPECT_EQ(entries[0].message, QStringLiteral("subscribed 3"));
    EXPECT_EQ(entries[1].level, QStringLiteral("warning"));
    EXPECT_EQ(entries[1].message, QStringLiteral("two\nlines"));
    // Nothing was written after a time a minute ahead, so that query is empty.
    EXPECT_TRUE(Log::readSince(QDateTime::currentDateTimeUtc().addSecs(60)).isEmpty());
    EXPECT_FALSE(Log::parseLine(QStringLiteral("garbage without a time")));
}

TEST(Log, RotatesAtTheSizeLimitKeepingOneOldFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tamber.log");
    Log::setFilePath(path);
    // 2500 lines of 1000 characters come to about 2.5 MiB. Each file stays within the limit and no
    // third file appears, yet together they exceed one file's limit, so a rotation happened.
    const QString filler(1000, QLatin1Char('x'));
    for (int i = 0; i < 2500; ++i) // about 2.5 MiB in all
        qCDebug(logApp) << filler;
    EXPECT_LE(QFileInfo(path).size(), Log::maxFileSize);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), Log::maxFileSize);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));
    EXPECT_GT(QFileInfo(path).size() + QFileInfo(path + QStringLiteral(".1")).size(), Log::maxFileSize);
}

// A later start that only hands over shares the file with the running program, which keeps it
// open: it appends, and leaves the rotation to the running program.
TEST(Log, AnAppendOnlyWriterNeverRotates) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tamber.log");
    Log::setFilePath(path);
    // From here on the writer only appends; the plain install() below returns to normal use.
    Log::install(Log::FileUse::appendOnly);
    const QString filler(1000, QLatin1Char('x'));
    for (int i = 0; i < 1200; ++i) // about 1.2 MiB
        qCDebug(logApp) << filler;
    Log::install();
    // About 1.2 MiB went into the file, which grew past the limit with no .1 file beside it.
    EXPECT_GT(QFileInfo(path).size(), Log::maxFileSize);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));

    // The program itself rotates again.
    qCDebug(logApp) << filler;
    // The first line after returning to normal use finds the file over the limit and rotates it.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".1")));
}

// The descriptors of this process that are open on `path`.
QStringList descriptorsOn(const QString& path) {
    // Each entry in /proc/self/fd is a symlink to what that descriptor has open, and the entries
    // pointing at `path` are collected. This works only on Linux.
    QStringList found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == path)
            found.append(name);
    return found;
}

TEST(Log, KeepsItsFileOpenBetweenLines) {
    QTemporaryDir dir;
    // The canonical path is used because the descriptor links resolve symlinks, so a temporary
    // path reached through a link would never match.
    const QString path = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/tamber.log");
    Log::setFilePath(path);
    qCInfo(logApp) << "first";
    const QStringList first = descriptorsOn(path);
    ASSERT_EQ(first.size(), 1);
    for (int i = 0; i < 100; ++i)
        qCInfo(logApp) << "more" << i;
    EXPECT_EQ(descriptorsOn(path), first);
    // The first line plus the 100 that follow make 101 entries.
    EXPECT_EQ(Log::readSince(QDateTime::currentDateTimeUtc().addSecs(-60)).size(), 101);

    // Another file: the old one is let go.
    Log::setFilePath(path + QStringLiteral(".other"));
    // Once a line has gone to the other file, no descriptor is left on the old one.
    qCInfo(logApp) << "elsewhere";
    EXPECT_TRUE(descriptorsOn(path).isEmpty());
}

// The terminal shows what needs attention; the file keeps every line.
TEST(Log, TheTerminalGetsWarningsAndErrorsOnly) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tamber.log");
    Log::setFilePath(path);
    const QString terminalPath = dir.path() + QStringLiteral("/stderr");
    std::fflush(stderr);
    // stderr is flushed, saved with dup and redirected to a file with dup2, so the terminal output
    // can be read back. The saved descriptor is restored afterwards.
    const int saved = ::dup(STDERR_FILENO);
    const int terminal =
        ::open(QFile::encodeName(terminalPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(terminal, 0);
    ::dup2(terminal, STDERR_FILENO);
    qCDebug(logEvents) << "a debug line";
    qCInfo(logEvents) << "a speaker notice";
    qCWarning(logHousehold) << "a warning";
    qCCritical(logSettings) << "an error";
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(terminal);

    QFile shown(terminalPath);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QString onTerminal = QString::fromUtf8(shown.readAll());
    EXPECT_FALSE(onTerminal.contains(QStringLiteral("a debug line")));
    EXPECT_FALSE(onTerminal.contains(QStringLiteral("a speaker notice")));
    // A terminal line carries the level and the full category name before the message.
    EXPECT_TRUE(onTerminal.contains(QStringLiteral("warning studio.quietforge.tamber.household: a warning")));
    EXPECT_TRUE(onTerminal.contains(QStringLiteral("critical studio.quietforge.tamber.settings: an error")));

    QStringList inFile;
    // The file holds all four messages, debug and info included, in the order they were written.
    for (const Log::Entry& entry : Log::readSince(QDateTime::currentDateTimeUtc().addSecs(-60)))
        inFile.append(entry.message);
    EXPECT_EQ(inFile, (QStringList{QStringLiteral("a debug line"), QStringLiteral("a speaker notice"),
                                   QStringLiteral("a warning"), QStringLiteral("an error")}));
}
