// The route button against a fake `pactl` on PATH: the menu lists the outputs with the default
// checked, choosing one makes it the default, PanelState::pickerOpen follows the menu; without
// `pactl` the button is an icon only.
#include "platform/AudioOutputs.h"
#include "support/ScopedPath.h"
#include "ui/kit/PanelState.h"
#include "ui/kit/RouteButton.h"

#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* sinks = R"(Sink #47
	State: SUSPENDED
	Name: alsa_output.pci-0000_00_1f.3.analog-stereo
	Description: Built-in Audio Analog Stereo
	Driver: PipeWire
	Properties:
		device.description = "Built-in Audio"
Sink #52
	State: RUNNING
	Name: raop_sink.Kitchen.local
	Description: Kitchen (AirPlay)
)";

class FakePactl {
public:
    FakePactl() {
        // The old PATH is kept so the destructor can put it back once the test ends.
        oldPath_ = qgetenv("PATH");
        // The script writes each call's arguments to `log` and answers `list` from the `sinks`
        // file and `get-default-sink` from the `default` file. `set-default-sink` overwrites
        // `default` with its second argument, and any other subcommand exits with status 1.
        const QString script = QStringLiteral(R"(#!/bin/sh
echo "$@" >> '%1/log'
case "$1" in
  list) cat '%1/sinks' ;;
  get-default-sink) cat '%1/default' ;;
  set-default-sink) printf '%s\n' "$2" > '%1/default' ;;
  *) exit 1 ;;
esac
)")
                                   .arg(dir_.path());
        write(QStringLiteral("pactl"), script);
        // The script must be executable for a PATH lookup to pick it up; only the owner gets
        // permissions.
        QFile::setPermissions(dir_.filePath(QStringLiteral("pactl")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("sinks"), QString::fromUtf8(sinks));
        // With the Kitchen sink as the default, the second entry of the parsed list is the one
        // expected to be checked.
        write(QStringLiteral("default"), QStringLiteral("raop_sink.Kitchen.local\n"));
        // The temporary directory goes first so its `pactl` shadows any installed one;
        // `/usr/bin:/bin` stay so the script can still run `cat`.
        qputenv("PATH", dir_.path().toLocal8Bit() + ":/usr/bin:/bin");
    }
    ~FakePactl() { qputenv("PATH", oldPath_); }
    // A failed ASSERT_TRUE here only returns from `write`, not from the calling test, but it still
    // marks the test failed.
    void write(const QString& name, const QString& text) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Returns an empty string when the file cannot be opened, for example `log` before any call
    // has been made.
    QString read(const QString& name) {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

TEST(AudioOutputs, ParsesSinksAndSkipsNamelessOnes) {
    // A sink block with no Name line is appended; the size of 2 shows that such a block is
    // dropped, while the extra Driver and Properties lines of the first sink are skipped.
    const auto outputs =
        AudioOutputs::parseSinks(QString::fromUtf8(sinks) + QStringLiteral("Sink #9\n\tState: IDLE\n"));
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].name, QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"));
    EXPECT_EQ(outputs[0].description, QStringLiteral("Built-in Audio Analog Stereo"));
    EXPECT_EQ(outputs[1].description, QStringLiteral("Kitchen (AirPlay)"));
}

