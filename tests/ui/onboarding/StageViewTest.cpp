// The live onboarding stage on the manual clock: page changes move every element together,
// the frame beat runs only while something moves on a shown stage, and the hot-key button,
// chips and level number behave as a user sees them.
#include "core/Texts.h"
#include "support/ManualTime.h"
#include "support/PointerEvents.h"
#include "ui/kit/FrameBeat.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/onboarding/HotKeyButton.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/ShortcutStory.h"
#include "ui/onboarding/SourceOrbit.h"
#include "ui/onboarding/StageClock.h"

#include <QDir>
#include <QEasingCurve>
#include <QLineF>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

class StageView : public ::testing::Test {
protected:
    void SetUp() override {
        stage.setPalette(Ink::palette(Scheme::Light));
        stage.setSources({});
        stage.resize(360, 150);
        stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
    }
    void show() {
        stage.show();
        time.settle();
    }

    test::ManualTime time;
    OnboardingStage stage;
};

TEST_F(StageView, PageChangeMovesTheMarkAlongTheStageCurve) {
    show();
    EXPECT_EQ(stage.layout().markCentre, QPointF(180, 75));
    stage.setPage(2);
    EXPECT_EQ(stage.layout().markCentre, QPointF(180, 75)); // nothing moved yet
    time.advance(350ms);
    const OnboardingStage::Layout mid = stage.layout();
    EXPECT_GT(mid.markCentre.x(), 180);
    EXPECT_LT(mid.markCentre.x(), 0.74 * 360);
    EXPECT_GT(mid.markSize.width(), 13);
    EXPECT_LT(mid.markSize.width(), 46);
    EXPECT_GT(mid.hotKey, 0);
    EXPECT_LT(mid.ripples, 1);
    time.advance(360ms);
    const OnboardingStage::Layout end = stage.layout();
    EXPECT_EQ(end.markCentre, QPointF(std::min(360 - 84.0, 0.74 * 360), 13));
    EXPECT_EQ(end.markSize, QSizeF(13, 13));
    EXPECT_EQ(end.hotKey, 1);
    EXPECT_EQ(end.ripples, 0);
    // The bottom row changes faster: the hot-key button is fully there after 0.45 s.
    stage.setPage(0);
    time.advance(460ms);
    EXPECT_EQ(stage.layout().button, 0);
    EXPECT_GT(stage.layout().hotKey, 0);
    // A change during a change starts from where things stand.
    stage.setPage(3);
    time.advance(100ms);
    stage.setPage(1);
    const QPointF turned = stage.layout().markCentre;
    time.advance(1ms);
    EXPECT_LT((stage.layout().markCentre - turned).manhattanLength(), 1);
}

QImage drawStage(OnboardingStage& stage) {
    QImage image(stage.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(stage.palette().window().color());
    stage.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// What a region of a picture at ratio 2 shows, summed over its device pixels: how much darker
// than the ground it is, or how much green stands out in it (the stand-in icon's).
double darkening(const QImage& image, const QRectF& area) {
    const int ground = qGray(image.pixel(0, 0));
    const QRect pixels = QRectF(area.topLeft() * 2, area.size() * 2).toRect().intersected(image.rect());
    double sum = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            sum += ground - qGray(image.pixel(x, y));
    return sum;
}

// Above the bottom row, where the source label shows the app's icon too.
double greenness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < 120 * 2; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += std::max(0, c.green() - std::max(c.red(), c.blue()));
        }
    return sum;
}

std::optional<QPointF> inkCentre(const QImage& image, const QRectF& area, int threshold);

// The mark's centre: the darkness-weighted centre of the darkest ink in `areas` (points), which
// leave out everything else drawn as dark.
std::optional<QPointF> markCentre(const QImage& image, const QList<QRectF>& areas) {
    QImage masked(image.size(), image.format());
    masked.setDevicePixelRatio(image.devicePixelRatio());
    masked.fill(image.pixel(0, 0));
    {
        QPainter painter(&masked);
        for (const QRectF& area : areas)
            painter.drawImage(area, image, QRectF(area.topLeft() * 2, area.size() * 2));
    }
    return inkCentre(masked, QRectF(0, 0, masked.width() / 2.0, masked.height() / 2.0), 140);
}

