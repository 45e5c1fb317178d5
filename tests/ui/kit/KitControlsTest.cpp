// The kit's controls: volume slider mapping and drag, step button, sound toggle, editable name,
// the blur-and-fade transition at both ends, key caps, status dots and action menu items.
#include "support/ManualTime.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/ActionMenuItem.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/ChangeFade.h"
#include "ui/kit/EditableName.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Motion.h"
#include "ui/kit/SoundToggle.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/StepButton.h"
#include "ui/kit/VolumeSlider.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

QImage grabImage(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

TEST(VolumeSliderGeometry, SquareRootFillAndItsInverse) {
    const double w = 300, h = 30, track = 270;
    EXPECT_DOUBLE_EQ(VolumeSlider::track(w, h), track);
    EXPECT_DOUBLE_EQ(VolumeSlider::fillWidth(25, w, h), track / 2 + h); // end halfway along the track
    EXPECT_DOUBLE_EQ(VolumeSlider::fillWidth(0, w, h), h);              // a circle at the leading end
    EXPECT_DOUBLE_EQ(VolumeSlider::fillWidth(100, w, h), w);
    EXPECT_FALSE(VolumeSlider::gripVisible(0, w, h));

    struct Click {
        double x;
        int value;
    };
    const Click clicks[] = {
        {h / 2 + track / 2, 25},
        {h / 2, 0},
        {0, 0},
        {-50, 0},
        {h / 2 + track, 100},
        {w + 40, 100},
        {h / 2 + std::sqrt(0.125) * track, 13}, // exactly 12.5 rounds away from zero
    };
    for (const Click& c : clicks)
        EXPECT_EQ(VolumeSlider::valueAt(c.x, w, h), c.value) << c.x;
    // Narrower than height + 1: a track of 1, values stay in range.
    EXPECT_DOUBLE_EQ(VolumeSlider::track(20, 30), 1);
    for (double x : {-10.0, 15.0, 15.5, 16.0, 100.0}) {
        const int v = VolumeSlider::valueAt(x, 20, 30);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
    }
}

TEST(VolumeSliderInput, EveryPointerEventReportsAndDraggingSkipsTheAnimation) {
    test::ManualTime time;
    VolumeSlider slider(30);
    slider.resize(300, 30);
    slider.setValue(40); // not on screen yet: it appears with its value, no sweep from 0
    EXPECT_DOUBLE_EQ(slider.shownValue(), 40);
    EXPECT_DOUBLE_EQ(slider.labelRoll(), 1.0);
    slider.show();
    QSignalSpy changed(&slider, &VolumeSlider::changed);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 15));
    EXPECT_EQ(changed.size(), 1); // a press without a move reports once
    EXPECT_TRUE(slider.dragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(151, 15), QPointF(151, 15), QPointF(151, 15), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    QCoreApplication::sendEvent(&slider, &move); // the same integer again still reports
    EXPECT_EQ(changed.size(), 3);
    slider.setValue(changed.last().at(0).toInt()); // while dragging: at once, digits too
    EXPECT_DOUBLE_EQ(slider.shownValue(), slider.value());
    EXPECT_DOUBLE_EQ(slider.labelRoll(), 1.0);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(151, 15));
    EXPECT_FALSE(slider.dragging());
    EXPECT_EQ(changed.size(), 3);

    slider.setValue(80); // after release: animated over 0.3 s, the digits rolling
    time.advance(75ms);
    EXPECT_LT(slider.shownValue(), 80);
    EXPECT_GT(slider.labelRoll(), 0.0);
    EXPECT_LT(slider.labelRoll(), 1.0);
    time.advance(250ms);
    EXPECT_DOUBLE_EQ(slider.shownValue(), 80);
}

TEST(VolumeSliderInput, AccessibilityStepsByFourWithinRange) {
    VolumeSlider slider(30);
    QSignalSpy changed(&slider, &VolumeSlider::changed);
    slider.setValue(98);
    slider.increment();
    slider.setValue(3);
    slider.decrement();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 100);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 0);
}

