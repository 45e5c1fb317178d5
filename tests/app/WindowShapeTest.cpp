// The windows that draw their own rounded surface (the panel and the volume display) follow the
// compositor through one shape: without one they are cut to the surface and told to paint it
// opaque, with one they are whole again; and each show asks the compositor again.
#include "app/Panel.h"
#include "app/VolumeHUD.h"
#include "platform/Compositing.h"
#include "support/ManualTime.h"
#include "ui/kit/HUDView.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A compositor that is told to look again, and counts how often.
class CountingCompositing : public FixedCompositing {
public:
    using FixedCompositing::FixedCompositing;
    void recheck() override { ++rechecks; }
    int rechecks = 0;
};

// `window` is cut to a rounded `surface` of radius `radius`: what lies outside it, the corners
// rounded off included, is not part of the window.
void expectCut(const QWidget& window, const QRect& surface, double radius) {
    const QRegion mask = window.mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_EQ(mask.boundingRect(), surface);
    EXPECT_TRUE(mask.contains(surface.center()));
    EXPECT_TRUE(mask.contains(QPoint(surface.center().x(), surface.top())));
    EXPECT_TRUE(mask.contains(QPoint(surface.left(), surface.center().y())));
    const int corner = int(radius * 0.25); // inside the square, outside the arc
    for (const QPoint& p :
         {surface.topLeft(), surface.topRight(), surface.bottomLeft(), surface.bottomRight()}) {
        const QPoint inward(p.x() == surface.left() ? corner : -corner,
                            p.y() == surface.top() ? corner : -corner);
        EXPECT_FALSE(mask.contains(p + inward)) << p.x() << "," << p.y();
    }
}

} // namespace

TEST(WindowShapeTest, ThePanelIsCutToItsSurfaceWhileNothingComposites) {
    FixedCompositing compositing(false);
    Panel panel;
    QSignalSpy changes(&panel, &Panel::compositedChanged);
    panel.resize(360, 200);
    panel.setCompositing(&compositing, 28);
    EXPECT_FALSE(panel.composited());
    expectCut(panel, QRect(0, 0, 360, 200), 28);
    panel.show();
    panel.resize(360, 300); // the cut follows the size
    expectCut(panel, QRect(0, 0, 360, 300), 28);

    compositing.set(true);
    EXPECT_TRUE(panel.composited());
    EXPECT_TRUE(panel.mask().isEmpty());
    compositing.set(false);
    expectCut(panel, QRect(0, 0, 360, 300), 28);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0][0].toBool(), false);
    EXPECT_EQ(changes[1][0].toBool(), true);
    EXPECT_EQ(changes[2][0].toBool(), false);
}

TEST(WindowShapeTest, TheVolumeDisplayIsCutToItsOpaqueCardWhileNothingComposites) {
    test::ManualTime time;
    FixedCompositing compositing(false);
    VolumeHUD hud;
    hud.announce = [](const QString&, VolumeHUD::Priority) {};
    hud.setCompositing(&compositing);
    hud.show(std::nullopt, 40, false);
    const QRect card(28, 28, HUDView::cardWidth, HUDView::cardHeight);
    // The card's surface in its leading padding, away from the artwork and the bar.
    const QPoint surface(card.left() + 4, card.center().y());
    const auto drawnAlpha = [&] { // the view fills the window
        QImage picture(hud.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        hud.view().render(&picture);
        return qAlpha(picture.pixel(surface));
    };

    EXPECT_FALSE(hud.composited());
    expectCut(hud, card, HUDView::cardRadius);
    EXPECT_TRUE(hud.view().opaqueSurface());
    EXPECT_EQ(drawnAlpha(), 255);

    // A compositor starts while the program runs: the whole window, the card translucent.
    compositing.set(true);
    EXPECT_TRUE(hud.mask().isEmpty());
    EXPECT_FALSE(hud.view().opaqueSurface());
    EXPECT_LT(drawnAlpha(), 255);
    EXPECT_GT(drawnAlpha(), 0);

    compositing.set(false);
    expectCut(hud, card, HUDView::cardRadius);
    EXPECT_EQ(drawnAlpha(), 255);
}

TEST(WindowShapeTest, EachShowAsksTheCompositorAgain) {
    test::ManualTime time;
    CountingCompositing compositing(true);
    Panel panel;
    panel.setCompositing(&compositing, 28);
    VolumeHUD hud;
    hud.announce = [](const QString&, VolumeHUD::Priority) {};
    hud.setCompositing(&compositing);
    panel.show();
    EXPECT_EQ(compositing.rechecks, 1);
    hud.show(std::nullopt, 40, false);
    EXPECT_EQ(compositing.rechecks, 2);
    hud.show(std::nullopt, 44, false); // already shown: nothing to ask
    EXPECT_EQ(compositing.rechecks, 2);
}