// The page changes as a user sees them, at a quarter, half and three quarters of their 0.7 s on
// the stage's curve (0.45, 0) (0.1, 1): the mark stands that far along its way, what the old page
// shows has faded (and shrunk) that far and what the new one shows has come that far. Written to
// be looked at as well.
TEST_F(StageView, PageChangesDrawnMidway) {
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR "/onboarding-stage");
    QDir().mkpath(folder);
    QPixmap icon(68, 68);
    icon.fill(QColor(30, 185, 84));
    stage.setSources({{QStringLiteral("Radio"), QIcon(icon), {}}});
    stage.setRooms({{QStringLiteral("R1"), QStringLiteral("Küche"), QStringLiteral("Era 100")}});
    stage.setReduceMotion(true); // still pages: only the change itself moves
    show();
    time.advance(3s);
    QEasingCurve stageCurve(QEasingCurve::BezierSpline);
    stageCurve.addCubicBezierSegment(QPointF(0.45, 0), QPointF(0.1, 1), QPointF(1, 1));

    // One measure of the picture, and the share of the way from the old page's value to the new
    // one's that it has gone after `s` seconds.
    struct Measure {
        const char* what;
        std::function<double(const QImage&)> value;
        std::function<double(double s)> share;
    };
    const auto moved = [&](double s) { return stageCurve.valueForProgress(s / 0.7); };
    // Off its page the orbit is drawn at 0.85 of its size, the volume keys at 0.9: what they show
    // grows with their area.
    const auto orbitIn = [&](double s) { return moved(s) * std::pow(0.85 + 0.15 * moved(s), 2); };
    const auto orbitOut = [&](double s) { return 1 - (1 - moved(s)) * std::pow(1 - 0.15 * moved(s), 2); };
    const auto keysOut = [&](double s) { return 1 - (1 - moved(s)) * std::pow(1 - 0.1 * moved(s), 2); };
    const auto darkIn = [](QRectF r) { return [r](const QImage& i) { return darkening(i, r); }; };
    const auto markAt = [](QList<QRectF> areas, bool horizontal) {
        return [areas, horizontal](const QImage& i) {
            const std::optional<QPointF> c = markCentre(i, areas);
            return c ? (horizontal ? c->x() : c->y()) : -1000.0;
        };
    };
    const QRectF chip(40, 60, 96, 30);  // the first room's chip, left of the mark
    const QRectF keys(232, 55, 56, 40); // the volume keys
    // Where the mark goes from the music page to the hot-key page (the app under it is lighter),
    // and from there to the volume page (beside the volume keys).
    const QList<QRectF> toHotKey{QRectF(120, 0, 200, 118)};
    const QList<QRectF> toVolume{QRectF(40, 0, 210, 118), QRectF(250, 0, 100, 40)};
    const struct {
        int page;
        std::vector<Measure> measures;
    } changes[] = {
        {1, {{"chip", darkIn(chip), moved}, {"app", greenness, orbitIn}}},
        {2,
         {{"app", greenness, orbitOut},
          {"mark x", markAt(toHotKey, true), moved},
          {"mark y", markAt(toHotKey, false), moved}}},
        {3, {{"mark x", markAt(toVolume, true), moved}, {"mark y", markAt(toVolume, false), moved}}},
        {0, {{"keys", darkIn(keys), keysOut}}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << "to page " << change.page);
        const QImage before = drawStage(stage);
        stage.setPage(change.page);
        QList<QImage> midway;
        for (int step = 1; step <= 3; ++step) {
            time.advance(175ms);
            midway.append(drawStage(stage));
            ASSERT_TRUE(midway.last().save(
                QStringLiteral("%1/change-to-%2-%3.png").arg(folder).arg(change.page).arg(step)));
        }
        time.advance(1s);
        const QImage after = drawStage(stage);
        for (const Measure& m : change.measures) {
            const double from = m.value(before);
            const double to = m.value(after);
            ASSERT_GT(std::abs(to - from), 1.0) << m.what << " differs between the pages";
            for (int step = 1; step <= 3; ++step) {
                const double shown = (m.value(midway.at(step - 1)) - from) / (to - from);
                EXPECT_NEAR(shown, m.share(0.175 * step), 0.06) << m.what << " at " << step * 175 << " ms";
            }
        }
    }
}