TEST(Accessibility, SliderIsAdjustableToggleHasAStateAndTheNameIsAButton) {
    // The volume slider: one adjustable element, its value the volume, stepped and set through
    // its own reports.
    VolumeSlider slider(30);
    slider.setName(u"Lautstärke"_s);
    QSignalSpy changed(&slider, &VolumeSlider::changed);
    slider.setValue(40);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    ASSERT_NE(element->valueInterface(), nullptr);
    EXPECT_EQ(element->text(QAccessible::Value), u"40"_s);
    EXPECT_EQ(element->valueInterface()->maximumValue().toInt(), 100);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    element->valueInterface()->setCurrentValue(150);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 44);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 36);
    EXPECT_EQ(changed.at(2).at(0).toInt(), 100);

    // The sound toggle: on and off as the button's checked state; a click reports, the caller
    // decides.
    SoundToggle toggle(u"moon.fill"_s, u"Nachtmodus"_s);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->state().checkable);
    EXPECT_FALSE(button->state().checked);
    toggle.setOn(true);
    EXPECT_TRUE(button->state().checked);
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    toggle.click();
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(button->state().checked);

    // The editable name: a button whose press starts the rename.
    EditableName name;
    name.setName(u"Küche"_s);
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->role(), QAccessible::Button);
    ASSERT_NE(named->actionInterface(), nullptr);
    named->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(name.editing());
}

TEST(Spinner, TurnsOnceASecondOnlyWhileShownWithATrailBehindItsHead) {
    EXPECT_DOUBLE_EQ(Spinner::spokeOpacity(3, 3), 1.0);
    EXPECT_DOUBLE_EQ(Spinner::spokeOpacity(4, 3), 0.25); // just ahead of the head: the faintest
    EXPECT_GT(Spinner::spokeOpacity(2, 3), Spinner::spokeOpacity(1, 3));

    test::ManualTime time;
    QWidget window;
    auto* spinner = new Spinner(16, &window);
    EXPECT_EQ(spinner->sizeHint(), QSize(16, 16));
    time.advance(1s);
    EXPECT_FALSE(spinner->turning()); // never shown
    EXPECT_EQ(spinner->head(), 0);
    window.show();
    time.advance(Spinner::stepEvery * 3);
    EXPECT_EQ(spinner->head(), 3);
    time.advance(1s);
    EXPECT_EQ(spinner->head(), 3); // a whole turn
    window.hide();                 // with its window
    EXPECT_FALSE(spinner->turning());
    time.advance(1s);
    EXPECT_EQ(spinner->head(), 3);
}

TEST(VolumeSliderLook, FillCoversTheLabelInTheInverseColour) {
    test::ManualTime time;
    QWidget root;
    root.setPalette(Ink::palette(Scheme::Dark));
    VolumeSlider slider(34, &root);
    slider.resize(294, 34);
    slider.setValue(100);
    time.advance(400ms);
    const QImage full = grabImage(slider);
    // Inside the fill, away from the digits: primary 0.92 (white in dark).
    const QColor fill = full.pixelColor(2 * 200, 2 * 17);
    EXPECT_GT(fill.alpha(), 225);
    slider.setValue(0);
    time.advance(400ms);
    const QImage empty = grabImage(slider);
    EXPECT_NEAR(empty.pixelColor(2 * 200, 2 * 17).alpha(), 31, 2); // the track at 0.12
}

TEST(StepButton, TwentyFourSquareAndOneActionPerClick) {
    test::ManualTime time;
    StepButton button(QStringLiteral("plus"));
    EXPECT_EQ(button.sizeHint(), QSize(24, 24));
    button.resize(button.sizeHint());
    button.show();
    int actions = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++actions; });
    QTest::mousePress(&button, Qt::LeftButton);
    time.advance(1s); // held down for a second
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button.hover()->options().rest, InkLevel::Secondary);
}

