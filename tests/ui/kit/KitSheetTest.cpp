// The rendered sheet of the kit for reviewers: every symbol and bundle icon, and every control,
// in both schemes at device pixel ratio 2, written to build/artifacts/ (not compared).
#include "support/ManualTime.h"
#include "support/PointerEvents.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/CoverImage.h"
#include "ui/kit/EditableName.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/RouteButton.h"
#include "ui/kit/SoundToggle.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/StepButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TVArtwork.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Tile.h"
#include "ui/kit/VisualEffectSurface.h"
#include "ui/kit/VolumeSlider.h"

#include <QDir>
#include <QDirIterator>
#include <QEnterEvent>
#include <QLabel>
#include <QList>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The macro comes from the build. mkpath does nothing when the directory exists, so each call is
// cheap after the first.
QString artifact(const QString& name) {
    QDir().mkpath(QStringLiteral(TAMBER_ARTIFACTS_DIR));
    return QStringLiteral(TAMBER_ARTIFACTS_DIR "/") + name;
}

// Returns the base names of every SVG in the `:/icons` resource directory, sorted so that the
// sheet's layout does not depend on iteration order.
QStringList iconNames() {
    QStringList out;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.svg")});
    while (it.hasNext())
        out << QFileInfo(it.next()).completeBaseName();
    out.sort();
    return out;
}

TEST(Sheet, SymbolsAndIconsInBothSchemes) {
    Symbols::ensureResources();
    const QStringList symbols = Symbols::names();
    const QStringList icons = iconNames();
    ASSERT_FALSE(symbols.isEmpty());
    const int columns = 8, cellW = 120, cellH = 44;
    // This is a ceiling division over symbols and icons together: for example, 63 names in 8
    // columns give (63 + 7) / 8 = 8 rows.
    const int rows = static_cast<int>((symbols.size() + icons.size() + columns - 1) / columns);
    // The width holds two halves, dark then light. The final ×2 sizes the pixels for ratio 2, so
    // the painter works in points.
    QImage image(QSize(columns * cellW * 2, rows * cellH) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < 2; ++s) {
        const Scheme scheme = s == 0 ? Scheme::Dark : Scheme::Light;
        const QRectF half(s * columns * cellW, 0, columns * cellW, rows * cellH);
        p.fillRect(half, Ink::palette(scheme).color(QPalette::Window));
        int i = 0;
        // Every cell shares the counter `i`, so icons continue in the grid right after the
        // symbols. `i` starts at 0 again for each scheme.
        const auto cell = [&](const QString& name, bool icon) {
            const QPointF at(half.left() + (i % columns) * cellW, (i / columns) * cellH);
            const QColor ink = Ink::color(InkLevel::Primary, scheme);
            // Each name is drawn at 16 and at 10 points, so both sizes can be judged side by side.
            if (icon)
                BundleIcon::paint(p, QRectF(at + QPointF(8, 6), QSizeF(16, 16)), name, ink);
            else
                Symbols::paint(p, QRectF(at + QPointF(8, 6), QSizeF(16, 16)), name, ink);
            if (icon)
                BundleIcon::paint(p, QRectF(at + QPointF(32, 9), QSizeF(10, 10)), name, ink);
            else
                Symbols::paint(p, QRectF(at + QPointF(32, 9), QSizeF(10, 10)), name, ink);
            p.setPen(Ink::color(InkLevel::Secondary, scheme));
            p.setFont(Type::font(TextStyle::Caption));
            // The caption is drawn into a box 8 points narrower than the cell, so long names stay
            // within their own cell.
            p.drawText(QRectF(at + QPointF(4, 26), QSizeF(cellW - 8, 14)), Qt::AlignLeft, name);
            ++i;
        };
        for (const QString& name : symbols)
            cell(name, false);
        for (const QString& name : icons)
            cell(name, true);
    }
    p.end();
    EXPECT_TRUE(image.save(artifact(QStringLiteral("kit-symbols.png"))));
}