// The darkness-weighted centre of the dark pixels (above `threshold` below the ground) in
// `area` (points) of a picture at ratio 2; none when nothing there is dark.
std::optional<QPointF> inkCentre(const QImage& image, const QRectF& area, int threshold) {
    const int ground = qGray(image.pixel(0, 0));
    double sum = 0, x = 0, y = 0;
    const QRect pixels = QRectF(area.topLeft() * 2, area.size() * 2).toRect().intersected(image.rect());
    for (int py = pixels.top(); py <= pixels.bottom(); ++py)
        for (int px = pixels.left(); px <= pixels.right(); ++px) {
            const int d = ground - qGray(image.pixel(px, py));
            if (d <= threshold)
                continue;
            sum += d;
            x += d * (px + 0.5) / 2;
            y += d * (py + 0.5) / 2;
        }
    if (sum <= 0)
        return std::nullopt;
    return QPointF(x / sum, y / sum);
}

// While a page change fades them out, the ripples and the chips are drawn for the page shown
// now: the ripples around the stage's middle at the height of that page's mark, the chips on
// their ellipse around that height, while the mark glides elsewhere.
TEST_F(StageView, RipplesAndChipsStandWhereTheNewPageSaysWhileTheyFade) {
    show();
    time.advance(2s);
    // To the volume page the mark glides left to the fill's place; the ripples stay centred.
    stage.setPage(3);
    time.advance(175ms);
    ASSERT_GT(stage.layout().ripples, 0.3);
    ASSERT_LT(stage.layout().markCentre.x(), 180 - 10);
    const std::optional<QPointF> ripples = inkCentre(drawStage(stage), QRectF(0, 0, 360, 45), 20);
    ASSERT_TRUE(ripples);
    EXPECT_NEAR(ripples->x(), 180, 3);

    // To the hot-key page a chip stands at the new mark's height already.
    stage.setPage(0);
    stage.setRooms({{QStringLiteral("R1"), QStringLiteral("Küche"), QStringLiteral("Era 100")}});
    time.advance(3s);
    stage.setPage(2);
    time.advance(120ms);
    ASSERT_GT(stage.layout().chips, 0.5);
    ASSERT_GT(stage.layout().markCentre.y(), 13 + 20);
    const QPointF chip = OnboardingStage::chipCentre(0, QSizeF(stage.size()), 13);
    const std::optional<QPointF> text = inkCentre(drawStage(stage), QRectF(chip.x() - 40, 0, 80, 110), 60);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->y(), chip.y(), 5);
}

// The mark is kept as a picture between frames: after a walk over every page, drawn frame by
// frame, and a change of scheme, the stage looks as one that went straight there.
TEST_F(StageView, TheMarkKeptBetweenFramesLooksAsItsStateIsDrawnAfresh) {
    const auto picture = [](OnboardingStage& s) {
        // At ratio 1 with no transform, where the kept pictures are used.
        QImage image(s.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        s.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    show();
    for (const int page : {2, 3, 1, 0}) {
        stage.setPage(page);
        for (int frame = 0; frame < 12; ++frame) {
            time.advance(FrameBeat::interval * 2);
            picture(stage);
        }
    }
    time.advance(1s);
    stage.setPalette(Ink::palette(Scheme::Dark));
    OnboardingStage straight;
    straight.setPalette(Ink::palette(Scheme::Dark));
    straight.setSources({});
    straight.resize(360, 150);
    straight.setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
    straight.show();
    time.settle();
    EXPECT_EQ(picture(stage), picture(straight));
}

TEST_F(StageView, FrameBeatOnlyWhileShownAndMoving) {
    EXPECT_FALSE(stage.animating()); // not shown
    show();
    EXPECT_TRUE(stage.animating()); // ripples on page 0
    stage.hide();
    EXPECT_FALSE(stage.animating());
    EXPECT_EQ(FrameBeat::listeners(), 0);
    show();
    stage.setReduceMotion(true);
    EXPECT_TRUE(stage.animating()); // the change itself still plays
    time.advance(1500ms);
    EXPECT_FALSE(stage.animating()); // page 0 with reduce motion and no chips stands still
    struct Case {
        int page;
        bool reduce;
        bool recording;
        bool moves;
    };
    const Case cases[] = {
        {1, false, false, true}, {1, true, false, false}, {2, false, false, true},  {2, false, true, false},
        {3, false, false, true}, {3, true, false, false}, {5, false, false, false},
    };
    for (const Case& c : cases) {
        stage.setReduceMotion(c.reduce);
        stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), c.recording);
        stage.setPage(c.page);
        time.advance(1500ms);
        EXPECT_EQ(stage.animating(), c.moves) << c.page << c.reduce << c.recording;
    }
}