TEST(SoundToggle, OpacityTableAndLook) {
    struct Row {
        bool on, hovered;
        double fill, border;
    };
    const Row table[] = {
        {true, true, 0.2, 0}, {true, false, 0.14, 0}, {false, true, 0.07, 0.18}, {false, false, 0, 0.12}};
    for (const Row& r : table) {
        EXPECT_DOUBLE_EQ(SoundToggle::fillOpacity(r.on, r.hovered), r.fill);
        EXPECT_DOUBLE_EQ(SoundToggle::borderOpacity(r.on, r.hovered), r.border);
    }
    test::ManualTime time;
    SoundToggle toggle(QStringLiteral("moon.fill"), QStringLiteral("Nachtmodus"));
    toggle.resize(toggle.sizeHint());
    int clicks = 0;
    QObject::connect(&toggle, &QAbstractButton::clicked, [&] { ++clicks; });
    toggle.click(); // the caller does not change `on`: the look stays
    time.advance(300ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_DOUBLE_EQ(toggle.currentFillOpacity(), 0);
    EXPECT_DOUBLE_EQ(toggle.currentBorderOpacity(), 0.12);
    toggle.setOn(true);
    time.advance(75ms);
    EXPECT_GT(toggle.currentFillOpacity(), 0.0);
    EXPECT_LT(toggle.currentFillOpacity(), 0.14);
    time.advance(100ms);
    EXPECT_DOUBLE_EQ(toggle.currentFillOpacity(), 0.14);
    EXPECT_DOUBLE_EQ(toggle.currentBorderOpacity(), 0);
    EXPECT_GE(toggle.height(), 10 + 10); // 5 above and below the face
}

class Rename : public ::testing::Test {
protected:
    Rename() {
        name.setName(QStringLiteral("Küche"));
        name.resize(200, 24);
        name.show();
        name.activateWindow();
        time.settle();
    }
    void startEditing() { QTest::mouseDClick(&name, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10)); }
    void type(const QString& text) {
        name.field()->clear();
        QTest::keyClicks(name.field(), text);
    }
    test::ManualTime time;
    EditableName name;
    QSignalSpy editing{&name, &EditableName::editingChanged};
    QSignalSpy committed{&name, &EditableName::committed};
};

TEST_F(Rename, UnchangedReturnCommitsNothingButReportsBothEdges) {
    startEditing();
    ASSERT_TRUE(name.editing());
    EXPECT_EQ(name.field()->text(), QStringLiteral("Küche"));
    QTest::keyClick(name.field(), Qt::Key_Return);
    EXPECT_FALSE(name.editing());
    EXPECT_EQ(committed.size(), 0);
    ASSERT_EQ(editing.size(), 2);
    EXPECT_TRUE(editing.at(0).at(0).toBool());
    EXPECT_FALSE(editing.at(1).at(0).toBool());
}

TEST_F(Rename, ReturnCommitsTheTrimmedNameExactlyOnce) {
    startEditing();
    type(QStringLiteral("  Bad  "));
    QTest::keyClick(name.field(), Qt::Key_Return);
    name.field()->clearFocus(); // the focus loss that follows finds editing over
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed.at(0).at(0).toString(), QStringLiteral("Bad"));
}

TEST_F(Rename, EmptyNameOnlyWhereAllowed) {
    for (const bool allowed : {false, true}) {
        committed.clear();
        name.setAllowsEmpty(allowed);
        startEditing();
        type(QString());
        QTest::keyClick(name.field(), Qt::Key_Return);
        EXPECT_FALSE(name.editing());
        EXPECT_EQ(committed.size(), allowed ? 1 : 0);
        if (allowed) {
            EXPECT_EQ(committed.at(0).at(0).toString(), QString());
        }
    }
}

TEST_F(Rename, EscapeAbandonsAndTheFollowingFocusLossCommitsNothing) {
    startEditing();
    type(QStringLiteral("Flur"));
    QTest::keyClick(name.field(), Qt::Key_Escape);
    name.field()->clearFocus();
    EXPECT_FALSE(name.editing());
    EXPECT_EQ(committed.size(), 0);
    EXPECT_EQ(editing.size(), 2);
}

TEST_F(Rename, FocusLossCommits) {
    startEditing();
    type(QStringLiteral("Flur"));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(name.field(), &out);
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed.at(0).at(0).toString(), QStringLiteral("Flur"));
}

TEST(RenameTrim, OnlyHorizontalWhitespaceGoes) {
    EXPECT_EQ(EditableName::trimHorizontal(QStringLiteral(" \t\u00a0\u2003Bad\u3000 ")),
              QStringLiteral("Bad"));
    EXPECT_EQ(EditableName::trimHorizontal(QStringLiteral("\nBad \n")), QStringLiteral("\nBad \n"));
    EXPECT_EQ(EditableName::trimHorizontal(QStringLiteral("  \n  ")), QStringLiteral("\n"));
}

