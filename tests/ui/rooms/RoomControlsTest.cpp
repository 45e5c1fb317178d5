// The rooms' controls that need no speakers: the EQ slider's mapping and input, the footer's
// keyboard targets and row actions, the searching tile's wait and the banners' callbacks.
#include "core/Texts.h"
#include "platform/Haptics.h"
#include "support/FakeFooterSettings.h"
#include "support/ManualTime.h"
#include "support/QtPrinters.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/HUDPreview.h"
#include "ui/kit/Hoverable.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/MiniSwitch.h"
#include "ui/kit/PanelPresence.h"
#include "ui/kit/SectionReveal.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Tile.h"
#include "ui/rooms/CrashBanner.h"
#include "ui/rooms/EQSlider.h"
#include "ui/rooms/ErrorBanner.h"
#include "ui/rooms/FooterRowFrame.h"
#include "ui/rooms/KeyboardFooter.h"
#include "ui/rooms/RoomSoundView.h"
#include "ui/rooms/SearchingTile.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each case puts the pointer at x on a slider 216 wide and 16 high and expects an integer from -10
// to 10. Worked: x = 113 gives f = (113 - 8) / 200 = 0.525 and -10 + 20 · 0.525 = 0.5, which the
// test expects to round up to 1. The position checks at the end run the mapping the other way.
TEST(EQSlider, MapsThePointerToAValue) {
    // Width 216 and height 16: track length 200, so x = 8 + 200 f.
    struct Case {
        // The pointer in points from the slider's left edge, before any clamping.
        double x;
        int value;
    };
    // The NaN row expects the lowest value, so a pointer that is not a number still yields a
    // defined step.
    const Case cases[] = {
        {0, -10},  // left of the first position
        {8, -10},  // f = 0
        {108, 0},  // f = 0.5, the centre
        {113, 1},  // f = 0.525: halves round away from zero
        {103, -1}, // f = 0.475
        {208, 10}, // f = 1
        {400, 10}, // right of the last position
        {std::numeric_limits<double>::quiet_NaN(), -10},
    };
    // Streaming c.x into the message names the failing row, since the loop gives no other way to
    // tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(EQSlider::valueAt(c.x, 216, 16), c.value) << c.x;
    // Value 0 sits halfway along the 200-point track: 8 + 100 = 108.
    EXPECT_DOUBLE_EQ(EQSlider::position(0, 216, 16), 108);
    // Too narrow for a track: every value lies within one point.
    EXPECT_DOUBLE_EQ(EQSlider::position(-10, 10, 16), 8);
    // At width 10 the two 8-point insets leave no track, and the ends come out at 8 and 9.
    EXPECT_DOUBLE_EQ(EQSlider::position(10, 10, 16), 9);
}

// Three behaviours on one slider: a click on the current value emits nothing, a double-click
// resets to 0 when it is released, and steps past either end emit the end value.
TEST(EQSlider, ReportsOnlyNewValuesResetsOnDoubleClickAndClampsSteps) {
    EQSlider slider(16);
    // The widget gets the same 216 by 16 that the static helpers are given, so position() yields
    // points that land on the knob.
    slider.resize(216, 16);
    QSignalSpy changed(&slider, &EQSlider::changed);
    // setValue emits nothing: the spy is already attached and still reads zero after the press, so
    // only user input counts as a change.
    slider.setValue(3);
    // y = 8 is the vertical middle of the 16-point height, and x is the knob's own centre for
    // value 3.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(int(EQSlider::position(3, 216, 16)), 8));
    EXPECT_EQ(changed.count(), 0); // a click on the knob's own value
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(int(EQSlider::position(3, 216, 16)), 8));
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, QPoint(int(EQSlider::position(3, 216, 16)), 8));
    EXPECT_EQ(changed.count(), 0); // the reset comes when the second click ends
    // Only this release emits, and it emits exactly once, with 0.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(int(EQSlider::position(3, 216, 16)), 8));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);

    // Clears the reset's emission so the step checks below count only their own signals.
    changed.clear();
    // At 10 an increment cannot go higher. The test expects one emission of 10 rather than 11 or
    // none, and then the same at the other end with -10.
    slider.setValue(10);
    slider.increment();
    slider.setValue(-10);
    slider.decrement();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0].at(0).toInt(), 10);
    EXPECT_EQ(changed[1].at(0).toInt(), -10);
}