using namespace std::chrono_literals;

using test::enter;

// One scheme's sheet: every control in its resting and its interesting states.
class Sheet : public QWidget {
public:
    // The palette follows the scheme, and the background is auto-filled so the window colour shows
    // when the sheet is rendered. 760×560 is the size the checks in the last test assume.
    explicit Sheet(Scheme scheme) {
        setPalette(Ink::palette(scheme));
        setAutoFillBackground(true);
        resize(760, 560);
    }
    // Reparents, moves and sizes the widget to its current size hint, then puts an optional
    // caption 14 points above it in tertiary ink. Callers that change a widget's content after
    // placing it resize it again, because the hint was taken before.
    template <typename W> W* place(W* widget, int x, int y, const QString& caption = QString()) {
        widget->setParent(this);
        widget->move(x, y);
        widget->resize(widget->sizeHint());
        widget->show();
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, this);
            label->setFont(Type::font(TextStyle::Caption));
            QPalette p = palette();
            p.setColor(QPalette::WindowText, Ink::color(InkLevel::Tertiary, Ink::scheme(this)));
            label->setPalette(p);
            label->move(x, y - 14);
            label->adjustSize();
            label->show();
        }
        return widget;
    }
};

// Builds every control onto the sheet. The positions here are the ones the checks in the last test
// read back, so moving a control means moving those coordinates too. The manual clock is advanced
// by a second at the end, before the caller renders.
void buildSheet(Sheet& sheet, test::ManualTime& time) {
    // Row 1: a tile with a slider between step buttons, the slider at three values.
    auto* tile = sheet.place(new Tile, 16, 24, QStringLiteral("Tile: step buttons, slider 28 (hovered)"));
    // The tile is resized after `place`, which sized it to its hint.
    tile->resize(340, 58);
    auto* minus = new StepButton(QStringLiteral("minus"), tile);
    auto* slider = new VolumeSlider(34, tile);
    auto* plus = new StepButton(QStringLiteral("plus"), tile);
    // Every child is centred on the tile's middle: 17 + 24/2 = 29 and 12 + 34/2 = 29, half of 58.
    // Horizontally: minus 12–36, slider 40–300, plus 304–328 inside 340.
    minus->setGeometry(12, 17, 24, 24);
    slider->setGeometry(40, 12, 260, 34);
    plus->setGeometry(304, 17, 24, 24);
    slider->setValue(28);
    // Sends enter events so the slider and the plus button are drawn hovered.
    enter(slider);
    enter(plus);

    auto* zero =
        sheet.place(new VolumeSlider(22), 380, 30, QStringLiteral("Slider 0 / 100 / focused 64, height 22"));
    zero->resize(160, 22);
    auto* full = sheet.place(new VolumeSlider(22), 560, 30);
    full->resize(160, 22);
    full->setValue(100);
    auto* focused = sheet.place(new VolumeSlider(22), 380, 60);
    focused->resize(160, 22);
    focused->setValue(64);
    // This gives the focused state named in the caption.
    focused->setHighlighted(true);

    // Row 2: sound toggles, transport-like symbol buttons, tooltip.
    auto* off = sheet.place(new SoundToggle(QStringLiteral("moon.fill"), QStringLiteral("Nachtmodus")), 16,
                            120, QStringLiteral("Sound toggles: off, off hovered, on"));
    // The plain "off" toggle needs no further setup.
    Q_UNUSED(off);
    auto* offHover = sheet.place(
        new SoundToggle(QStringLiteral("person.wave.2.fill"), QStringLiteral("Sprache")), 120, 120);
    enter(offHover);
    auto* on =
        sheet.place(new SoundToggle(QStringLiteral("moon.fill"), QStringLiteral("Nachtmodus")), 210, 120);
    on->setOn(true);

    int x = 340;
    HoverOptions transport;
    transport.rest = InkLevel::Primary;
    // The buttons land at x 340, 374 and 408. Only the second, at 374, is hovered, and only the
    // first carries the caption. After the loop x is 442.
    for (const char* name : {"backward.fill", "pause.fill", "forward.fill"}) {
        auto* b =
            sheet.place(new SymbolButton(QString::fromLatin1(name), QSizeF(18, 18)), x, 114,
                        x == 340 ? QStringLiteral("Symbol buttons, sleep hovered with tooltip") : QString());
        b->setHover(transport);
        if (x == 374)
            enter(b);
        x += 34;
    }
    HoverOptions sleep;
    sleep.tooltip = QStringLiteral("Sleep-Timer");
    sleep.rest = InkLevel::Tertiary;
    // The symbol name is empty because a bundle icon is set on the next line instead.
    auto* sleepButton = sheet.place(new SymbolButton(QString(), QSizeF(16, 16)), x + 8, 114);
    sleepButton->setBundleIcon(QStringLiteral("sleep"));
    sleepButton->setHover(sleep);
    enter(sleepButton);
    auto* route = sheet.place(new RouteButton, x + 60, 150, QStringLiteral("Route"));
    HoverOptions routeHover;
    routeHover.rest = InkLevel::Secondary;
    route->setHover(routeHover);

    // Row 3: editable names.
    auto* name =
        sheet.place(new EditableName, 16, 210, QStringLiteral("Editable name: plain, hint, editing"));
    name->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
    name->setName(QStringLiteral("Wohnzimmer + 1"));
    // The button is resized again because the name was set after `place` sized it.
    name->resize(name->sizeHint());
    auto* hinted = sheet.place(new EditableName, 150, 210);
    hinted->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
    hinted->setName(QStringLiteral("Küche"));
    hinted->resize(hinted->sizeHint());
    enter(hinted);
    auto* editing = sheet.place(new EditableName, 250, 210);
    editing->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
    editing->setName(QStringLiteral("Bad"));
    editing->setPlaceholder(QStringLiteral("Name"));
    editing->beginEditing();
    // The size hint is taken after editing has begun, so the editing state's size is the one
    // drawn.
    editing->resize(editing->sizeHint());

    // BlurFade frames of one line.
    const double frames[] = {0.0, 0.35, 0.7, 1.0};
    // The four frames form a 2×2 grid: column x = 380 + (i % 2) × 190 and row y = 200 + (i / 2) ×
    // 30. So 0 lands at (380, 200), 0.35 at (570, 200), 0.7 at (380, 230) and 1 at (570, 230), the
    // spots the last test reads.
    for (int i = 0; i < 4; ++i) {
        auto* line = sheet.place(new QLabel(QStringLiteral("Late Summer – The Quiet Rooms")),
                                 380 + (i % 2) * 190, 200 + (i / 2) * 30,
                                 i == 0 ? QStringLiteral("BlurFade 0, 0.35, 0.7, 1 (offset 6)") : QString());
        line->setFont(Type::font(TextStyle::Caption));
        auto* effect = new BlurFade(6);
        effect->setProgress(frames[i]);
        // Qt's setGraphicsEffect takes ownership of the effect, so each label deletes its own.
        line->setGraphicsEffect(effect);
    }

    // Row 4: key caps, status dots, bundle icons.
    auto* cap = sheet.place(new KeyCap, 16, 300, QStringLiteral("Key caps, status dots, icons"));
    cap->setText(QStringLiteral("esc"));
    cap->setFaceWidth(30);
    cap->resize(cap->sizeHint());
    auto* lit = sheet.place(new KeyCap, 64, 300);
    lit->setText(QStringLiteral("A"));
    lit->setFaceWidth(30);
    lit->setHighlighted(true);
    lit->resize(lit->sizeHint());
    auto* keys = sheet.place(new KeyCap, 112, 300);
    keys->setTextAndSymbols(QStringLiteral("Ctrl"), {QStringLiteral("arrow.left.arrow.right")});
    keys->resize(keys->sizeHint());
    auto* space = sheet.place(new KeyCap, 160, 300);
    space->setSymbols({QStringLiteral("space")});
    space->setFaceWidth(30);
    space->resize(space->sizeHint());
    // The three dots take x 220, 238 and 256, leaving dx at 274. The icons then start at 282 and
    // step by 26.
    int dx = 220;
    for (const StatusLevel level : {StatusLevel::Ok, StatusLevel::Warning, StatusLevel::Problem}) {
        sheet.place(new StatusDot(level, 10), dx, 304);
        dx += 18;
    }
    for (const char* icon : {"quit", "airplay", "more", "ci-check-circle", "menubar"}) {
        sheet.place(new BundleIcon(QString::fromLatin1(icon), 16), dx + 8, 301);
        dx += 26;
    }

    // Row 5: artwork (picture, placeholder, TV) and the surface.
    const QUrl demo(QStringLiteral("http://sheet.invalid/demo.png"));
    // The demo picture is paired with the `.invalid` URL before any artwork is given that URL; the
    // `.invalid` domain never resolves.
    CoverImage::store(demo, Artwork::demoPicture());
    auto* art =
        sheet.place(new Artwork(50), 16, 380, QStringLiteral("Artwork 50, placeholder 38, TV 50, cover 24"));
    art->setUrl(demo);
    auto* missing = sheet.place(new Artwork(38), 80, 386);
    missing->setUrl(QUrl(QStringLiteral("file:///not/allowed.png")));
    sheet.place(new TVArtwork(50), 130, 380);
    auto* small = sheet.place(new Artwork(24), 192, 393);
    small->setUrl(demo);
    auto* surface = sheet.place(new VisualEffectSurface(28), 380, 360, QStringLiteral("Surface with a tile"));
    surface->resize(340, 120);
    auto* inner = new Tile(surface);
    // The inner tile is inset 8 points on every side: 8 + 324 + 8 = 340 and 8 + 104 + 8 = 120.
    // That margin is where the surface's colour is sampled later.
    inner->setGeometry(8, 8, 324, 104);

    time.advance(1s);
}