TEST_F(Rename, HintAfterPointSevenSecondsOnlyAndGoneWhenEditing) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&name, &enter);
    time.advance(500ms);
    QCoreApplication::sendEvent(&name, &leave);
    time.advance(1s);
    EXPECT_FALSE(name.hinting());
    QCoreApplication::sendEvent(&name, &enter);
    time.advance(800ms);
    EXPECT_TRUE(name.hinting());
    time.advance(200ms);
    EXPECT_DOUBLE_EQ(name.hintProgress(), 1.0);
    const QImage hinted = grabImage(name); // blurred, faded name with the pencil
    EXPECT_FALSE(hinted.isNull());
    startEditing();
    EXPECT_FALSE(name.hinting());
    EXPECT_TRUE(name.editing());
}

TEST(BlurFade, BothEndsAndTheInsertion) {
    EXPECT_DOUBLE_EQ(BlurFade::opacityAt(0), 0);
    EXPECT_DOUBLE_EQ(BlurFade::blurAt(0), 4);
    EXPECT_DOUBLE_EQ(BlurFade::offsetAt(0, 6), 6);
    EXPECT_DOUBLE_EQ(BlurFade::opacityAt(1), 1);
    EXPECT_DOUBLE_EQ(BlurFade::blurAt(1), 0);
    EXPECT_DOUBLE_EQ(BlurFade::offsetAt(1, 6), 0);

    test::ManualTime time;
    QWidget root;
    root.resize(100, 60);
    root.setPalette(Ink::palette(Scheme::Light));
    auto* content = new QWidget(&root);
    content->setGeometry(30, 20, 40, 20);
    content->setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    content->setPalette(red);
    root.show();

    const auto centre = [&] { return root.grab().toImage().pixelColor(50, 30); };
    BlurFade* effect =
        BlurFade::insert(content, 6, Motion::swapIn, Motion::swapInDelay, Motion::panelCurve());
    time.settle();
    EXPECT_EQ(centre().red(), centre().green()); // hidden: nothing red yet
    time.advance(100ms);                         // the delay
    EXPECT_DOUBLE_EQ(effect->progress(), 0.0);
    time.advance(150ms);
    EXPECT_GT(effect->progress(), 0.9);
    time.advance(200ms);
    EXPECT_EQ(content->graphicsEffect(), nullptr); // removed at the end: plain painting again
    EXPECT_EQ(centre(), QColor(Qt::red));

    bool done = false;
    BlurFade::remove(
        content, 0, Motion::swapOut, [&] { done = true; }, Motion::panelCurve());
    time.advance(150ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(centre().red(), centre().green()); // gone
}

// A part whose left half changes colour and whose right half stays green.
class TwoTone : public QWidget {
public:
    using QWidget::QWidget;
    QColor left = Qt::red;
    QSize sizeHint() const override { return {80, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), left);
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::green);
    }
};

// A changed part, drawn nested as a row inside a group: midway its old look shows through the new
// one in the measure the fade has come, and what both looks show alike stays exactly as it is.
TEST(ChangeFade, TheOldLookGivesWayToTheNewOneAndWhatStaysStaysAsItIs) {
    test::ManualTime time;
    QWidget root;
    root.resize(120, 60);
    auto* group = new QWidget(&root);
    group->setGeometry(10, 10, 100, 40);
    auto* part = new TwoTone(group);
    part->setGeometry(10, 5, 80, 30);
    root.show();
    time.settle();

    const QPixmap before = ChangeFade::picture(part);
    part->left = Qt::blue;
    part->update();
    ChangeFade* fade = ChangeFade::run(part, before, Motion::column, Motion::panelCurve());
    ASSERT_TRUE(fade);
    time.settle();
    for (const auto step : {10ms, 15ms, 40ms}) {
        time.advance(step);
        const double p = fade->progress();
        ASSERT_GT(p, 0.1);
        ASSERT_LT(p, 0.9);
        const QImage shot = root.grab().toImage();
        const QPoint changing = part->mapTo(&root, QPoint(20, 15)) * int(shot.devicePixelRatio());
        const QPoint staying = part->mapTo(&root, QPoint(60, 15)) * int(shot.devicePixelRatio());
        const QColor mixed = shot.pixelColor(changing);
        EXPECT_NEAR(mixed.red(), 255 * (1 - p), 3) << p;
        EXPECT_NEAR(mixed.blue(), 255 * p, 3) << p;
        EXPECT_LE(mixed.green(), 3) << p;
        // Within the rounding of the two shares: the ground does not show through.
        const QColor stays = shot.pixelColor(staying);
        EXPECT_LE(std::max(stays.red(), stays.blue()), 3) << p;
        EXPECT_GE(stays.green(), 252) << p;
    }
    time.advance(Motion::column);
    const QImage after = root.grab().toImage();
    EXPECT_EQ(after.pixelColor(part->mapTo(&root, QPoint(20, 15)) * int(after.devicePixelRatio())),
              QColor(Qt::blue));
}