// A drag ticks once each time it arrives at the centre; holding there or a double-click reset
// does not tick.
TEST(EQSlider, LandingOnTheCentreTicksOnce) {
    // The same geometry as above, so at(value) hits the point where each value lies.
    EQSlider slider(16);
    slider.resize(216, 16);
    // Feeding changed back into setValue makes the slider follow the drag, so value() and the tick
    // counting see each value the pointer reaches.
    QObject::connect(&slider, &EQSlider::changed, &slider, &EQSlider::setValue);
    const auto at = [](int value) { return QPoint(int(EQSlider::position(value, 216, 16)), 8); };
    slider.setValue(-3);
    // Haptics::alignments() is a running count shared by the whole process, so the test compares
    // differences against this starting value.
    const int before = Haptics::alignments();
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(-3));
    // Arrivals at 0 come at the second, fifth and seventh moves. The third move stays at 0, which
    // is a hold rather than an arrival, so three ticks are expected.
    for (const int value : {-1, 0, 0, 2, 0, -2, 0})
        QTest::mouseMove(&slider, at(value));
    // Releasing at 0, where the drag already is, adds no tick.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0));
    EXPECT_EQ(Haptics::alignments() - before, 3);
    EXPECT_EQ(slider.value(), 0);

    slider.setValue(5);
    // The double-click reset moves 5 to 0. The count below is still 3, so a reset is not an
    // arrival.
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, at(5));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(5));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(Haptics::alignments() - before, 3);
}

TEST(EQSlider, AssistiveTechnologySeesTheNumberAndStepsIt) {
    EQSlider slider(16);
    QSignalSpy changed(&slider, &EQSlider::changed);
    slider.setValue(-4);
    // The interface Qt's accessibility layer hands to assistive tools; it must expose both the
    // value and the action interfaces.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->valueInterface(), nullptr);
    // The value text is the plain signed number, with no plus sign for negatives and no unit.
    EXPECT_EQ(element->text(QAccessible::Value), u"-4"_s);
    EXPECT_EQ(element->valueInterface()->currentValue().toInt(), -4);
    // The increase action steps by one, from -4 to -3, and reports it through the same changed
    // signal the mouse uses.
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), -3);
}

// Positive values get an explicit plus sign, zero gets none, and negatives keep their minus.
TEST(RoomSoundView, ValueTexts) {
    EXPECT_EQ(RoomSoundView::valueText(3), u"+3"_s);
    EXPECT_EQ(RoomSoundView::valueText(0), u"0"_s);
    EXPECT_EQ(RoomSoundView::valueText(-4), u"-4"_s);
}

// Each test gets a fresh FooterEnvironment. The reference members are short names for its parts
// and must stay declared after fixture, because members are initialised in declaration order.
class Footer : public ::testing::Test {
protected:
    test::FooterEnvironment fixture;
    KeyboardFocus& focus = fixture.focus;
    test::FakeFooterSettings& settings = fixture.settings;
    RoomsEnvironment& env = fixture.env;
};

// A footer is keyed for a row only when shortcuts are open, focus is on the footer, and the
// focused row index is the asked row. A missing row with no question stands for the close button.
TEST_F(Footer, KeyedOnlyWhileOpenAndFocusedOnThatRow) {
    KeyboardFooter footer(env);
    struct Case {
        bool onFooter;
        bool open;
        // The focused row as an index; cases 2 and 3 below show index 2 is the volume keys row and
        // 3 the login row.
        std::optional<int> footerRow;
        // The row asked about, or none for the close button.
        std::optional<FooterRow> asked;
        bool keyed;
    };
    const Case cases[] = {
        {true, true, std::nullopt, std::nullopt, true}, // the close button
        {true, true, 2, std::nullopt, false},
        {true, true, 2, FooterRow::volumeKeys, true},
        {true, true, 2, FooterRow::login, false},
        {true, false, 2, FooterRow::volumeKeys, false}, // collapsed: nothing
        {false, true, 2, FooterRow::volumeKeys, false},
        {true, true, 7, FooterRow::health, false}, // out of range: no row
    };
    // One footer serves every case, so keyed() must read the focus state at each call rather than
    // at construction.
    for (const Case& c : cases) {
        focus.setShortcutsOpen(c.open);
        focus.setOnFooter(c.onFooter);
        focus.setFooterRow(c.footerRow);
        // The five values are printed on failure to identify the case.
        EXPECT_EQ(footer.keyed(c.asked), c.keyed)
            << c.onFooter << c.open << c.footerRow.value_or(-1) << (c.asked ? int(*c.asked) : -1);
    }
    focus.setShortcutsOpen(true);
    focus.setOnFooter(true);
    // Index 3 matches the login row's frame but not the hot key row's, so each frame asks about
    // its own row.
    focus.setFooterRow(3);
    EXPECT_TRUE(footer.rowFrame(FooterRow::login)->keyed());
    EXPECT_FALSE(footer.rowFrame(FooterRow::hotKey)->keyed());
}

