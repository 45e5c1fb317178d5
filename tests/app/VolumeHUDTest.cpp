// The volume display on the offscreen platform with hand-stepped time: how long it stays,
// its fade and a press during the fade, where it goes, what it announces, the card's mute
// mark, the settings preview's loop; and pictures of the card in both schemes.
#include "app/VolumeHUD.h"
#include "core/Texts.h"
#include "support/ManualTime.h"
#include "ui/kit/HUDPreview.h"
#include "ui/kit/HUDView.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/MutedMark.h"
#include "ui/kit/VolumeSlider.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

class VolumeHUDTest : public ::testing::Test {
protected:
    VolumeHUDTest() {
        hud.announce = [this](const QString& text, VolumeHUD::Priority priority) {
            announced << text;
            priorities << priority;
        };
        hud.screenArea = [this] { return area; };
    }

    test::ManualTime time;
    VolumeHUD hud;
    QStringList announced;
    QList<VolumeHUD::Priority> priorities;
    std::optional<QRect> area = QRect(0, 0, 1280, 800);
};

} // namespace

TEST_F(VolumeHUDTest, PressesHalfASecondApartKeepItShownThenItFadesAndGoes) {
    for (int i = 0; i < 3; ++i) {
        hud.show(std::nullopt, 40 + i, false);
        time.advance(500ms);
        EXPECT_TRUE(hud.isVisible());
        EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    }
    // 0.5 s after the third press: 0.7 s more before the fade begins.
    time.advance(690ms);
    EXPECT_FALSE(hud.fading());
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    time.advance(20ms);
    EXPECT_TRUE(hud.fading());
    time.advance(120ms);
    EXPECT_LT(hud.opacity(), 1.0);
    EXPECT_GT(hud.opacity(), 0.0);
    EXPECT_TRUE(hud.isVisible());
    time.advance(150ms);
    EXPECT_FALSE(hud.isVisible());
}

TEST_F(VolumeHUDTest, APressDuringTheFadeBringsItBackAndTheOldTimerHidesNothing) {
    hud.show(std::nullopt, 40, false);
    time.advance(1300ms);
    ASSERT_TRUE(hud.fading());
    hud.show(std::nullopt, 44, false);
    EXPECT_FALSE(hud.fading());
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    time.advance(1000ms);
    EXPECT_TRUE(hud.isVisible());
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    time.advance(500ms);
    EXPECT_FALSE(hud.isVisible());
}

TEST_F(VolumeHUDTest, SitsCentredWithTheCard80PointsAboveTheFreeAreasBottom) {
    EXPECT_EQ(hud.size(), QSize(316, 108));
    hud.show(std::nullopt, 10, false);
    // Card bottom = window bottom − 28 = 800 − 80.
    EXPECT_EQ(hud.pos(), QPoint(640 - 158, 800 - 80 + 28 - 108));
    EXPECT_EQ(VolumeHUD::placement(QRect(100, 30, 1000, 700), QSize(316, 108)),
              QPoint(600 - 158, 730 - 52 - 108));
    // Without a screen the window stays where it was.
    area.reset();
    hud.show(std::nullopt, 12, false);
    EXPECT_EQ(hud.pos(), QPoint(640 - 158, 800 - 80 + 28 - 108));
    EXPECT_EQ(hud.view().volume(), 12);
    EXPECT_EQ(announced.size(), 2);
}

TEST_F(VolumeHUDTest, TheBarSettlesOnANewVolumeEaseOutWithinAnEighthOfASecond) {
    hud.show(std::nullopt, 10, false);
    time.advance(50ms);
    hud.show(std::nullopt, 50, false);
    time.advance(60ms); // half way in time: an ease-out is well past half way in value
    const double half = hud.view().slider()->shownValue();
    EXPECT_GT(half, 10 + 40 * 0.6);
    EXPECT_LT(half, 50);
    time.advance(65ms);
    EXPECT_DOUBLE_EQ(hud.view().slider()->shownValue(), 50);
}

TEST_F(VolumeHUDTest, AnnouncesTheVolumeOrMuteAndDimsTheBarWhileMuted) {
    hud.show(std::nullopt, 40, false);
    hud.show(std::nullopt, 0, true);
    EXPECT_EQ(announced, QStringList({L(QStringLiteral("Lautstärke")) + QStringLiteral(" 40"),
                                      L(QStringLiteral("Stumm"))}));
    EXPECT_EQ(priorities, QList({VolumeHUD::Priority::High, VolumeHUD::Priority::High}));
    EXPECT_EQ(VolumeHUD::announcement(40, false), QStringLiteral("Volume 40"));
    EXPECT_EQ(VolumeHUD::announcement(7, true), QStringLiteral("Mute"));
    EXPECT_DOUBLE_EQ(hud.view().sliderOpacity(), 0.4);
    EXPECT_TRUE(hud.view().mark()->isVisibleTo(&hud));
    hud.show(std::nullopt, 5, false);
    EXPECT_DOUBLE_EQ(hud.view().sliderOpacity(), 1.0);
    EXPECT_FALSE(hud.view().mark()->isVisibleTo(&hud));
}

