// The onboarding stage as render mode draws it: a pure function of the render clock. Every page
// in both schemes at several instants goes to build/artifacts/onboarding-stage/ to be looked at.
#include "core/RenderMode.h"
#include "ui/kit/Ink.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/StageClock.h"
#include "ui/onboarding/VolumeStory.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

namespace {

constexpr QSize stageSize(352, 150); // the panel's column less the onboarding's insets

QImage draw(OnboardingStage& stage, double time, double ratio = 2) {
    RenderMode::setTime(time);
    QImage image(stageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // On the onboarding tile: the window with the tile's fill.
    image.fill(stage.palette().window().color());
    QPainter(&image).fillRect(QRectF(QPointF(), QSizeF(stageSize)), Ink::primary(Ink::scheme(&stage), 0.06));
    stage.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

QList<StageRoom> rooms(int n) {
    static const char* names[] = {"Wohnzimmer",    "Küche",    "Bad",  "Schlafzimmer",
                                  "Arbeitszimmer", "Terrasse", "Flur", "Keller"};
    static const char* models[] = {"Arc", "Era 100", "One SL", "Era 100", "Five", "Move", "", "Sub"};
    QList<StageRoom> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("R%1").arg(i), QString::fromUtf8(names[i % 8]),
                    QString::fromUtf8(models[i % 8])});
    return out;
}

// A stand-in app icon: a green disc with a light bar.
QIcon fakeIcon() {
    QPixmap pixmap(68, 68);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 185, 84));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 64, 64));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(18, 30, 32, 8), 4, 4);
    return QIcon(pixmap);
}

// Whether something stands out in `area` (points) of a picture at ratio 2 in the scheme's ink:
// a light pixel on the dark scheme, a dark one on the light scheme.
bool inked(const QImage& image, const QRectF& area, Scheme scheme) {
    const QRect pixels =
        QRectF(area.topLeft() * 2, area.size() * 2).toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            if (scheme == Scheme::Dark ? l > 150 : l < 110)
                return true;
        }
    return false;
}

// Pixels of the stand-in icons' green in `area` (points) of a picture at ratio 2; the whole
// picture without an area.
int greenPixels(const QImage& image, std::optional<QRectF> area = std::nullopt) {
    const QRect pixels =
        area ? QRectF(area->topLeft() * 2, area->size() * 2).toAlignedRect().intersected(image.rect())
             : image.rect();
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.green() > 150 && c.green() - c.red() > 80;
        }
    return count;
}

class StageRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RenderMode::setActive(); }
    void TearDown() override { RenderMode::setTime(0); }
};