TEST(Sheet, SliderDigitsRollFrames) {
    test::ManualTime time;
    QWidget root;
    root.setPalette(Ink::palette(Scheme::Dark));
    root.setAutoFillBackground(true);
    root.resize(5 * 170 + 10, 50);
    QList<VolumeSlider*> sliders;
    for (int i = 0; i < 5; ++i) {
        auto* slider = new VolumeSlider(34, &root);
        slider->setGeometry(5 + i * 170, 8, 160, 34);
        slider->setValue(9);
        sliders << slider;
    }
    root.show();
    // All five sliders are left to settle at 9 first, so the roll to 10 starts from a resting
    // state on each.
    time.advance(400ms);
    // Frames of 9 → 10 at 0, 30, 60, 120 and 300 ms.
    const int at[] = {0, 30, 60, 120, 300};
    // All five start the same 9 → 10 change at the same moment. Slider i is then captured at at[i]
    // ms, so the strip shows one animation over time.
    for (int i = 0; i < 5; ++i)
        sliders[i]->setValue(10);
    QImage out(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(2);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    int now = 0;
    for (int i = 0; i < 5; ++i) {
        // The clock moves by the difference from the previous stop: 0, 30, 30, 60 and then 180 ms.
        time.advance(std::chrono::milliseconds(at[i] - now));
        now = at[i];
        QImage frame(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        root.render(&frame);
        const QRectF cell(5 + i * 170, 0, 170, 50);
        // The whole root is rendered each time, but only cell i is copied; the source rectangle is
        // doubled because the frame's pixels are at ratio 2.
        painter.drawImage(cell, frame, QRectF(cell.topLeft() * 2, cell.size() * 2));
    }
    painter.end();
    EXPECT_TRUE(out.save(artifact(QStringLiteral("kit-slider-roll.png"))));
}

TEST(Sheet, EveryControlInBothSchemesAtRatioTwo) {
    test::ManualTime time;
    QImage out(QSize(760 * 2, 560) * 2, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(2);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (int s = 0; s < 2; ++s) {
        // Each scheme builds a fresh sheet but shares one manual clock, so the second build starts
        // a second or more later than the first.
        Sheet sheet(s == 0 ? Scheme::Dark : Scheme::Light);
        buildSheet(sheet, time);
        sheet.show();
        time.advance(1s);
        const QPixmap shot = sheet.grab();
        QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        sheet.render(&image);
        // The image has ratio 2, so drawing it at s × 760 points places the light half at pixel
        // 1520.
        painter.drawImage(QPointF(s * 760, 0), image);
        Q_UNUSED(shot);
    }
    painter.end();
    EXPECT_TRUE(out.save(artifact(QStringLiteral("kit-sheet.png"))));

    // What the sheet must show, on each half: the kit's surface in the scheme's ground, a kit
    // name standing out from what lies under it, the lit key cap stronger than the plain one, the
    // full slider filled where the empty one is not, and the blur-fade frames from nothing to the
    // whole line. The sheet's own background and captions are the test's, so nothing is read
    // from them but the reference the translucent parts are measured against.
    for (int s = 0; s < 2; ++s) {
        const Scheme scheme = s == 0 ? Scheme::Dark : Scheme::Light;
        SCOPED_TRACE(s == 0 ? "dark" : "light");
        const QPointF half(s * 760, 0);
        const auto lightnessAt = [&](const QPointF& at) {
            // A point of a half is shifted by that half's offset and doubled to reach its pixel in
            // `out`.
            return out.pixelColor(((at + half) * 2).toPoint()).lightness();
        };
        // The largest difference from `reference` lightness in `area` (points of the half).
        const auto contrastTo = [&](int reference, const QRectF& area) {
            // toAlignedRect rounds outward, so pixels only partly inside the area are checked as
            // well.
            const QRect pixels = QRectF((area.topLeft() + half) * 2, area.size() * 2).toAlignedRect();
            int most = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    most = std::max(most, std::abs(out.pixelColor(x, y).lightness() - reference));
            return most;
        };
        // The surface, in the margin around its tile: dark in the dark scheme, light in the light.
        const int surface = lightnessAt(QPointF(380 + 3, 360 + 60));
        EXPECT_TRUE(scheme == Scheme::Dark ? surface < 80 : surface > 180) << surface;
        // The plain editable name "Wohnzimmer + 1": its letters against the ground just above them.
        const int underName = lightnessAt(QPointF(18, 211));
        EXPECT_GT(contrastTo(underName, QRectF(18, 213, 80, 12)), 100) << "name";
        // The sheet's bottom-right corner, which holds no control, stands for the ground.
        const int ground = lightnessAt(QPointF(750, 550));
        const auto contrast = [&](const QRectF& area) { return contrastTo(ground, area); };
        // The caps' fills beside their faces: "A" lit, "esc" not.
        const int plainCap = contrast(QRectF(17, 308, 2, 2));
        const int litCap = contrast(QRectF(65, 308, 2, 2));
        EXPECT_GT(plainCap, 5);
        EXPECT_GT(litCap, plainCap + 5);
        // The sliders' right ends: 100 is filled there, 0 is not.
        EXPECT_GT(contrast(QRectF(560 + 150, 30 + 10, 2, 2)),
                  contrast(QRectF(380 + 150, 30 + 10, 2, 2)) + 60);
        // The blur-fade frames of one line at 0, 0.35 and 1.
        const int none = contrast(QRectF(380, 202, 170, 20));
        const int part = contrast(QRectF(570, 202, 170, 20));
        const int whole = contrast(QRectF(570, 232, 170, 20));
        EXPECT_LT(none, 5);
        EXPECT_GT(part, none + 20);
        EXPECT_GT(whole, part + 20);
    }
}

} // namespace
