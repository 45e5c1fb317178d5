#pragma once

#include "core/Clock.h"
#include "ui/kit/FrameBeat.h"
#include "ui/kit/Ink.h"
#include "ui/kit/LayerCache.h"
#include "ui/onboarding/RotatingSource.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

class BlurFade;
class HotKeyButton;

// One room of the household as the stage shows it.
struct StageRoom {
    QString id;
    QString name;
    QString model; // the speaker model's name, "" when unknown
};

// The animated illustration above the texts of every onboarding page, one scene for all four:
// ripples and speaker chips around the mark (page 0), music apps orbiting it (1), a menu-bar
// strip with a miniature panel dropping from the mark and the shortcut's caps (2), and a volume
// track that the mark becomes the fill of (3). A page change moves every element at once over
// 0.7 s; everything else is drawn as a function of the stage clock, so any instant can be drawn
// on its own. Repaints run on the kit's frame beat, only while shown and while something moves.
//
// Takes: page, rooms, reduce motion, the hot key's label and recording flag.
// Emits: recordRequested() when the hot-key button is clicked.
class OnboardingStage : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 150;
    static constexpr double transition = 0.7;    // seconds, the stage's page change
    static constexpr double bottomChange = 0.45; // seconds, the bottom row's
    static constexpr double trackLength = 150;
    static constexpr double trackHeight = 22;

    explicit OnboardingStage(QWidget* parent = nullptr);
    ~OnboardingStage() override;

    void setPage(int page);                       // any int, animated change (0.7 s stage transition)
    void setRooms(const QList<StageRoom>& rooms); // display order
    void setReduceMotion(bool reduce);
    void setShortcut(const QString& label, bool recording); // split into caps by ShortcutStory::keys()

    int page() const { return page_; }
    bool reduceMotion() const { return reduce_; }
    const QStringList& keys() const { return keys_; }
    bool recording() const { return recording_; }
    // The music apps of the orbit; the installed ones unless set (tests).
    void setSources(const QList<RotatingSource::Source>& sources);
    HotKeyButton* hotKeyButton() const { return button_; }
    // Whether the stage listens to the frame beat now.
    bool animating() const { return beat_ != 0; }

    // Where every element stands: opacities (0…1), scales and the mark's frame and morph.
    struct Layout {
        double ripples = 0;
        double chips = 0;
        double hotKey = 0;
        double orbit = 0;
        double orbitScale = 0.85;
        double track = 0;
        double volumeKeys = 0;
        double volumeKeysScale = 0.9;
        QPointF markCentre;
        QSizeF markSize;
        double morph = 0;
        // The bottom row.
        double pill = 0;
        double source = 0;
        double button = 0;
    };
    // The resting layout of `page` in a stage of `size`, the volume fill at `level`.
    static Layout target(int page, const QSizeF& size, double level, bool reduce, bool roomsEmpty);
    // The layout at this moment, a page change in flight included.
    Layout layout() const;
    // The level number's opacity at this moment.
    double numberOpacity() const;

    // The mark on the hot-key page sits in the strip: (min(w − 84, 0.74·w), 13), 13 × 13;
    // elsewhere at the centre, 46 × 46.
    static QPointF markCentre(int page, const QSizeF& size);
    static double markSide(int page);
    // The volume fill's width at a level (percent): 22 + 128·√(level/100).
    static double fillWidth(double level);
    // The centre of speaker chip `index` (slot index mod 6 on an ellipse around the mark) and
    // the delay before it springs in.
    static QPointF chipCentre(int index, const QSizeF& size, double markY);
    static double chipDelay(int index);
    // The chip's spring progress at this moment.
    double chipProgress(int index, const QString& id) const;

    QSize sizeHint() const override { return QSize(0, int(height)); }
    QSize minimumSizeHint() const override { return QSize(0, int(height)); }

signals:
    void recordRequested(); // the hot-key button was clicked: toggle recording

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Frame;
    Frame frame(double t) const;
    void restage(const std::function<void()>& change);
    double sinceChange() const;
    void step();
    void updateBeat();
    bool moving() const;
    void placeButton();
    void pressCaps();
    void stampChips();
    const QImage& iconImage(int index, double ratio);

    void paintRipples(QPainter& painter, const Frame& f);
    void paintChips(QPainter& painter, const Frame& f);
    const QImage& chipImage(const QString& label, const QString& symbol, Scheme scheme, double ratio);
    void paintHotKeyGroup(QPainter& painter, const Frame& f) const;
    void paintOrbit(QPainter& painter, const Frame& f, bool front);
    void paintNote(QPainter& painter, const Frame& f) const;
    void paintMark(QPainter& painter, const Frame& f);
    void paintVolume(QPainter& painter, const Frame& f) const;
    void paintNumber(QPainter& painter, const Frame& f) const;
    void paintBottomRow(QPainter& painter, const Frame& f) const;
    void paintSource(QPainter& painter, const Frame& f) const;
    const QImage& picture(const QString& key, const QSizeF& size, double ratio,
                          const std::function<void(QPainter&, const QRectF&)>& paint) const;
    void drawPicture(QPainter& painter, const QImage& image, const QPointF& centre, double opacity,
                     double blur) const;
    const QImage& blurred(const QImage& image, double blur) const;

    int page_ = 0;
    QList<StageRoom> rooms_;
    bool reduce_ = false;
    QStringList keys_;
    bool recording_ = false;
    QList<RotatingSource::Source> sources_;

    // The page change in flight: the layout it started from and when.
    Layout from_;
    bool changing_ = false;
    Clock::Instant changedAt_{};
    double numberFrom_ = 0;
    double numberTo_ = 0;
    double numberDelay_ = 0;
    double numberDuration_ = 0.12;

    // When each speaker chip came into view (stage clock), by room id.
    QHash<QString, double> chipShownAt_;

    HotKeyButton* button_;
    BlurFade* buttonFade_;
    FrameBeat::Id beat_ = 0;
    QHash<int, QImage> icons_;
    double iconsRatio_ = 0;
    QHash<QString, QImage> chipImages_;
    mutable QHash<QString, QImage> pictures_;
    // The mark as last drawn: it stands still on most frames while the stage moves around it.
    LayerCache markLayer_;
    mutable QHash<QString, QImage> blurredPictures_;
    QPixmap dot_;
    double dotRatio_ = 0;
    QColor dotInk_;
    std::vector<QPainter::PixmapFragment> fragments_;
};