TEST(RouteButton, MenuMarksTheDefaultAndChoosingMakesItTheDefault) {
    FakePactl pactl;
    QWidget root;
    RouteButton button(&root);
    root.show();
    QSignalSpy shown(&button, &RouteButton::menuShown);
    QSignalSpy chosen(&button, &RouteButton::routeChosen);
    ASSERT_FALSE(PanelState::pickerOpen());
    button.click();
    // The menu may arrive after `click()` returns, so the test waits for the signal for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 10000));
    ASSERT_NE(button.menu(), nullptr);
    EXPECT_TRUE(PanelState::pickerOpen());
    const auto actions = button.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Built-in Audio Analog Stereo"));
    // The checks follow the fake's `default` file: only the Kitchen sink is marked.
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    button.click(); // a second click while the menu shows opens no second menu
    // A short spin of the event loop gives a stray second `menuShown` the chance to arrive before
    // the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(shown.size(), 1);

    actions[0]->trigger();
    button.menu()->close();
    // The flag is false straight after `close()`, before the chosen route has been confirmed.
    EXPECT_FALSE(PanelState::pickerOpen());
    // `routeChosen` is awaited because setting the default goes through the fake `pactl`; the
    // `default` file and the log then show that the sink name reached it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, 10000));
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"));
    EXPECT_EQ(pactl.read(QStringLiteral("default")).trimmed(),
              QStringLiteral("alsa_output.pci-0000_00_1f.3.analog-stereo"));
    EXPECT_TRUE(pactl.read(QStringLiteral("log")).contains(QStringLiteral("set-default-sink alsa_output")));
}

// The menu opens below the button, or above it where the screen has no room below; it never
// lies over the button it belongs to.
TEST(RouteButton, MenuOpensBesideTheButtonNeverOverIt) {
    FakePactl pactl;
    // At y 100 the menu is expected below the button, and at y 770 above it; the 400 split further
    // down sorts the two cases.
    for (const int y : {100, 770}) {
        QWidget root;
        root.setGeometry(300, y, 40, 24);
        RouteButton button(&root);
        root.show();
        QSignalSpy shown(&button, &RouteButton::menuShown);
        button.click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 10000));
        QMenu* menu = button.menu();
        ASSERT_NE(menu, nullptr);
        // The anchor is built in global coordinates because the menu's geometry is a top-level
        // one.
        const QRect anchor(button.mapToGlobal(QPoint(0, 0)), button.size());
        const QRect opened = menu->geometry();
        EXPECT_FALSE(opened.intersects(anchor)) << y;
        // QRect::bottom() is top plus height minus one, so "directly below" means top ==
        // anchor.bottom() + 1, and "directly above" means bottom + 1 == anchor.top().
        if (y < 400)
            EXPECT_EQ(opened.top(), anchor.bottom() + 1);
        else
            EXPECT_EQ(opened.bottom() + 1, anchor.top());
        EXPECT_TRUE(menu->screen()->availableGeometry().contains(opened)) << y;
        menu->close();
        // Closing clears the flag each time, so the next pass starts from false again.
        EXPECT_FALSE(PanelState::pickerOpen());
    }
}

TEST(RouteButton, WithoutPactlOnlyTheIconShows) {
    QTemporaryDir empty;
    // PATH holds only an empty directory, so no `pactl` can be found.
    const test::ScopedPath path(empty.path().toLocal8Bit());
    QWidget root;
    RouteButton button(&root);
    root.show();
    QSignalSpy shown(&button, &RouteButton::menuShown);
    EXPECT_FALSE(AudioOutputs::available());
    button.click();
    // 50 ms lets any menu that would open do so before the spy is checked.
    QTest::qWait(50);
    EXPECT_EQ(shown.size(), 0);
    EXPECT_FALSE(PanelState::pickerOpen());
    EXPECT_EQ(button.sizeHint(), QSize(16, 16));
}

TEST(RouteButton, FailingPactlOpensNoMenu) {
    FakePactl pactl;
    // Only the script's contents are replaced, so it keeps the execute permission from the
    // constructor and now fails on every call.
    pactl.write(QStringLiteral("pactl"), QStringLiteral("#!/bin/sh\nexit 1\n"));
    QWidget root;
    RouteButton button(&root);
    root.show();
    QSignalSpy shown(&button, &RouteButton::menuShown);
    AudioOutputs outputs;
    bool answered = false;
    // A failing `pactl` must still answer, with an empty list; the test waits for that answer
    // before clicking.
    outputs.list([&](const QList<AudioOutput>& list) {
        answered = true;
        EXPECT_TRUE(list.isEmpty());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    button.click();
    QTest::qWait(100);
    EXPECT_EQ(shown.size(), 0);
}

} // namespace