TEST_F(StageRender, EveryPageInBothSchemesAtSeveralInstants) {
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR "/onboarding-stage");
    QDir().mkpath(folder);
    struct Scene {
        QString name;
        int page;
        int rooms;
        bool apps;
        bool reduce;
    };
    const Scene scenes[] = {
        {QStringLiteral("page0-search"), 0, 0, false, false},
        {QStringLiteral("page0-rooms"), 0, 8, false, false},
        {QStringLiteral("page1-fallback"), 1, 0, false, false},
        {QStringLiteral("page1-apps"), 1, 0, true, false},
        {QStringLiteral("page2"), 2, 0, false, false},
        {QStringLiteral("page3"), 3, 0, false, false},
        {QStringLiteral("page3-still"), 3, 0, false, true},
    };
    const double instants[] = {0.5, 1.0, 1.8, 3.2};
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        for (const Scene& scene : scenes) {
            OnboardingStage stage;
            stage.setPalette(Ink::palette(scheme));
            stage.resize(stageSize);
            QList<RotatingSource::Source> apps;
            if (scene.apps)
                apps = {{QStringLiteral("Spotify"), fakeIcon(), {}},
                        {QStringLiteral("Radio"), fakeIcon(), {}},
                        {QStringLiteral("Podcasts"), fakeIcon(), {}}};
            stage.setSources(apps);
            stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
            stage.setRooms(rooms(scene.rooms));
            stage.setReduceMotion(scene.reduce);
            stage.setPage(scene.page);
            for (const double t : instants) {
                SCOPED_TRACE(testing::Message() << scene.name.toStdString() << " at " << t
                                                << (scheme == Scheme::Dark ? " dark" : " light"));
                const QImage image = draw(stage, t);
                const QSizeF size(stageSize);
                // The mark where the page puts it (on the volume page, the start of the fill),
                // in the scheme's ink, clear of its middle dot; nothing of it beside the stage's
                // middle elsewhere.
                const QPointF mark = scene.page == 3
                                         ? QPointF(size.width() / 2 - 112 + 6, size.height() / 2)
                                         : OnboardingStage::markCentre(scene.page, size) +
                                               QPointF(0, OnboardingStage::markSide(scene.page) * 0.3);
                EXPECT_TRUE(inked(image, QRectF(mark - QPointF(0.5, 0.5), QSizeF(1, 1)), scheme)) << "mark";
                // What each page shows besides it.
                const QRectF bottom(size.width() / 2 - 30, size.height() - 20, 60, 12);
                const QRectF keys(size.width() / 2 + 80 - 30, size.height() / 2 - 10, 60, 20);
                switch (scene.page) {
                case 0:
                    if (scene.rooms == 0) {
                        EXPECT_TRUE(inked(image, bottom, scheme)) << "searching pill";
                    } else if (t >= 1.8) {
                        EXPECT_TRUE(inked(
                            image,
                            QRectF(OnboardingStage::chipCentre(0, size, size.height() / 2) - QPointF(20, 6),
                                   QSizeF(40, 12)),
                            scheme))
                            << "first chip";
                    }
                    break;
                case 1:
                    EXPECT_TRUE(inked(image, bottom, scheme)) << "source label";
                    if (!scene.apps) {
                        EXPECT_LT(greenPixels(image), 100) << "no app icons";
                        break;
                    }
                    // Each app's icon on its place of the flat ellipse around the mark, turning
                    // 0.22 radians a second: the middle of the icon, clear of the label below.
                    for (int i = 0; i < 3; ++i) {
                        const double theta =
                            2 * std::numbers::pi * i / 3 + 0.22 * StageClock::now() + std::numbers::pi / 2;
                        const QPointF at(size.width() / 2 + 96 * std::cos(theta),
                                         size.height() / 2 + 28 * std::sin(theta));
                        EXPECT_GT(greenPixels(image, QRectF(at - QPointF(7, 7), QSizeF(14, 14))), 150)
                            << "app icon " << i << " at " << at.x() << ", " << at.y();
                    }
                    break;
                case 2:
                    EXPECT_TRUE(inked(image, bottom, scheme)) << "shortcut caps";
                    EXPECT_FALSE(inked(image, keys, scheme));
                    break;
                default:
                    EXPECT_TRUE(inked(image, keys, scheme)) << "volume keys";
                    EXPECT_FALSE(inked(image, bottom, scheme));
                }
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(folder, scene.name, scheme == Scheme::Dark ? u"dark" : u"light")
                                         .arg(int(t * 10), 2, 10, QLatin1Char('0'));
                ASSERT_TRUE(image.save(file)) << file.toStdString();
            }
        }
    }
}

TEST_F(StageRender, SameInstantSamePicture) {
    for (const int page : {0, 1, 2, 3}) {
        OnboardingStage stage;
        stage.setPalette(Ink::palette(Scheme::Light));
        stage.resize(stageSize);
        stage.setSources({});
        stage.setRooms(rooms(4));
        stage.setShortcut(QStringLiteral("Ctrl+Alt+S"), false);
        stage.setPage(page);
        const QImage first = draw(stage, 1.37);
        draw(stage, 2.9);
        EXPECT_EQ(draw(stage, 1.37), first) << page;
        EXPECT_NE(draw(stage, 0.37), first) << page; // and it does move
    }
}

// The volume page shows the story's level: the fill reaches 22 + 128·√(level/100) points from
// the track's left end and no further.
TEST_F(StageRender, VolumeFillShowsTheLevel) {
    OnboardingStage stage;
    stage.setPalette(Ink::palette(Scheme::Light));
    stage.resize(stageSize);
    stage.setPage(3);
    const double left = stageSize.width() / 2.0 - 112;
    const double y = stageSize.height() / 2.0;
    for (const double t : {0.2, 1.0, 2.2, 3.4}) {
        RenderMode::setTime(t);
        const VolumeStory story{StageClock::now(), true};
        const double fill = OnboardingStage::fillWidth(story.shownLevel());
        const QImage image = draw(stage, t, 1);
        const auto darkness = [&](double x) { return 255 - qGray(image.pixel(int(x), int(y))); };
        EXPECT_GT(darkness(left + fill - 4), 150) << t << " level " << story.level();
        EXPECT_LT(darkness(left + fill + 4), 60) << t << " level " << story.level();
    }
}

} // namespace
