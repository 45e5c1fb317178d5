// The volume keys' preview as it is drawn: the mini card's soft shadow, its slider easing each
// step over 0.12 s, the menu bar's clock in the user's locale with digits in fixed cells, and
// nothing of it for assistive tools.
#include "core/Clock.h"
#include "core/Texts.h"
#include "support/AccessibleNames.h"
#include "support/ManualTime.h"
#include "ui/kit/HUDPreview.h"
#include "ui/kit/Ink.h"
#include "ui/kit/VolumeSlider.h"

#include <QAccessible>
#include <QDir>
#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int ratio = 4;

class VolumePreview : public ::testing::Test {
protected:
    void SetUp() override {
        preview.setPalette(Ink::palette(Scheme::Light));
        preview.setBase(0);
        preview.resize(240, preview.sizeHint().height());
        preview.show();
        time.settle();
    }
    // Advances the clock until the loop has reached `t`, in steps of 1 ms.
    void advanceTo(double t) {
        for (int i = 0; i < 10000 && preview.time() < t; ++i)
            time.advance(1ms);
        ASSERT_GE(preview.time(), t);
    }
    QImage draw() {
        QImage frame(preview.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::white);
        QPainter painter(&frame);
        preview.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return frame;
    }
    // The mini card's frame in the preview (points): centred on the 118-point screen, 14 points
    // above its bottom, 150 × 34.
    QRectF card() const { return {preview.width() / 2.0 - 75, 118 - 14 - 34, 150, 34}; }

    test::ManualTime time; // starts at the beginning of the loop
    HUDPreview preview;
};

// How much darker `frame` is than `ground` at the point (x, y), averaged over a row of
// `width` points centred there.
double darkening(const QImage& frame, const QImage& ground, double x, double y, double width = 1) {
    double sum = 0;
    int n = 0;
    const int row = int(y * ratio);
    for (int px = int((x - width / 2) * ratio); px < int((x + width / 2) * ratio); ++px, ++n)
        sum += qGray(ground.pixel(px, row)) - qGray(frame.pixel(px, row));
    return n ? sum / n : 0;
}

// The card's shadow is a blur of its shape, 3 points low: darkest under the card's lower edge,
// it thins out over several points below it and beside it, instead of ending in a hard band.
TEST_F(VolumePreview, TheCardsShadowFallsOffSoftly) {
    advanceTo(0.2); // no card yet
    const QImage ground = draw();
    advanceTo(1.5); // the card fully shown, no key pressed
    const QImage shown = draw();
    const QRectF c = card();
    const double x = c.center().x();
    double below[9];
    for (int i = 0; i < 9; ++i)
        below[i] = darkening(shown, ground, x, c.bottom() + 0.5 + i, 40);
    SCOPED_TRACE(testing::Message() << "below the card: " << below[0] << " " << below[2] << " " << below[4]
                                    << " " << below[6] << " " << below[8]);
    // At most 14 % black over the light screen at its darkest.
    EXPECT_LT(below[0], 0.14 * 255);
    EXPECT_GT(below[0], 0.07 * 200);
    for (int i = 0; i + 2 < 9; i += 2)
        EXPECT_GT(below[i], below[i + 2] + 0.5) << "still falling off " << i + 2.5 << " points below";
    EXPECT_GT(below[6], 2) << "still seen 6 points below the card";
    // Beside the card (half its height down), fainter and fading outwards.
    const double y = c.center().y();
    const double side[] = {darkening(shown, ground, c.left() - 1.5, y),
                           darkening(shown, ground, c.left() - 3.5, y),
                           darkening(shown, ground, c.left() - 5.5, y)};
    EXPECT_GT(side[0], side[1] + 0.5);
    EXPECT_GT(side[1], side[2]);
    EXPECT_GT(side[1], 2) << "a soft edge, not a one-point band";
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR));
    EXPECT_TRUE(shown.save(QStringLiteral(TAMBER_ARTIFACTS_DIR "/volume-preview-shadow.png")));
}

// The fill's extent along a row of the slider below its digits: the darkening summed over the
// row, in device pixels.
double fillExtent(const QImage& frame, const QImage& ground, const QRectF& slider) {
    const int row = int((slider.center().y() + 0.3 * slider.height()) * ratio);
    double sum = 0;
    for (int px = int(slider.left() * ratio); px < int(slider.right() * ratio); ++px)
        sum += qGray(ground.pixel(px, row)) - qGray(frame.pixel(px, row));
    return sum;
}