TEST(KeyCap, SizesAndHighlight) {
    test::ManualTime time;
    KeyCap footer;
    footer.setText(QStringLiteral("esc"));
    footer.setFaceWidth(30);
    EXPECT_EQ(footer.sizeHint().width(), 40);
    EXPECT_GE(footer.sizeHint().height(), 18);
    footer.setText(QStringLiteral("a very wide face text"));
    EXPECT_EQ(footer.sizeHint().width(), 40); // the fixed width holds
    KeyCap narrow;
    narrow.setText(QStringLiteral("i"));
    EXPECT_EQ(narrow.sizeHint().width(), 22); // 12-point minimum face
    EXPECT_NEAR(narrow.sizeHint().height(), 18, 1);
    KeyCap symbols;
    symbols.setSymbols({QStringLiteral("command"), QStringLiteral("arrow.left.arrow.right")});
    EXPECT_EQ(symbols.sizeHint().width(), 10 + 2 + 10 + 10);

    footer.setHighlighted(true);
    EXPECT_DOUBLE_EQ(footer.faceOpacity(), 1.0); // at once
    EXPECT_DOUBLE_EQ(footer.fillOpacity(), 0.10);
    time.advance(75ms);
    EXPECT_GT(footer.fillOpacity(), 0.10);
    time.advance(100ms);
    EXPECT_DOUBLE_EQ(footer.fillOpacity(), 0.18);
}

TEST(StatusDot, ColourPerLevelAndVisibleBorder) {
    for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        QWidget root;
        root.setPalette(Ink::palette(scheme));
        for (const StatusLevel level : {StatusLevel::Ok, StatusLevel::Warning, StatusLevel::Problem}) {
            StatusDot dot(level, 20, &root);
            dot.resize(dot.sizeHint());
            const QImage image = grabImage(dot);
            const QColor centre = image.pixelColor(20, 30);
            const QColor want = StatusDot::color(level);
            EXPECT_NEAR(centre.red(), want.red(), 40);
            EXPECT_NEAR(centre.green(), want.green(), 40);
            EXPECT_NEAR(centre.blue(), want.blue(), 40);
        }
    }
}