TEST_F(Footer, CollapsedItIsOneButtonThatOpensIt) {
    KeyboardFooter footer(env);
    // The collapsed button is found as the parent of the icon named "more".
    auto* collapsed = footer.findChild<BundleIcon*>(u"more"_s)->parentWidget();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(collapsed);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), L(u"Shortcuts und Einstellungen"_s));
    ASSERT_NE(element->actionInterface(), nullptr);
    // Exactly one action is offered, press, so tools do not list anything else.
    EXPECT_EQ(element->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing through accessibility opens the shortcuts just as a click would, by changing the
    // shared focus state.
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(focus.shortcutsOpen());
}

TEST_F(Footer, TheVolumePreviewFollowsTheDesktopsWishForLessMotion) {
    FixedMotionPreference motion(true);
    // Set on env before the footer is built, so the footer is constructed with this preference.
    env.motion = &motion;
    KeyboardFooter footer(env);
    auto* preview = footer.findChild<HUDPreview*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->reduceMotion());
    // Changing the preference after construction reaches the preview, so the preview follows it
    // while the footer lives.
    motion.setReduced(false);
    EXPECT_FALSE(preview->reduceMotion());
}

TEST_F(Footer, OpensAtOnceForAFocusChangeMarkedAsNotAnimated) {
    test::ManualTime time;
    KeyboardFooter footer(env);
    footer.show();
    // Lets anything started when the footer was shown run to its end before the focus changes.
    time.advance(1s);
    // The non-animated window brackets both changes: shortcuts open and focus on the footer.
    focus.setAnimated(false);
    focus.setShortcutsOpen(true);
    focus.setOnFooter(true);
    focus.setAnimated(true);
    // The reveal is neither running nor partial: it sits at full progress right away.
    EXPECT_FALSE(footer.panelReveal().running());
    EXPECT_DOUBLE_EQ(footer.panelReveal().progress(), 1);
    // An animated change still animates.
    focus.setShortcutsOpen(false);
    EXPECT_TRUE(footer.panelReveal().running());
}

TEST_F(Footer, TheHotKeyCapsTooltipIsTheKitsBubbleAboveIt) {
    KeyboardFooter footer(env);
    auto* cap = footer.findChild<QAbstractButton*>(u"hotKeyCap"_s);
    ASSERT_TRUE(cap);
    EXPECT_TRUE(cap->toolTip().isEmpty()); // not the desktop's tooltip
    auto* hover = cap->findChild<Hoverable*>();
    ASSERT_TRUE(hover);
    // The kit's bubble is placed above the cap, not below.
    EXPECT_TRUE(hover->options().above);
    EXPECT_EQ(hover->options().tooltip, L(u"Klicken zum Ändern"_s));
    // Starting a recording swaps the tooltip text while the hover object stays the same.
    settings.setRecording(true);
    EXPECT_EQ(hover->options().tooltip, L(u"Esc bricht ab"_s));
}

