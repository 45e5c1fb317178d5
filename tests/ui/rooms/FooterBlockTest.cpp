// The footer's volume keys block and hot key cap as the pointer meets them: the row and the
// volume display's preview under it are one area for the pointer, the space between them
// included; the preview's place beside and under the row, measured in the drawn picture; the
// hot key cap pressing like the panel's other buttons.
#include "support/FakeFooterSettings.h"
#include "support/ManualTime.h"
#include "support/PointerEvents.h"
#include "ui/kit/HUDPreview.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/SectionReveal.h"
#include "ui/rooms/FooterRowFrame.h"
#include "ui/rooms/KeyboardFooter.h"

#include <QAbstractButton>
#include <QDir>
#include <QLayout>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int ratio = 4;
// The footer as wide as the panel's column gives it.
constexpr int footerWidth = 344;

class VolumeBlock : public ::testing::Test {
protected:
    void SetUp() override { open(Scheme::Dark); }

    void open(Scheme scheme) {
        pointerIn = false;
        window = std::make_unique<QWidget>();
        window->setPalette(Ink::palette(scheme));
        focus.setShortcutsOpen(true);
        footer = new KeyboardFooter(env, window.get()); // open from the start, without a transition
        window->resize(footerWidth, 900);
        window->show();
        fit();
    }
    // Lets the layouts take the heights the transitions gave them; the footer as tall as it asks.
    void fit() {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        footer->resize(footerWidth, footer->sizeHint().height());
        footer->layout()->activate();
    }
    QRect rectIn(const QWidget* widget) const {
        return QRect(widget->mapTo(footer, QPoint(0, 0)), widget->size());
    }
    // The pointer moved to `at` (footer points), through the window system as a real move is.
    // The pointer moved to `at` (footer points) through the window system, as a real move comes:
    // each move finds the widgets the pointer leaves and enters. The first move only tells the
    // window that the pointer came into it; moving on by a point lets it find the widgets.
    void pointTo(QPoint at) {
        QWindow* handle = window->windowHandle();
        const QPoint local = footer->mapTo(window.get(), at);
        if (!pointerIn)
            QTest::mouseMove(handle, local - QPoint(1, 0));
        pointerIn = true;
        QTest::mouseMove(handle, local);
    }
    HUDPreview* preview() const { return footer->findChild<HUDPreview*>(); }
    // The preview at rest for a picture: its still frame, the card up after the three taps of
    // the louder key, the volume settled.
    void stillFrame() {
        preview()->setReduceMotion(true);
        time.advance(300ms);
    }
    QColor ground() const { return Ink::palette(Ink::scheme(footer)).color(QPalette::Window); }
    // The footer drawn at four pixels a point on the panel's ground.
    QImage draw() {
        fit();
        QImage image(footer->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(ground());
        footer->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Whether the pixel at (x, y) differs from the ground: something is drawn there.
    bool drawn(const QImage& image, int x, int y) const {
        const QColor c = image.pixelColor(x, y);
        const QColor g = ground();
        return std::abs(c.red() - g.red()) + std::abs(c.green() - g.green()) + std::abs(c.blue() - g.blue()) >
               9;
    }
    // The first and last drawn pixel on row y of the picture, in points.
    std::pair<double, double> across(const QImage& image, double y) const {
        const int row = int(std::lround(y * ratio));
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (drawn(image, x, row)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {double(first) / ratio, double(last + 1) / ratio};
    }

    test::ManualTime time{1ms};
    test::FooterEnvironment fixture;
    KeyboardFocus& focus = fixture.focus;
    test::FakeFooterSettings& settings = fixture.settings;
    RoomsEnvironment& env = fixture.env;
    std::unique_ptr<QWidget> window;
    KeyboardFooter* footer = nullptr;
    bool pointerIn = false;
};

// A user who waits on the row for the preview and then moves down onto it, a point at a time,
// through the space between the two, keeps it; leaving the block folds it away.
TEST_F(VolumeBlock, ThePreviewStaysWhileThePointerMovesDownFromTheRowOntoIt) {
    const QRect row = rectIn(footer->rowFrame(FooterRow::volumeKeys));
    const int x = row.left() + 40;
    pointTo(QPoint(x, row.center().y()));
    time.advance(350ms + 300ms);
    fit();
    ASSERT_TRUE(footer->volumePreview());
    const QRect shown = rectIn(preview());
    ASSERT_GT(shown.top(), row.bottom() + 1) << "the preview stands below the row's highlight";

    for (int y = row.center().y() + 1; y <= shown.center().y(); ++y) {
        pointTo(QPoint(x, y));
        time.advance(30ms);
        ASSERT_TRUE(footer->volumePreview())
            << "the pointer at " << y << ", the preview from " << shown.top();
    }
    time.advance(1s);
    fit();
    EXPECT_TRUE(footer->volumePreview());
    EXPECT_DOUBLE_EQ(footer->previewReveal().progress(), 1);
    ASSERT_TRUE(preview()->isVisibleTo(footer));

    // As the user sees it: the preview's screen drawn under the pointer, in both schemes.
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR));
    stillFrame();
    const QImage dark = draw();
    EXPECT_TRUE(drawn(dark, x * ratio, shown.center().y() * ratio));
    EXPECT_TRUE(dark.save(QStringLiteral(TAMBER_ARTIFACTS_DIR "/rooms-footer-preview-pointer-dark.png")));

    // Out of the block, below the preview: it folds away.
    pointTo(QPoint(x, rectIn(footer->volumeKeysBlock()).bottom() + 4));
    time.advance(220ms);
    EXPECT_FALSE(footer->volumePreview());
    EXPECT_FALSE(preview()->isVisibleTo(footer));
}

TEST_F(VolumeBlock, DrawnWithThePointerOnThePreviewInTheLightScheme) {
    open(Scheme::Light);
    const QRect row = rectIn(footer->rowFrame(FooterRow::volumeKeys));
    pointTo(row.center());
    time.advance(650ms);
    fit();
    ASSERT_TRUE(footer->volumePreview());
    const QPoint onPreview = rectIn(preview()).center();
    pointTo(onPreview);
    time.advance(500ms);
    ASSERT_TRUE(footer->volumePreview());
    stillFrame();
    const QImage light = draw();
    EXPECT_TRUE(drawn(light, onPreview.x() * ratio, onPreview.y() * ratio));
    EXPECT_TRUE(light.save(QStringLiteral(TAMBER_ARTIFACTS_DIR "/rooms-footer-preview-pointer-light.png")));
}

// The preview's screen reaches 6 points beyond the column on each side, exactly as far as the
// row's highlight, and starts 8 points below the row's content, 4 below its highlight.
TEST_F(VolumeBlock, ThePreviewReachesSixPointsBeyondTheColumnAndStandsEightBelowTheRow) {
    FooterRowFrame* frame = footer->rowFrame(FooterRow::volumeKeys);
    test::enter(frame);
    test::enter(footer->volumeKeysBlock());
    time.advance(1s);
    fit();
    ASSERT_TRUE(preview()->isVisibleTo(footer));
    const QImage image = draw();
    const QRect column = footer->rect().marginsRemoved(KeyboardFooter::padding);
    const QRect row = rectIn(frame).marginsRemoved(FooterRowFrame::reach);

    const auto [highlightLeft, highlightRight] = across(image, row.center().y() + 0.5);
    EXPECT_NEAR(highlightLeft, column.left() - 6, 0.5);
    EXPECT_NEAR(highlightRight, column.right() + 1 + 6, 0.5);
    const QRect screen = rectIn(preview());
    const auto [screenLeft, screenRight] = across(image, screen.top() + 40.5);
    EXPECT_NEAR(screenLeft, column.left() - 6, 0.5);
    EXPECT_NEAR(screenRight, column.right() + 1 + 6, 0.5);

    // Down a line clear of the caption and the switch: the highlight ends, a gap, the screen.
    const int x = (column.right() - 40) * ratio;
    int y = (row.center().y()) * ratio;
    while (y < image.height() && drawn(image, x, y))
        ++y;
    const double highlightBottom = double(y) / ratio;
    while (y < image.height() && !drawn(image, x, y))
        ++y;
    const double screenTop = double(y) / ratio;
    EXPECT_NEAR(highlightBottom, row.bottom() + 1 + 4, 0.5);
    EXPECT_NEAR(screenTop - (row.bottom() + 1), 8, 0.5);
    EXPECT_NEAR(screenTop - highlightBottom, 4, 0.5);
}

// The hot key cap is a button of the pressable kind: pressed it is drawn at 0.96 of its width,
// released it is whole again, and the click toggles the recording once.
TEST_F(VolumeBlock, TheHotKeyCapShrinksWhilePressedAndItsClickTogglesRecordingOnce) {
    auto* cap = footer->findChild<QAbstractButton*>(u"hotKeyCap"_s);
    ASSERT_TRUE(cap);
    const QRect at = rectIn(cap);
    // The cap's width as drawn along its middle, in pixels.
    const auto width = [&](const QImage& image) {
        int first = -1;
        int last = -1;
        const int y = (at.top() * ratio + at.bottom() * ratio + ratio) / 2;
        for (int x = (at.left() - 4) * ratio; x < (at.right() + 4) * ratio; ++x)
            if (drawn(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return last - first + 1;
    };
    const int released = width(draw());
    ASSERT_GT(released, 30 * ratio);

    QTest::mousePress(cap, Qt::LeftButton, {}, cap->rect().center());
    time.advance(200ms);
    const int pressed = width(draw());
    EXPECT_NEAR(pressed, released * 0.96, 2) << released;
    QTest::mouseRelease(cap, Qt::LeftButton, {}, cap->rect().center());
    EXPECT_EQ(settings.calls, QStringList{u"recording 1"_s}) << "the cap's click only, not the row's as well";
    settings.setRecording(false);
    time.advance(200ms);
    EXPECT_EQ(width(draw()), released);
}

} // namespace