// Each tap's step slides on an ease-out curve over 0.12 s: 0.69 of the way after 60 ms, 0.91
// after 90 ms, there after 120 ms.
TEST_F(VolumePreview, EachVolumeStepEasesOutOverATenthAndAFifthOfASecond) {
    auto* slider = preview.findChild<VolumeSlider*>();
    ASSERT_TRUE(slider);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));

    advanceTo(0.2);
    const QImage empty = draw(); // no card: the ground under the slider
    advanceTo(0.75);             // after the first tap, before the second
    const QRectF box(QPointF(slider->mapTo(&preview, QPoint())), QSizeF(slider->size()));
    const QImage before = draw();
    advanceTo(0.8); // the second tap: from 4 to 8
    ASSERT_EQ(preview.shownVolume(), 8);
    QList<QImage> frames;
    for (const auto step : {60ms, 30ms, 30ms}) {
        time.advance(step);
        frames.append(draw());
    }
    time.advance(130ms);
    ASSERT_LT(preview.time(), 1.1); // before the third tap
    const double from = fillExtent(before, empty, box);
    const double to = fillExtent(draw(), empty, box);
    ASSERT_GT(to - from, 4.0 * ratio * 200) << "the step moves the fill by several points";
    const double share[] = {(fillExtent(frames[0], empty, box) - from) / (to - from),
                            (fillExtent(frames[1], empty, box) - from) / (to - from),
                            (fillExtent(frames[2], empty, box) - from) / (to - from)};
    EXPECT_NEAR(share[0], easeOut.valueForProgress(0.5), 0.06);
    EXPECT_NEAR(share[1], easeOut.valueForProgress(0.75), 0.035);
    EXPECT_GT(share[2], 0.985) << "the step is over after 0.12 s";
}

// The mini menu bar's clock: weekday, day, month, hours and minutes as the locale orders and
// writes them, without year or seconds.
TEST(VolumePreviewClock, DateAndTimeInTheLocalesOrder) {
    const QDateTime when(QDate(2026, 12, 11), QTime(17, 5, 42));
    const QString us = HUDPreview::clockText(when, QLocale(QLocale::English, QLocale::UnitedStates));
    const QString de = HUDPreview::clockText(when, QLocale(QLocale::German, QLocale::Germany));
    for (const QString& clock : {us, de}) {
        SCOPED_TRACE(clock.toStdString());
        EXPECT_FALSE(clock.contains(u"2026"_s));
        EXPECT_FALSE(clock.contains(u":42"_s));
    }
    const auto inOrder = [](const QString& clock, const QStringList& parts) {
        qsizetype at = 0;
        for (const QString& part : parts) {
            const qsizetype found = clock.indexOf(part, at);
            if (found < 0)
                return false;
            at = found + part.size();
        }
        return true;
    };
    // Weekday, month, day, then the 12-hour time with its marker.
    EXPECT_TRUE(inOrder(us, {u"Fri"_s, u"Dec"_s, u"11"_s, u"5:05"_s, u"PM"_s})) << us.toStdString();
    // Weekday, day, month, then the 24-hour time.
    EXPECT_TRUE(inOrder(de, {u"Fr"_s, u"11."_s, u"Dez"_s, u"17:05"_s})) << de.toStdString();
    EXPECT_FALSE(de.contains(u"PM"_s)) << de.toStdString();
}

// The leftmost ink of the menu bar (the status icon before the right-aligned clock), in device
// pixels.
int menuBarInkStart(const QImage& frame) {
    const int row = 8 * ratio; // the bar's middle
    const int ground = qGray(frame.pixel(2 * ratio, row));
    for (int x = 0; x < frame.width(); ++x)
        if (ground - qGray(frame.pixel(x, row)) > 40)
            return x;
    return -1;
}

// The clock follows the preview's locale, and its digits stand in cells of one width: a time
// with other digits takes the same room.
TEST_F(VolumePreview, TheClockKeepsItsWidthAcrossDigitsAndFollowsTheLocale) {
    preview.setLocale(QLocale(QLocale::German, QLocale::Germany));
    const QDate day(2026, 12, 11);
    Clock::setWallClock(QDateTime(day, QTime(11, 11)));
    const int ones = menuBarInkStart(draw());
    Clock::setWallClock(QDateTime(day, QTime(20, 48)));
    const QImage german = draw();
    ASSERT_GT(ones, 0);
    EXPECT_EQ(menuBarInkStart(german), ones);
    preview.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The English clock ("Fri, Dec 11 8:48 PM") is longer than the German ("Fr., 11. Dez. 20:48").
    EXPECT_LT(menuBarInkStart(draw()), ones - 4 * ratio);
}

// Assistive tools find nothing of the preview: not the picture, not its slider or keys.
TEST(VolumePreviewAccess, HiddenFromAssistiveTools) {
    QWidget row;
    auto* column = new QVBoxLayout(&row);
    auto* label = new QWidget(&row);
    label->setAccessibleName(u"Lautstärketasten"_s);
    column->addWidget(label);
    auto* preview = new HUDPreview(&row);
    column->addWidget(preview);
    row.show();
    const QStringList names = test::accessibleNames(&row);
    EXPECT_EQ(names, QStringList{u"Lautstärketasten"_s});
    EXPECT_FALSE(names.contains(L(u"Lautstärke"_s)));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(preview);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->state().invisible);
    EXPECT_EQ(element->childCount(), 0);
}

} // namespace