TEST_F(Footer, EveryHintsTextStartsAtTheSamePlaceInItsColumn) {
    KeyboardFooter footer(env);
    focus.setShortcutsOpen(true);
    focus.setHintsOpen(true);
    // 344 points wide, the same width the highlight test below uses.
    footer.resize(344, 600);
    footer.show();
    // Lets pending show and layout events run before the geometry is read.
    QApplication::processEvents();
    auto* hints = footer.findChild<QWidget*>(u"hints"_s);
    ASSERT_TRUE(hints);
    // Forces the grid's layout to place its children now, so the lefts read below are final.
    hints->layout()->activate();
    // Each entry is one cap and its text; the caps ("Ctrl" with its arrows too) are as wide.
    QList<int> capWidths;
    QList<int> textLefts;
    // Each direct child of the grid is one entry, holding one cap and its text.
    for (QWidget* entry : hints->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const auto caps = entry->findChildren<KeyCap*>();
        ASSERT_EQ(caps.size(), 1);
        capWidths.append(caps.first()->sizeHint().width());
        // Every direct child of an entry other than its cap counts as text, and its left edge is
        // collected.
        for (QWidget* text : entry->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (text != caps.first())
                textLefts.append(text->geometry().left());
    }
    // Nine entries. Every cap's width hint must equal the first's, and every text's left edge must
    // equal the first text's.
    ASSERT_EQ(capWidths.size(), 9);
    EXPECT_EQ(capWidths.count(capWidths.first()), 9)
        << QList<int>(capWidths).size() << " " << capWidths.first() << " " << capWidths.last();
    EXPECT_EQ(textLefts.count(textLefts.first()), textLefts.size())
        << ::testing::PrintToString(std::vector<int>(textLefts.begin(), textLefts.end()));
}

// The rows' texts line up with the heading and the hint grid's caps; their highlights reach 6
// points beyond them to the sides and 4 above and below, into the footer's padding, uncut.
TEST_F(Footer, RowHighlightsReachBeyondTheColumnTheTextsLineUpOn) {
    focus.setShortcutsOpen(true);
    focus.setHintsOpen(true);
    KeyboardFooter footer(env); // open from the start, without a transition
    // The natural height, so nothing is squeezed and every row has its own height.
    footer.resize(344, footer.sizeHint().height());
    footer.show();
    QApplication::processEvents();
    // Maps a widget's rectangle into footer coordinates, whatever its nesting.
    const auto rectIn = [&](const QWidget* widget) {
        return QRect(widget->mapTo(&footer, QPoint(0, 0)), widget->size());
    };
    // The content column is the footer's rectangle minus its padding; the texts must line up on
    // its left edge.
    const QRect column = footer.rect().marginsRemoved(KeyboardFooter::padding);
    // Found by its text. If several labels match, the last one found is kept.
    QLabel* heading = nullptr;
    for (QLabel* label : footer.findChildren<QLabel*>())
        if (label->text() == L(u"Einstellungen"_s))
            heading = label;
    ASSERT_TRUE(heading);
    EXPECT_EQ(rectIn(heading).left(), column.left());
    const auto caps = footer.findChild<QWidget*>(u"hints"_s)->findChildren<KeyCap*>();
    ASSERT_FALSE(caps.isEmpty());
    EXPECT_EQ(rectIn(caps.first()).left(), column.left());
    for (const FooterRow row :
         {FooterRow::hints, FooterRow::hotKey, FooterRow::volumeKeys, FooterRow::login, FooterRow::health}) {
        FooterRowFrame* frame = footer.rowFrame(row);
        auto* caption = frame->findChild<QLabel*>();
        const QRect text = rectIn(caption);
        EXPECT_EQ(text.left(), column.left()) << int(row);
        const QRect highlight = rectIn(frame);
        // The highlight is the frame itself, so its edges lie 6 points outside the column on both
        // sides.
        EXPECT_EQ(highlight.left(), column.left() - 6) << int(row);
        EXPECT_EQ(highlight.right(), column.right() + 6) << int(row);
        // The frame's visible region equals its whole rectangle, so no parent clips the highlight
        // where it reaches into the padding.
        EXPECT_EQ(frame->visibleRegion(), QRegion(frame->rect())) << int(row); // drawn whole
        // The row takes its content's height (at least 18 points); the highlight reaches 4 past it.
        int content = 18;
        for (QWidget* part : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (part->isVisibleTo(frame))
                content = std::max(content, part->sizeHint().height());
        // 4 above and 4 below the content. Worked: with content 18 the frame is 26 high.
        EXPECT_EQ(highlight.height(), content + 8) << int(row);
    }
    const QRect last = rectIn(footer.rowFrame(FooterRow::health));
    // The last row's highlight ends 4 points into the bottom padding rather than at the column's
    // edge.
    EXPECT_EQ(last.bottom(), column.bottom() + 4);
}

TEST_F(Footer, RecordingKeepsItExpandedWithThePillsCorners) {
    KeyboardFooter footer(env);
    // A new footer starts collapsed; recording alone is enough to expand it.
    EXPECT_FALSE(footer.expanded());
    settings.setRecording(true);
    EXPECT_TRUE(footer.expanded());
    // While only recording, the radius is 99. Opening shortcuts and hints brings it down to 20.
    EXPECT_DOUBLE_EQ(footer.cornerRadius(), 99);
    focus.setShortcutsOpen(true);
    focus.setHintsOpen(true);
    EXPECT_DOUBLE_EQ(footer.cornerRadius(), 20);
    // The close button ends the shortcuts and the recording but leaves hintsOpen as it was.
    static_cast<QAbstractButton*>(footer.closeButton())->click();
    EXPECT_FALSE(focus.shortcutsOpen());
    EXPECT_FALSE(settings.recording());
    EXPECT_TRUE(focus.hintsOpen()); // the grid comes back with the next expansion
    focus.setOnFooter(true);
    // With focus on the footer the background fill is 0.08.
    EXPECT_DOUBLE_EQ(footer.backgroundFill(), 0.08);
}

TEST_F(Footer, RowClicksRunTheirActions) {
    KeyboardFooter footer(env);
    focus.setShortcutsOpen(true);
    footer.resize(300, 400);
    footer.show();
    // Clicks 10 points in from the left, at the frame's vertical middle, so the click lands on the
    // row rather than on a control at its trailing end.
    const auto click = [&](FooterRow row) {
        FooterRowFrame* frame = footer.rowFrame(row);
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(10, frame->height() / 2));
    };
    // The hints row changes only focus state, so it leaves no entry in settings.calls.
    click(FooterRow::hints);
    EXPECT_TRUE(focus.hintsOpen());
    EXPECT_TRUE(footer.hintsShown());
    // Two clicks toggle recording on and then off, which gives the first two entries.
    click(FooterRow::hotKey);
    click(FooterRow::hotKey);
    click(FooterRow::volumeKeys);
    click(FooterRow::login);
    click(FooterRow::health);
    // settings.calls records each settings call in order, one per row click. The volume keys click
    // writes 0, turning off the stored value.
    EXPECT_EQ(settings.calls, (QStringList{u"recording 1"_s, u"recording 0"_s, u"volumeKeys 0"_s,
                                           u"login 1"_s, u"health"_s}));
}

TEST_F(Footer, TheAccessibilityNoticeShowsOnlyForUngrantedVolumeKeys) {
    struct Case {
        bool available;
        bool volumeKeys;
        bool trusted;
        bool shown;
    };
    const Case cases[] = {
        {true, true, false, true},
        {true, true, true, false}, // X11 grabs need no grant
        {true, false, false, false},
        {false, true, false, false}, // no global keys at all
    };
    for (const Case& c : cases) {
        settings.available = c.available;
        settings.trusted = c.trusted;
        // Written only when it differs, so the stored value matches the case without a needless
        // change.
        if (settings.volumeKeys() != c.volumeKeys)
            settings.setVolumeKeys(c.volumeKeys);
        // A new footer for each case, so the notice reflects that case's settings from
        // construction on.
        KeyboardFooter footer(env);
        EXPECT_EQ(footer.accessibilityNoticeShown(), c.shown);
    }
}

TEST_F(Footer, TheNoticeAsksEachSecondAndStaysGoneOnceGranted) {
    test::ManualTime time;
    settings.trusted = false;
    KeyboardFooter footer(env);
    EXPECT_TRUE(footer.accessibilityNoticeShown());
    // The grant is not seen at once: it shows on the next poll, one second after construction.
    settings.trusted = true;
    // 999 ms is one short of the poll, so the notice is still up; the next millisecond reaches it.
    Clock::advance(999ms);
    EXPECT_TRUE(footer.accessibilityNoticeShown());
    Clock::advance(1ms);
    EXPECT_FALSE(footer.accessibilityNoticeShown());
    // Revoking trust and signalling a change do not bring the notice back once it has gone, and no
    // poll timer remains.
    settings.trusted = false;
    emit settings.changed();
    EXPECT_FALSE(footer.accessibilityNoticeShown());
    EXPECT_EQ(Clock::pendingCount(), 0); // no poll while the notice is gone
}

TEST_F(Footer, TheNoticesButtonAsksForTheKeysAtOnce) {
    test::ManualTime time;
    settings.trusted = false;
    KeyboardFooter footer(env);
    ASSERT_TRUE(footer.accessibilityNoticeShown());
    auto* allow = footer.findChild<QAbstractButton*>(u"allowKeys"_s);
    ASSERT_TRUE(allow);
    // The click records askForKeys at once rather than waiting for the next one-second poll.
    allow->click();
    EXPECT_TRUE(settings.calls.contains(u"askForKeys"_s));
}

// Greyed as drawn: the "on" track keeps its accent only faintly, and the switch takes no click.
TEST_F(Footer, WithoutGlobalKeysTheVolumeKeysSwitchIsGreyed) {
    settings.available = false;
    KeyboardFooter footer(env);
    footer.setPalette(Ink::palette(Scheme::Dark));
    auto* toggle = footer.findChild<MiniSwitch*>(u"volumeKeys"_s);
    ASSERT_TRUE(toggle);
    // The switch is still checked while disabled, so the picture shows the on track in its greyed
    // form.
    ASSERT_TRUE(toggle->isChecked());
    const QColor ground = Ink::palette(Scheme::Dark).color(QPalette::Window);
    // Renders the switch at ratio 2 on the panel's ground and measures the track's blue-minus-red
    // tint.
    const auto blueness = [&] {
        QImage image(toggle->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        toggle->render(&image);
        // Device pixel (8, 14) at ratio 2 is the point (4, 7).
        const QColor c = image.pixelColor(8, 14); // on the track, clear of the knob
        // Subtracting the ground's own tint leaves only what the track adds.
        return (c.blue() - c.red()) - (ground.blue() - ground.red());
    };
    EXPECT_FALSE(toggle->isEnabled());
    const int greyed = blueness();
    settings.available = true;
    // Becoming available takes effect on the changed signal, without building a new footer.
    emit settings.changed();
    EXPECT_TRUE(toggle->isEnabled());
    const int shown = blueness();
    // The full accent must exceed 150. The greyed track must keep more than 20 yet stay under half
    // the full value.
    EXPECT_GT(shown, 150);
    EXPECT_GT(greyed, 20);
    EXPECT_LT(greyed, shown / 2);
}

// Without global keys no shortcut can be recorded: the hot key row shows its dash in a cap that
// a click neither presses nor sets recording, with no tooltip offering a change, also where a
// recording was asked for before.
TEST_F(Footer, WithoutGlobalKeysTheHotKeyCapShowsTheDashAndRecordsNothing) {
    test::ManualTime time;
    // The label the settings report for the hot key; both footers show it.
    settings.label = u"–"_s;
    focus.setShortcutsOpen(true);
    // Builds, sizes and shows a footer on the dark palette, then advances one second so it is
    // settled before it is pictured.
    const auto make = [&] {
        auto footer = std::make_unique<KeyboardFooter>(env);
        footer->setPalette(Ink::palette(Scheme::Dark));
        footer->resize(344, 400);
        footer->show();
        time.advance(1s);
        return footer;
    };
    // Waits another second before rendering so any hover or press fade has ended, then draws the
    // cap on the dark ground.
    const auto picture = [&](QWidget* cap) {
        time.advance(1s);
        QImage image(cap->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Ink::palette(Scheme::Dark).color(QPalette::Window));
        cap->render(&image);
        return image;
    };
    // The first footer has global keys, so its cap gives the reference picture of the dash.
    const auto working = make();
    const QImage dash = picture(working->findChild<QAbstractButton*>(u"hotKeyCap"_s));
    // Hidden but still alive for the rest of the test.
    working->hide();

    // Set before the second footer is built, so that footer starts without global keys.
    settings.available = false;
    const auto footer = make();
    auto* cap = footer->findChild<QAbstractButton*>(u"hotKeyCap"_s);
    ASSERT_TRUE(cap);
    FooterRowFrame* row = footer->rowFrame(FooterRow::hotKey);
    // The tooltip option is empty.
    EXPECT_FALSE(cap->findChild<Hoverable*>()->options().tooltip) << "no \"Klicken zum Ändern\"";
    // Clicks on the cap and on its row make no settings call, so no recording starts.
    QTest::mouseClick(cap, Qt::LeftButton, {}, cap->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    EXPECT_EQ(settings.calls, QStringList());
    EXPECT_EQ(cap->text(), u"–"_s);
    // Pixel equality with the working footer's cap: the cap looks the same even though it takes no
    // click.
    EXPECT_EQ(picture(cap), dash) << "the dash is drawn, unlit";

    // Whatever started a recording, the cap still shows the dash and offers nothing.
    settings.setRecording(true);
    // A recording set from outside changes neither the text, the tooltip nor the picture.
    EXPECT_EQ(cap->text(), u"–"_s);
    EXPECT_FALSE(cap->findChild<Hoverable*>()->options().tooltip) << "no \"Esc bricht ab\"";
    EXPECT_EQ(picture(cap), dash);
}

TEST_F(Footer, TheVolumePreviewWaitsForTheHoverDelay) {
    test::ManualTime time;
    KeyboardFooter footer(env);
    focus.setShortcutsOpen(true);
    QWidget* row = footer.volumeKeysBlock();
    // Plain enter and leave events, sent straight to the row.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &enter);
    // The first visit ends after 300 ms. The second starts its wait from zero, so at 300 ms there
    // is no preview and at 350 there is: the delay lies between the two.
    Clock::advance(300ms);
    QCoreApplication::sendEvent(row, &leave);
    QCoreApplication::sendEvent(row, &enter); // a new visit starts a fresh wait
    Clock::advance(300ms);
    EXPECT_FALSE(footer.volumePreview());
    Clock::advance(50ms);
    EXPECT_TRUE(footer.volumePreview());
    const auto* preview = footer.findChild<HUDPreview*>();
    ASSERT_NE(preview, nullptr);
    // Advances the manual time so the fade-in runs through.
    time.advance(300ms); // it fades in
    EXPECT_TRUE(preview->isVisibleTo(&footer));
    QCoreApplication::sendEvent(row, &leave);
    // Leaving drops the preview flag at once; the widget only disappears once the 220 ms fade has
    // run.
    EXPECT_FALSE(footer.volumePreview());
    time.advance(220ms); // and out
    EXPECT_FALSE(preview->isVisibleTo(&footer));
}

TEST(SearchingTile, HintsAfterTenShownSecondsAndStartsOverWhenHidden) {
    test::ManualTime time;
    PanelPresence presence;
    RoomsEnvironment env;
    env.presence = &presence;
    SearchingTile tile(env);
    // Built while the panel is hidden, so the ten-second wait has not started even after 20 s.
    Clock::advance(20s); // built while the panel is hidden: keeps searching
    EXPECT_FALSE(tile.searchedLong());

    // Shown for 5 s and then hidden: hiding clears the wait.
    presence.setShown(true);
    Clock::advance(5s);
    presence.setShown(false);
    EXPECT_FALSE(tile.searchedLong());
    presence.setShown(true);
    // 9999 ms of the new showing is one short of ten seconds; the next millisecond switches the
    // text to the hint.
    Clock::advance(9999ms);
    EXPECT_FALSE(tile.searchedLong());
    EXPECT_EQ(tile.text(), L(u"Tamber sucht in deinem WLAN."_s));
    Clock::advance(1ms);
    EXPECT_TRUE(tile.searchedLong());
    EXPECT_EQ(tile.text(), L(u"Nichts gefunden. Ist lokales Netzwerk erlaubt?"_s));
    // Hiding clears the hint at once.
    presence.setShown(false);
    EXPECT_FALSE(tile.searchedLong());
}

// The searching tile on a tile, searching (with its spinner) and with the hint, in both
// schemes, for people to look at.
TEST(SearchingTile, DrawsBothStatesInBothSchemes) {
    test::ManualTime time;
    PanelPresence presence;
    RoomsEnvironment env;
    env.presence = &presence;
    env.openNetworkSettings = [] {};
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR "/panel-parts");
    QDir().mkpath(folder);
    for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        Tile tile;
        tile.setPalette(Ink::palette(scheme));
        // Added to the tile's column, which then holds it; the tile lives only for this scheme's
        // pass.
        auto* searching = new SearchingTile(env);
        tile.column()->addWidget(searching);
        tile.resize(344, tile.sizeHint().height());
        tile.show();
        // Shown after the tile is on screen, so the wait starts here for each scheme.
        presence.setShown(true);
        const auto picture = [&](const QString& name) {
            // As tall as the panel's fixed width lays it out (the texts wrap only when too long).
            tile.resize(344, tile.layout()->totalHeightForWidth(344));
            QImage image(tile.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(scheme == Scheme::Dark ? QColor(33, 33, 33) : Qt::white);
            // Only DrawChildren is passed, so the image keeps the ground filled above.
            tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const QString suffix = scheme == Scheme::Dark ? u"-dark"_s : u"-light"_s;
            EXPECT_TRUE(image.save(folder + u'/' + name + suffix + u".png"_s));
        };
        time.advance(400ms);
        EXPECT_TRUE(searching->findChild<Spinner*>()->turning());
        picture(u"searching-tile"_s);
        // 400 ms plus 10 s is past the ten-second wait, so the second picture shows the hint.
        time.advance(10s);
        picture(u"searching-tile-hint"_s);
        // presence is shared across passes; hiding it resets the wait before the next scheme's
        // tile is built.
        presence.setShown(false);
    }
}

// A banner is as tall as its text with the frame's margins: the dismiss button's hover padding
// reaches beyond the line without making the row taller. The button sits on the first line at
// the trailing end, also when a long message wraps.
TEST(Banners, AreAsTallAsTheirTextAndKeepTheDismissButtonOnTheFirstLine) {
    ErrorBanner shortOne(u"Die Box antwortet nicht."_s, [] {});
    ErrorBanner longOne(u"Die Box im Wohnzimmer antwortet nicht mehr auf Anfragen; bitte prüfe, ob sie "
                        u"eingeschaltet und mit dem Netzwerk verbunden ist."_s,
                        [] {});
    CrashBanner crash([] {}, [] {});
    // The crash banner and both error banners share BannerFrame, so one loop checks them all.
    for (BannerFrame* banner : std::initializer_list<BannerFrame*>{&shortOne, &crash, &longOne}) {
        // Sized by heightForWidth at 320, which is what the height check below relies on.
        banner->resize(320, banner->heightForWidth(320));
        banner->show();
        banner->layout()->activate();
        auto* message = banner->findChild<QLabel*>(u"message"_s);
        auto* dismiss = banner->findChild<QWidget*>(u"dismiss"_s);
        // One line's height, rounded up to whole points.
        const int line = static_cast<int>(std::ceil(QFontMetricsF(message->font()).height()));
        EXPECT_EQ(banner->height(), message->height() + 16) << banner->text().toStdString();
        // Only the long message wraps to two lines or more.
        EXPECT_EQ(message->height() >= 2 * line, banner == &longOne) << banner->text().toStdString();
        const QRect button = dismiss->geometry();
        EXPECT_TRUE(banner->rect().contains(button)) << banner->text().toStdString();
        // The button is centred on the first line, within one point, even when the message wraps.
        EXPECT_NEAR(button.center().y(), message->geometry().top() + line / 2.0, 1.0);
        // QRect's right() is inclusive, hence the + 1. Worked: at width 320 the button's right
        // edge is at 320 - 10 + 4 = 314.
        EXPECT_EQ(button.right() + 1, banner->width() - 10 + 4); // 4 points into the margin
    }

    // The three, one below the other, in both schemes, for people to look at.
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR "/panel-parts");
    QDir().mkpath(folder);
    for (Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        // The three heights plus two gaps of 8, at ratio 2.
        QImage image(QSize(320, shortOne.height() + crash.height() + longOne.height() + 16) * 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(scheme == Scheme::Dark ? QColor(33, 33, 33) : Qt::white);
        int top = 0;
        for (BannerFrame* banner : std::initializer_list<BannerFrame*>{&shortOne, &crash, &longOne}) {
            banner->setPalette(Ink::palette(scheme));
            banner->render(&image, QPoint(0, top), QRegion(), QWidget::DrawChildren);
            // Leaves 8 points between one banner and the next.
            top += banner->height() + 8;
        }
        EXPECT_TRUE(image.save(folder + u"/banners-"_s + (scheme == Scheme::Dark ? u"dark"_s : u"light"_s) +
                               u".png"_s));
    }
}

TEST(Banners, CallTheirCallbacks) {
    int dismissed = 0;
    int sent = 0;
    ErrorBanner error(u"Die Box antwortet nicht."_s, [&] { ++dismissed; });
    error.findChild<QAbstractButton*>(u"dismiss"_s)->click();
    // The crash banner's dismiss adds 10, so the total of 11 shows that each banner called its own
    // dismiss once.
    CrashBanner crash([&] { ++sent; }, [&] { dismissed += 10; });
    crash.findChild<QAbstractButton*>(u"send"_s)->click();
    crash.findChild<QAbstractButton*>(u"dismiss"_s)->click();
    EXPECT_EQ(dismissed, 11);
    EXPECT_EQ(sent, 1);
}

} // namespace