TEST_F(VolumeHUDTest, TheSameArtworkIsNotAssignedAgain) {
    const QUrl art(QStringLiteral("http://127.0.0.1:1/art.jpg"));
    hud.show(art, 40, false);
    const Artwork* artwork = hud.view().artwork();
    EXPECT_EQ(hud.view().art(), art);
    hud.show(QUrl(QStringLiteral("http://127.0.0.1:1/art.jpg")), 44, false);
    EXPECT_EQ(hud.view().artwork(), artwork);
    EXPECT_EQ(hud.view().art(), art);
    hud.show(std::nullopt, 48, false);
    EXPECT_FALSE(hud.view().art().has_value());
}

TEST(MutedMarkTest, TheFillReachesTheMarkOnlyAtHighVolumes) {
    const double w = 192;
    const double h = 22;
    const QRectF mark = MutedMark::markRect(w, h);
    EXPECT_DOUBLE_EQ(mark.right(), w - 8);
    EXPECT_DOUBLE_EQ(MutedMark::fill(0, w, h), h);
    EXPECT_LT(MutedMark::fill(0, w, h), mark.left());
    EXPECT_DOUBLE_EQ(MutedMark::fill(100, w, h), w);
    EXPECT_GT(MutedMark::fill(100, w, h), mark.right());
    EXPECT_DOUBLE_EQ(MutedMark::fill(49, w, h), VolumeSlider::fillWidth(49, w, h));
}

TEST(HUDPreviewTest, TheLoopStepsThreeUpAndThreeDownFromTheClampedBase) {
    const struct {
        double t;
        int from95;
        int fromMinus5;
        bool up;
        bool down;
        double v;
    } frames[] = {
        {0.0, 88, 0, false, false, 0},   {0.5, 92, 4, true, false, 0},     {0.65, 92, 4, false, false, 1},
        {0.56, 92, 4, true, false, 0.5}, {0.62, 92, 4, true, false, 1},    {0.8, 96, 8, true, false, 1},
        {1.1, 100, 12, true, false, 1},  {1.25, 100, 12, false, false, 1}, {2.3, 96, 8, false, true, 1},
        {2.9, 88, 0, false, true, 1},    {4.1, 88, 0, false, false, 1},    {4.225, 88, 0, false, false, 0.5},
        {4.35, 88, 0, false, false, 0},  {4.79, 88, 0, false, false, 0},
    };
    for (const auto& f : frames) {
        EXPECT_EQ(HUDPreview::volumeAt(f.t, 95), f.from95) << f.t;
        EXPECT_EQ(HUDPreview::volumeAt(f.t, -5), f.fromMinus5) << f.t;
        EXPECT_EQ(HUDPreview::upPressedAt(f.t), f.up) << f.t;
        EXPECT_EQ(HUDPreview::downPressedAt(f.t), f.down) << f.t;
        EXPECT_NEAR(HUDPreview::visibilityAt(f.t), f.v, 1e-9) << f.t;
    }
    EXPECT_NEAR(HUDPreview::loopTime(9.7, false), 0.1, 1e-9);
    // Reduced motion: one still frame after the three up taps, card fully shown, no key down.
    const double still = HUDPreview::loopTime(9.7, true);
    EXPECT_EQ(HUDPreview::volumeAt(still, 30), 42);
    EXPECT_DOUBLE_EQ(HUDPreview::visibilityAt(still), 1);
    EXPECT_FALSE(HUDPreview::upPressedAt(still) || HUDPreview::downPressedAt(still));
}

namespace {

// A frame of the preview at ratio 2 over white (without its window's background).
QImage previewFrame(HUDPreview& preview) {
    QImage frame(preview.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    preview.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return frame;
}

// The device pixels of `frame` within `area` (points, cut to the picture) that differ from
// `ground`: their bounds.
QRect changed(const QImage& frame, const QImage& ground, const QRect& area) {
    QRect bounds;
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2) & frame.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb a = frame.pixel(x, y);
            const QRgb b = ground.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) >
                6)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// The device pixels of `frame` within `area` (points, cut to the picture) that are lighter than
// `ground`: their bounds. The white card lightens the screen; its soft shadow only darkens it.
QRect lighter(const QImage& frame, const QImage& ground, const QRect& area) {
    QRect bounds;
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2) & frame.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (qGray(frame.pixel(x, y)) > qGray(ground.pixel(x, y)) + 2)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The mini card's scale at loop time t: 0.96 + 0.04 × its visibility, which rises over
// 0.5 … 0.62 s and falls over 4.1 … 4.35 s.
double cardScale(double t) {
    const double v = t < 4.1 ? std::clamp((t - 0.5) / 0.12, 0.0, 1.0) : std::max(0.0, 1 - 4 * (t - 4.1));
    return 0.96 + 0.04 * v;
}

} // namespace