TEST_F(StageView, ChipsSpringInAfterTheirDelaysOnceShown) {
    stage.setRooms({{QStringLiteral("R1"), QStringLiteral("Küche"), QStringLiteral("Era 100")},
                    {QStringLiteral("R2"), QStringLiteral("Bad"), {}}});
    time.advance(3s);
    EXPECT_EQ(stage.chipProgress(0, QStringLiteral("R1")), 0); // hidden: not yet in view
    show();
    time.advance(600ms);
    EXPECT_NEAR(stage.chipProgress(0, QStringLiteral("R1")), 0, 1e-9);
    time.advance(100ms);
    EXPECT_NEAR(stage.chipProgress(0, QStringLiteral("R1")), 0.375, 0.01);
    EXPECT_EQ(stage.chipProgress(1, QStringLiteral("R2")), 0);
    time.advance(2s);
    EXPECT_NEAR(stage.chipProgress(1, QStringLiteral("R2")), 1, 0.001);
    // A room found later springs in from its own moment.
    stage.setRooms({{QStringLiteral("R1"), QStringLiteral("Küche"), {}},
                    {QStringLiteral("R2"), QStringLiteral("Bad"), {}},
                    {QStringLiteral("R3"), QStringLiteral("Flur"), {}}});
    EXPECT_EQ(stage.chipProgress(2, QStringLiteral("R3")), 0);
    EXPECT_NEAR(stage.chipProgress(0, QStringLiteral("R1")), 1, 0.001);
    // The searching pill leaves once rooms exist, and comes back when none are left.
    EXPECT_EQ(stage.layout().pill, 0);
    stage.setRooms({});
    time.advance(500ms);
    EXPECT_EQ(stage.layout().pill, 1);
}

TEST_F(StageView, LevelNumberFadesInAfterTheMarkBecameTheFill) {
    show();
    stage.setPage(3);
    time.advance(540ms);
    EXPECT_EQ(stage.numberOpacity(), 0);
    time.advance(160ms); // 0.7 s: half-way through its 0.3 s
    EXPECT_GT(stage.numberOpacity(), 0.5);
    EXPECT_LT(stage.numberOpacity(), 1);
    time.advance(200ms);
    EXPECT_EQ(stage.numberOpacity(), 1);
    stage.setPage(2);
    time.advance(130ms);
    EXPECT_EQ(stage.numberOpacity(), 0);
}

TEST_F(StageView, HotKeyButtonRecordsAndShowsTheShortcut) {
    show();
    stage.setPage(2);
    time.advance(800ms);
    HotKeyButton* button = stage.hotKeyButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->keys(),
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("S")}));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(HotKeyButton::capWidth(QStringLiteral("S")), 14);
    EXPECT_FALSE(HotKeyButton::capWidth(QStringLiteral("F12")));
    QSignalSpy record(&stage, &OnboardingStage::recordRequested);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(record.size(), 1);
    stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), true);
    EXPECT_TRUE(button->recording());
    EXPECT_EQ(button->accessibleName(), L(QStringLiteral("Taste drücken …")));
    stage.setShortcut(QStringLiteral("Shift+F12"), false);
    EXPECT_EQ(button->keys(), (QStringList{QStringLiteral("Shift"), QStringLiteral("F12")}));
    // Hovering lights every cap, whatever the story.
    EXPECT_FALSE(button->capHighlighted(0) && button->capHighlighted(1));
    test::enter(button);
    EXPECT_TRUE(button->capHighlighted(0));
    EXPECT_TRUE(button->capHighlighted(1));
    test::leave(button);
    // Away from the hot-key page the button fades and takes no clicks.
    stage.setPage(3);
    time.advance(500ms);
    EXPECT_FALSE(button->isVisible());
}