TEST(ActionMenu, OpensBesideItsAnchorAndKeepsClearOfTheScreensEdges) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(150, 100);
    struct Case {
        QRect anchor;
        QPoint at;
    };
    const Case cases[] = {
        {QRect(500, 100, 40, 20), QPoint(540 - 150, 124)},       // below, right edges aligned
        {QRect(500, 750, 40, 20), QPoint(540 - 150, 646)},       // no room below: above
        {QRect(10, 100, 40, 20), QPoint(6, 124)},                // would leave on the left
        {QRect(900, 100, 200, 20), QPoint(1000 - 6 - 150, 124)}, // anchor reaching off screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionMenu::belowAnchor(c.anchor, size, screen), c.at)
            << c.anchor.x() << "," << c.anchor.y();
    // A menu that fits on neither side (a long preset list) opens on the side with more room
    // and is then moved in until it fits: with more room below it ends at the screen's lower
    // margin, with more above it starts at the upper one.
    const QSize tall(150, 500);
    const Case tallCases[] = {
        {QRect(500, 300, 40, 20), QPoint(540 - 150, 800 - 6 - 500)}, // below 470, above 290
        {QRect(500, 380, 40, 20), QPoint(540 - 150, 800 - 6 - 500)}, // below 390, above 370
        {QRect(500, 390, 40, 20), QPoint(540 - 150, 800 - 6 - 500)}, // as much on each side
        {QRect(500, 400, 40, 20), QPoint(540 - 150, 6)},             // below 370, above 390
        {QRect(500, 500, 40, 20), QPoint(540 - 150, 6)},             // below 270, above 490
    };
    for (const Case& c : tallCases)
        EXPECT_EQ(ActionMenu::belowAnchor(c.anchor, tall, screen), c.at)
            << "tall, anchor at " << c.anchor.y();
    EXPECT_EQ(ActionMenu::keptOnScreen(QPoint(990, 790), size, screen),
              QPoint(1000 - 6 - 150, 800 - 6 - 100));
    EXPECT_EQ(ActionMenu::keptOnScreen(QPoint(-5, 3), size, screen), QPoint(6, 6));
    // Too tall for either side: the side with more room.
    EXPECT_EQ(ActionMenu::besideAnchor(QRect(500, 300, 40, 20), 600, 4, screen), 324);
    EXPECT_EQ(ActionMenu::besideAnchor(QRect(500, 500, 40, 20), 600, 4, screen), 500 - 4 - 600);
    // Opened at a point (the pointer): below it, or ending there where below has no room,
    // rather than pushed up over the point.
    EXPECT_EQ(ActionMenu::atPoint(QPoint(400, 100), size, screen), QPoint(400, 100));
    EXPECT_EQ(ActionMenu::atPoint(QPoint(400, 760), size, screen), QPoint(400, 660));
    EXPECT_EQ(ActionMenu::atPoint(QPoint(990, 760), size, screen), QPoint(1000 - 6 - 150, 660));
}

// The same rule for a real menu opened from a control (the preset and group menus): a list too
// long for either side opens where there is more room, pushed in only as far as the screen's
// margin, so that most of it lies on that side of the control.
TEST(ActionMenu, ALongMenuFromAControlOpensOnTheSideWithMoreRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ActionMenu menu;
    // Taller than the room on either side of a control a third of the way down the screen.
    while (menu.sizeHint().height() < screen.height() * 3 / 4)
        menu.addAction(QStringLiteral("Preset %1").arg(menu.actions().size() + 1));
    ASSERT_LT(menu.sizeHint().height(), screen.height() - 2 * ActionMenu::screenMargin);
    QWidget control;
    control.resize(40, 20);
    for (const bool moreBelow : {true, false}) {
        SCOPED_TRACE(moreBelow ? "more room below" : "more room above");
        const int third = screen.height() / 3;
        control.move(screen.left() + screen.width() / 2, screen.top() + (moreBelow ? third : 2 * third));
        control.show();
        QApplication::processEvents();
        menu.popupBelow(&control);
        QApplication::processEvents();
        const QRect shown = menu.geometry();
        const QRect at(control.mapToGlobal(QPoint(0, 0)), control.size());
        EXPECT_TRUE(screen.contains(shown));
        // How far the menu reaches below the control and above it.
        const int below = shown.bottom() - at.bottom();
        const int above = at.top() - shown.top();
        if (moreBelow)
            EXPECT_GT(below, above + shown.height() / 2) << below << " below, " << above << " above";
        else
            EXPECT_GT(above, below + shown.height() / 2) << above << " above, " << below << " below";
        menu.hide();
    }
}

TEST(ActionMenuItem, CheckedItemRunsItsHandlerOnceAndHasNoShortcut) {
    int runs = 0;
    QMenu menu;
    auto* item = new ActionMenuItem(
        QStringLiteral("15 min"), true, [&] { ++runs; }, &menu);
    auto* other = new ActionMenuItem(
        QStringLiteral("30 min"), false, [&] { runs += 10; }, &menu);
    menu.addAction(item);
    menu.addAction(other);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(other->isChecked());
    EXPECT_TRUE(item->shortcut().isEmpty());
    item->trigger();
    EXPECT_EQ(runs, 1);
}

} // namespace