// The card is 150 points wide (measured by what it lightens, not its shadow) and grows from
// 0.96 of that as it appears; a key cap is 22 points of face with 5 points of padding on each
// side, 32 in all, and 0.92 of that while pressed. All measured on frames at ratio 2.
TEST(HUDPreviewMotion, TheCardGrowsAsItAppearsAndShrinksAsItGoesAndAPressedKeyShrinks) {
    test::ManualTime time; // the manual clock starts at the loop's beginning
    HUDPreview preview;
    preview.setPalette(Ink::palette(Scheme::Light));
    preview.setBase(40);
    preview.resize(240, preview.sizeHint().height());
    preview.show();
    ASSERT_NEAR(preview.time(), 0, 1e-6);
    const QImage empty = previewFrame(preview);
    QImage white = empty;
    white.fill(Qt::white);
    // The screen (118 points) below its menu bar (16), where only the card (with its shadow)
    // appears; and the row of keys 10 points under the screen, the down key first (0 … 32),
    // 6 points apart, each probe reaching over the gap and down to the picture's edge.
    const QRect screen(0, 17, 240, 100);
    const int keysTop = 118 + 10;
    const QRect downKey(0, keysTop - 2, 35, preview.height() - keysTop + 2);
    const QRect upKey(35, keysTop - 2, 45, preview.height() - keysTop + 2);
    const double fullWidth = 2 * 150;
    const double keyWidth = 2 * 32;

    // Half way into the fade-in, stepped on the frame beat: the card drawn at 0.96 … 1, the
    // up key pressed.
    time.advance(560ms);
    const double t = preview.time();
    ASSERT_GT(t, 0.52);
    ASSERT_LT(t, 0.6);
    const QImage fadingIn = previewFrame(preview);
    const double scale = cardScale(t);
    ASSERT_GT(scale, 0.965);
    ASSERT_LT(scale, 0.995);
    EXPECT_NEAR(lighter(fadingIn, empty, screen).width(), fullWidth * scale, 2.0) << t;
    EXPECT_NEAR(changed(fadingIn, white, downKey).width(), keyWidth, 1);
    EXPECT_NEAR(changed(fadingIn, white, upKey).width(), keyWidth * 0.92, 2);

    // Fully shown: its whole size; both keys up.
    time.advance(140ms);
    const QImage shown = previewFrame(preview);
    EXPECT_NEAR(lighter(shown, empty, screen).width(), fullWidth, 1.0);
    EXPECT_NEAR(changed(shown, white, upKey).width(), keyWidth, 1);

    // Half way out: smaller again.
    time.advance(4225ms - 700ms);
    const double out = cardScale(preview.time());
    ASSERT_LT(out, 0.99);
    const QImage fadingOut = previewFrame(preview);
    EXPECT_NEAR(lighter(fadingOut, empty, screen).width(), fullWidth * out, 2.0);

    // The three frames side by side.
    QImage sheet(QSize(fadingIn.width() * 3, fadingIn.height()), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; const QImage* frame : {&fadingIn, &shown, &fadingOut})
        painter.drawImage(QPoint(preview.width() * i++, 0), *frame);
    painter.end();
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR));
    EXPECT_TRUE(sheet.save(QStringLiteral(TAMBER_ARTIFACTS_DIR "/volume-preview-motion.png")));
}

TEST(HUDPreviewClock, HoursAndMinutesAsTheLocaleWritesThem) {
    const QDateTime when(QDate(2026, 12, 11), QTime(17, 5, 42));
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& locale : locales) {
        const QString clock = HUDPreview::clockText(when, locale);
        EXPECT_FALSE(clock.contains(QStringLiteral(":42"))) << clock.toStdString();
        EXPECT_TRUE(clock.contains(QStringLiteral(":05"))) << clock.toStdString();
    }
}

TEST(VolumeHUDPictures, TheCardInBothSchemes) {
    test::ManualTime time;
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR));
    for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
        VolumeHUD hud;
        hud.announce = [](const QString&, VolumeHUD::Priority) {};
        hud.setPalette(Ink::palette(scheme));
        HUDPreview preview;
        preview.setPalette(Ink::palette(scheme));
        preview.setBase(40);
        preview.resize(240, preview.sizeHint().height());
        QImage sheet(QSize(316 * 2 + 240 + 40, 2 * 108 + 20) * 2, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(2);
        sheet.fill(scheme == Scheme::Dark ? QColor(60, 60, 66) : QColor(200, 204, 210));
        QPainter painter(&sheet);
        const struct {
            int volume;
            bool muted;
            QPoint at;
        } cards[] = {
            {40, false, {0, 0}}, {100, false, {316, 0}}, {0, true, {0, 118}}, {100, true, {316, 118}}};
        for (const auto& c : cards) {
            hud.show(std::nullopt, c.volume, c.muted);
            time.advance(400ms);
            hud.render(&painter, c.at);
        }
        preview.showTime(1.2);
        time.advance(400ms);
        preview.render(&painter, QPoint(316 * 2 + 20, 0));
        painter.end();
        const QString name = scheme == Scheme::Dark ? QStringLiteral("volume-display-dark.png")
                                                    : QStringLiteral("volume-display-light.png");
        EXPECT_TRUE(sheet.save(QStringLiteral(TAMBER_ARTIFACTS_DIR) + QLatin1Char('/') + name));
    }
}