// The caps of the hot-key button light up as the kit's key cap does: the fill moves over the
// same time on the same curve.
TEST_F(StageView, HotKeyCapsLightUpAsTheKitsKeyCap) {
    stage.setReduceMotion(true); // no story: only the pointer lights the caps
    show();
    stage.setPage(2);
    time.advance(800ms);
    HotKeyButton* button = stage.hotKeyButton();
    KeyCap cap;
    const double rest = cap.fillOpacity();
    EXPECT_EQ(button->capFill(0), rest);
    test::enter(button);
    cap.setHighlighted(true);
    time.advance(60ms);
    EXPECT_GT(button->capFill(0), rest);
    EXPECT_LT(button->capFill(0), 0.18);
    EXPECT_NEAR(button->capFill(2), cap.fillOpacity(), 1e-6);
    time.advance(200ms);
    EXPECT_EQ(button->capFill(1), cap.fillOpacity());
    EXPECT_GT(cap.fillOpacity(), rest);
    test::leave(button);
    cap.setHighlighted(false);
    time.advance(60ms);
    EXPECT_GT(button->capFill(0), rest);
    EXPECT_NEAR(button->capFill(0), cap.fillOpacity(), 1e-6);
    time.advance(200ms);
    EXPECT_EQ(button->capFill(0), rest);
}

// On the music page the note flies to the mark and passes under it: where it reaches the mark's
// middle, the mark's light dot is drawn over it.
TEST_F(StageView, TheNotePassesUnderTheMark) {
    QPixmap icon(68, 68);
    icon.fill(QColor(30, 185, 84));
    stage.setSources({{QStringLiteral("Radio"), QIcon(icon), {}}});
    show();
    stage.setPage(1);
    time.advance(1s);
    // The next moment when the note, nearly arrived and still well visible, lies on the dot.
    const QPointF c = OnboardingStage::markCentre(1, QSizeF(stage.size()));
    const auto noteAt = [&](double t) -> std::optional<QPointF> {
        const SourceOrbit orbit{t, 1, false};
        const std::optional<double> note = orbit.note();
        if (!note || *note < 0.88 || *note > 0.92)
            return std::nullopt;
        const double theta = orbit.angle(0);
        const QPointF from =
            c + QPointF(SourceOrbit::radiusX * std::cos(theta), SourceOrbit::radiusY * std::sin(theta));
        return from + (c - from) * *note;
    };
    const double now = StageClock::now();
    int wait = 0;
    std::optional<QPointF> at;
    for (; wait < 60000; wait += 5) {
        at = noteAt(now + wait / 1000.0);
        if (at && QLineF(*at, c).length() < 3.5)
            break;
    }
    ASSERT_LT(wait, 60000);
    time.advance(std::chrono::milliseconds(wait));
    ASSERT_EQ(noteAt(StageClock::now()), at);
    const QImage image = drawStage(stage);
    const QColor drawn = image.pixelColor((*at * 2).toPoint());
    EXPECT_GT(drawn.lightness(), 200) << "the mark's dot covers the note";
}

TEST_F(StageView, EnteringTheHotKeyPageRestartsItsStory) {
    show();
    ShortcutStory::start = 0;
    stage.setPage(2);
    const double entered = ShortcutStory::start;
    EXPECT_NEAR(entered, StageClock::now(), 1e-3);
    time.advance(5s);
    stage.setPage(3);
    EXPECT_EQ(ShortcutStory::start, entered);
    stage.setPage(2);
    EXPECT_NEAR(ShortcutStory::start, entered + 5, 1e-3);
    // Within the lead-in nothing is pressed.
    time.advance(700ms);
    EXPECT_EQ((ShortcutStory{StageClock::now(), 3, true}.key(0)), 0);
}

} // namespace
