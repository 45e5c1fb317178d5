// The desktop's reduce-motion setting: how gsettings' and kdeglobals' texts read, and that the
// setting is read and followed from gsettings, or from kdeglobals where there is no gsettings
// (the session bus points at nothing here, so the settings portal never answers).
#include "platform/DesktopMotionPreference.h"
#include "support/Await.h"
#include "support/ScopedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::ScopedPath;

// ASSERT_TRUE here only returns from this helper, so the test goes on after a failed open.
// Truncate makes each rewrite replace the whole text, and closing the file when `file` goes out of
// scope lets the watcher see the complete contents.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class Motion : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(DesktopMotionPreference::kdeGlobalsPath()); }
    QTemporaryDir tools;
};

// Both the bare answer of "get" and a monitor line of the form "key: value" are read, with or
// without a trailing newline. Empty output, an error message or a quoted value give no answer.
TEST(MotionTexts, GSettingsAnswersAndMonitorLines) {
    const std::pair<QByteArray, std::optional<bool>> cases[] = {
        {"true\n", true},
        {"false\n", false},
        {"enable-animations: false\n", false},
        {"enable-animations: true", true},
        {"", std::nullopt},
        {"No such schema\n", std::nullopt},
        {"'false'\n", std::nullopt},
    };
    for (const auto& [text, enabled] : cases)
        EXPECT_EQ(DesktopMotionPreference::parseAnimationsEnabled(text), enabled) << text.constData();
}

// Motion counts as reduced only when the last AnimationDurationFactor in the [KDE] group is zero.
// For example "0" then "1" gives false, and the same key under [General] is ignored. Spaces around
// the key and value are allowed, and "0.0" counts as zero.
TEST(MotionTexts, KdeGlobalsTurnMotionOffOnlyWithAFactorOfZeroUnderKDE) {
    const std::pair<QByteArray, bool> cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nx=1\n\n[KDE]\n  AnimationDurationFactor = 0.0 \n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor=\n", false},
        {"[General]\nAnimationDurationFactor=0\n", false},
        {"[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n", false},
        {"", false},
    };
    for (const auto& [text, reduces] : cases)
        EXPECT_EQ(DesktopMotionPreference::kdeReducesMotion(text), reduces) << text.constData();
}

TEST_F(Motion, ReadsGSettingsAndFollowsItsMonitor) {
    ASSERT_TRUE(tools.isValid());
    // A stand-in for the tool: animations off, then one change to on reported by the monitor.
    const QString tool = tools.filePath(u"gsettings"_s);
    // Any other call exits 1. The `sleep` keeps the monitor process alive, so its output is not
    // ended by the process exiting.
    write(tool, "#!/bin/sh\n"
                "[ \"$1 $2 $3\" = \"get org.gnome.desktop.interface enable-animations\" ] && { echo false; "
                "exit 0; }\n"
                "[ \"$1\" = monitor ] && { echo 'enable-animations: true'; exec sleep 60; }\n"
                "exit 1\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The fake tool comes first on PATH; /usr/bin and /bin stay so that sh and sleep are still
    // found.
    ScopedPath path((tools.path() + u":/usr/bin:/bin"_s).toLocal8Bit());

    DesktopMotionPreference preference;
    QSignalSpy changes(&preference, &MotionPreference::changed);
    // The spy attaches only after construction, yet two changes arrive. So the first reading
    // reaches the object asynchronously, and the monitor line follows it.
    ASSERT_TRUE(test::waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(preference.source(), DesktopMotionPreference::Source::GSettings);
    EXPECT_FALSE(preference.reduced()); // off first (first change), then on again
}

TEST_F(Motion, WithoutGSettingsReadsAndFollowsKdeGlobals) {
    ASSERT_TRUE(tools.isValid());
    // With PATH holding only this empty folder, no gsettings can be started, and kdeglobals
    // becomes the source.
    ScopedPath path(tools.path().toLocal8Bit()); // no gsettings anywhere
    const QString file = DesktopMotionPreference::kdeGlobalsPath();
    // The folder of kdeGlobalsPath() may not exist yet, so it is made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    write(file, "[KDE]\nAnimationDurationFactor=0\n");

    DesktopMotionPreference preference;
    ASSERT_TRUE(test::waitUntil([&] { return preference.reduced(); }));
    EXPECT_EQ(preference.source(), DesktopMotionPreference::Source::KDE);
    write(file, "[KDE]\nAnimationDurationFactor=1\n");
    EXPECT_TRUE(test::waitUntil([&] { return !preference.reduced(); }));
    // Replaced as an editor saves it: still followed.
    QFile::remove(file);
    write(file + u".new"_s, "[KDE]\nAnimationDurationFactor=0\n");
    QFile::rename(file + u".new"_s, file);
    EXPECT_TRUE(test::waitUntil([&] { return preference.reduced(); }));
}

TEST_F(Motion, NothingToReadLeavesMotionOn) {
    ASSERT_TRUE(tools.isValid());
    ScopedPath path(tools.path().toLocal8Bit());
    DesktopMotionPreference preference;
    // One turn of the event loop lets any queued start-up work run. Without a tool or a file,
    // motion stays on and no source is reported.
    QCoreApplication::processEvents();
    EXPECT_FALSE(preference.reduced());
    EXPECT_EQ(preference.source(), DesktopMotionPreference::Source::None);
}

} // namespace
