/*
 * Builds the now-playing tile for one speaker group and keeps it in step with that group. The
 * constructor lays out the head row, the idle section, the progress bar, the TV sound row and the
 * volume row, and wires each control to a Household call on group_. It then connects household,
 * keyboard-focus and motion signals. setGroup and every watched signal end in refresh, which
 * pushes group_ into each child and decides what is visible. The subtitle is a Marquee that is
 * replaced with a blur fade whenever its text changes.
 */
#include "ui/panel/NowPlaying.h"

#include "core/Tasks.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/EditableName.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/LayerCache.h"
#include "ui/kit/Motion.h"
#include "ui/kit/OutsetItem.h"
#include "ui/kit/SoundToggle.h"
#include "ui/kit/StepButton.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TVArtwork.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/VolumeSlider.h"
#include "ui/panel/FavoriteList.h"
#include "ui/panel/GroupSwitcher.h"
#include "ui/panel/LinkOpener.h"
#include "ui/panel/Marquee.h"
#include "ui/panel/MusicSources.h"
#include "ui/panel/OpenSource.h"
#include "ui/panel/SleepTimerButton.h"
#include "ui/panel/SourceGlyph.h"
#include "ui/panel/SourceLink.h"
#include "ui/panel/TrackProgress.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Cover edge in points, and how much one minus or plus click moves the volume.
constexpr double coverSize = 38;
constexpr int volumeStep = 4;

QWidget* coverLabel(bool tv, const std::optional<QUrl>& art) {
    // A TV group gets the TV picture; the art URL is used only for an Artwork label.
    if (tv)
        return new TVArtwork(coverSize);
    auto* artwork = new Artwork(coverSize);
    artwork->setUrl(art);
    return artwork;
}
} // namespace

// The group volume row on its capsule, filled faintly while the row has the keyboard.
class NowPlaying::VolumeRow : public QWidget {
public:
    using QWidget::QWidget;
    void setHighlighted(bool on) {
        if (on == highlighted_)
            return;
        highlighted_ = on;
        update();
    }
    bool highlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!highlighted_)
            return;
        // Copied from a layer: the row lies over the waves and is repainted with every frame.
        QPainter painter(this);
        const QColor fill = Ink::primary(Ink::scheme(this), 0.08);
        capsule_.draw(painter, QSizeF(size()), fill.rgba(), [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            const QRectF box(rect());
            // Uses the Ink capsule radius, capped at half the height so a low row still gets round
            // ends.
            const double r = std::min<double>(Ink::capsule, box.height() / 2);
            p.drawRoundedRect(box, r, r);
        });
    }

private:
    bool highlighted_ = false;
    LayerCache capsule_;
};

NowPlaying::NowPlaying(const SpeakerGroup& group, const PanelEnvironment& environment, QWidget* parent)
    : Tile(parent), group_(group), environment_(environment) {
    Household* household = environment_.household;
    QVBoxLayout* column = this->column(10);

    // Head row: cover, titles, spacer, sleep timer and transport.
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    column->addLayout(head);
    // tv_ records which kind of cover label exists, so refresh replaces the label only when viaTV
    // flips.
    tv_ = group.viaTV;
    cover_ = new OpenSource(OpenSource::Style::Artwork, environment_.links, this);
    cover_->setLabel(coverLabel(tv_, group.artURL));
    head->addWidget(cover_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    head->addLayout(titles, 1);
    nameLine_ = new QHBoxLayout;
    nameLine_->setSpacing(4);
    titles->addLayout(nameLine_);
    name_ = new EditableName(this);
    name_->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
    OutsetItem::add(nameLine_, name_, QMargins(EditableName::sidePadding, 0, 0, 0));
    switcher_ = new GroupSwitcher(group, household, this);
    // The chevron's hover circle reaches 3 points above and below the name line.
    OutsetItem::add(nameLine_, switcher_, QMargins(0, 3, 0, 3));
    nameLine_->addStretch(1);
    connectName();

    auto* sourceLine = new QHBoxLayout;
    sourceLine->setSpacing(5);
    titles->addLayout(sourceLine);
    glyph_ = new SourceGlyph(this);
    sourceLine->addWidget(glyph_, 0, Qt::AlignVCenter);
    subtitleLink_ = new OpenSource(OpenSource::Style::Inline, environment_.links, this);
    subtitleBox_ = new QWidget;
    subtitleGrid_ = new QGridLayout(subtitleBox_);
    subtitleGrid_->setContentsMargins(0, 0, 0, 0);
    subtitleLink_->setLabel(subtitleBox_);
    // When the link's label ink changes, the subtitle and name colours are reapplied.
    subtitleLink_->setInkReceiver([this](const QColor&) { updateInk(); });
    sourceLine->addWidget(subtitleLink_, 1);

    controls_ = new QWidget(this);
    auto* controls = new QHBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    sleep_ = new SleepTimerButton(household, controls_);
    controls->addWidget(sleep_);
    auto* transport = new QHBoxLayout;
    transport->setSpacing(0);
    controls->addLayout(transport);
    // Builds either skip button; the lambda reads group_ at click time, so it acts on the group
    // shown then.
    const auto skip = [this, household](bool forward) {
        auto* button =
            new SymbolButton(forward ? QStringLiteral("forward.fill") : QStringLiteral("backward.fill"),
                             QSizeF(12, 12), controls_);
        button->setContentSize(QSizeF(18, 20));
        HoverOptions options;
        options.padding = 5;
        options.rest = InkLevel::Secondary;
        button->setHover(options);
        button->setAccessibleName(forward ? L(QStringLiteral("Nächster Titel"))
                                          : L(QStringLiteral("Vorheriger Titel")));
        connect(button, &QAbstractButton::clicked, this, [this, household, forward] {
            if (household)
                Tasks::detach(household->skip(group_, forward), "skip from the tile");
        });
        return button;
    };
    previous_ = skip(false);
    transport->addWidget(previous_);
    play_ = new SymbolButton(QStringLiteral("play.fill"), QSizeF(15, 15), controls_);
    play_->setContentSize(QSizeF(20, 20));
    {
        HoverOptions options;
        options.alignment = Qt::AlignRight;
        options.padding = 7;
        options.rest = InkLevel::Primary;
        play_->setHover(options);
    }
    connect(play_, &QAbstractButton::clicked, this, [this, household] {
        if (household)
            Tasks::detach(household->togglePlay(group_), "play or pause from the tile");
    });
    transport->addWidget(play_);
    next_ = skip(true);
    transport->addWidget(next_);
    // The transport reaches 7 points into the tile's padding.
    OutsetItem::add(head, controls_, QMargins(0, 0, 7, 0));

    // While nothing is loaded: favourites and music apps.
    // The section reaches into the tile's padding by as much as the favourites' row capsules,
    // and keeps its content in line with the column.
    idle_ = new QWidget(this);
    auto* idle = new QVBoxLayout(idle_);
    const int outset = FavoriteList::outset;
    idle->setContentsMargins(outset, 0, outset, 0);
    idle->setSpacing(10);
    apps_ = new MusicSources(idle_);
    idle->addWidget(apps_);
    OutsetItem::add(column, idle_, QMargins(outset, 0, outset, 0));

    progress_ = new TrackProgress(household, this);
    column->addWidget(progress_);

    tvRow_ = new QWidget(this);
    auto* tv = new QHBoxLayout(tvRow_);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(6);
    night_ = new SoundToggle(QStringLiteral("moon.fill"), L(QStringLiteral("Nachtmodus")), tvRow_);
    speech_ = new SoundToggle(QStringLiteral("person.wave.2.fill"), L(QStringLiteral("Sprache")), tvRow_);
    tv->addWidget(night_);
    tv->addWidget(speech_);
    tv->addStretch(1);
    connect(night_, &QAbstractButton::clicked, this, [this, household] {
        // Only a group that reports night mode can toggle it; nullopt leaves speech boost as it
        // is.
        if (household && group_.nightMode)
            household->setTVSound(group_, !*group_.nightMode, std::nullopt);
    });
    connect(speech_, &QAbstractButton::clicked, this, [this, household] {
        if (household && group_.speechBoost)
            household->setTVSound(group_, std::nullopt, !*group_.speechBoost);
    });
    column->addWidget(tvRow_);

    volumeRow_ = new VolumeRow(this);
    auto* volume = new QHBoxLayout(volumeRow_);
    volume->setContentsMargins(5, 5, 5, 5);
    volume->setSpacing(4);
    minus_ = new StepButton(QStringLiteral("minus"), volumeRow_);
    slider_ = new VolumeSlider(20, volumeRow_);
    slider_->setName(L(QStringLiteral("Lautstärke")));
    plus_ = new StepButton(QStringLiteral("plus"), volumeRow_);
    volume->addWidget(minus_);
    volume->addWidget(slider_, 1);
    volume->addWidget(plus_);
    connect(minus_, &QAbstractButton::clicked, this, [this, household] {
        if (household)
            household->setVolume(group_, std::max(group_.volume - volumeStep, 0));
    });
    connect(plus_, &QAbstractButton::clicked, this, [this, household] {
        if (household)
            household->setVolume(group_, std::min(group_.volume + volumeStep, 100));
    });
    connect(slider_, &VolumeSlider::changed, this, [this, household](int value) {
        if (household)
            household->setVolume(group_, value);
    });
    // The capsule reaches 7 points beyond the content on both sides and below, and the row
    // sits 3 points lower than the spacing alone would put it.
    OutsetItem::add(column, volumeRow_, QMargins(7, -3, 7, 7));

    // Signals are connected before the first refresh fills every child from the initial group.
    followSurroundings();
    refresh();
}

void NowPlaying::followSurroundings() {
    if (Household* household = environment_.household) {
        // Favourites changes can add or remove the favourites list in refresh.
        connect(household, &Household::favoritesChanged, this, &NowPlaying::refresh);
        connect(household, &Household::liveChanged, this, &NowPlaying::refresh);
        // A group's own name lives in the household, not in the group: a rename or a cleared
        // name changes nothing that setGroup would see.
        connect(household, &Household::groupNamesChanged, this, &NowPlaying::refresh);
    }
    if (environment_.focus)
        connect(environment_.focus, &KeyboardFocus::changed, this, &NowPlaying::refresh);
    if (environment_.motion)
        connect(environment_.motion, &MotionPreference::changed, this, &NowPlaying::followMotion);
}

QWidget* NowPlaying::volumeRow() const {
    return volumeRow_;
}

bool NowPlaying::playing(const SpeakerGroup& group) {
    // States are compared as exact strings; a transitioning group counts as playing.
    return group.state == QStringLiteral("PLAYING") || group.state == QStringLiteral("TRANSITIONING");
}

bool NowPlaying::idle(const SpeakerGroup& group) {
    // A group with no track is still not idle while it is playing or transitioning.
    return !group.hasTrack && !playing(group);
}

bool NowPlaying::tvSilent(const SpeakerGroup& group) {
    // Formats 0, 21 and 22 count as silent; a group that reports no format is neither silent nor
    // Atmos.
    return group.tvFormat && (*group.tvFormat == 0 || *group.tvFormat == 21 || *group.tvFormat == 22);
}

bool NowPlaying::tvAtmos(const SpeakerGroup& group) {
    return group.tvFormat && (*group.tvFormat == 59 || *group.tvFormat == 61 || *group.tvFormat == 63);
}

QString NowPlaying::subtitle(const SpeakerGroup& group) {
    // TV comes first. Then comes the title, joined to the artist by an en dash when there is one.
    // With no title, the play state picks the text.
    if (group.viaTV) {
        if (tvSilent(group))
            return L(QStringLiteral("Fernseher · kein Ton"));
        if (tvAtmos(group))
            return L(QStringLiteral("Fernseher · Dolby Atmos"));
        return L(QStringLiteral("Fernseher"));
    }
    if (!group.title.isEmpty()) {
        if (group.artist.isEmpty())
            return group.title;
        return group.title + QStringLiteral(" \u2013 ") + group.artist;
    }
    return playing(group) ? L(QStringLiteral("Spielt")) : L(QStringLiteral("Keine Musik ausgewählt"));
}

void NowPlaying::connectName() {
    // A name goes to the group whose name was being edited, even when the tile has moved on to
    // another group while it was typed; while it is typed the field keeps that group's name to
    // compare with, and the tile shows the group it has moved to once the edit ends.
    connect(name_, &EditableName::editingChanged, this, [this](bool editing) {
        // The group is copied when editing starts, so the commit below renames that group.
        if (editing)
            editedGroup_ = group_;
        else
            showName();
    });
    connect(name_, &EditableName::committed, this, [this](const QString& text) {
        // Falls back to the current group if no start of an edit was seen.
        const SpeakerGroup edited = editedGroup_.value_or(group_);
        editedGroup_.reset();
        if (environment_.household)
            Tasks::detach(environment_.household->rename(edited, text), "rename from the tile");
    });
}

bool NowPlaying::volumeHasKeyboard() const {
    const KeyboardFocus* focus = environment_.focus;
    // With no focus tracker the row counts as having the keyboard; otherwise it has it only while
    // neither a list index nor the footer holds it.
    return !focus || (!focus->index().has_value() && !focus->onFooter());
}

void NowPlaying::setGroup(const SpeakerGroup& group) {
    // An equal group skips the whole refresh.
    if (group == group_)
        return;
    const bool otherGroup = group.id != group_.id;
    group_ = group;
    // Only a change of id reaches the switcher; a state change within the same group leaves its
    // copy as it was.
    if (otherGroup)
        switcher_->setActive(group);
    refresh();
}

void NowPlaying::refresh() {
    Household* household = environment_.household;
    const LinkOpener* links = environment_.links;
    const std::optional<SourceLink> link =
        SourceLink::of(group_, links ? *environment_.links : LinkOpener::desktop());

    if (group_.viaTV != tv_) {
        tv_ = group_.viaTV;
        cover_->setLabel(coverLabel(tv_, group_.artURL));
    } else if (auto* artwork = qobject_cast<Artwork*>(cover_->label())) {
        artwork->setUrl(group_.artURL);
    }
    cover_->setLink(link);
    subtitleLink_->setLink(link);

    // While the name is being edited the field is left alone; showName runs when editing ends.
    if (!name_->editing())
        showName();

    glyph_->setGroup(group_);
    setSubtitle(subtitle(group_));

    const bool isIdle = idle(group_);
    controls_->setVisible(!isIdle);
    sleep_->setGroup(group_);
    play_->setSymbol(playing(group_) ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    previous_->setVisible(group_.canSkip);
    next_->setVisible(group_.canSkip);

    idle_->setVisible(isIdle);
    const bool hasFavorites = household && !household->favorites().isEmpty();
    // The list is created on the first refresh that finds favourites and fades in only if the tile
    // is already visible, so a tile built with favourites shows them at once.
    if (hasFavorites && !favorites_) {
        favorites_ = new FavoriteList(group_, household, idle_);
        const int outset = FavoriteList::outset;
        static_cast<QVBoxLayout*>(idle_->layout())
            ->insertItem(0, new OutsetItem(favorites_, QMargins(outset, 0, outset, 0)));
        if (isVisible())
            BlurFade::insert(favorites_, 0, Motion::nowPlaying, {}, Motion::panelCurve());
    } else if (!hasFavorites && favorites_) {
        // favorites_ is cleared before the fade, so a refresh during the fade builds a new list
        // instead of reusing the leaving one; the QPointer is null if the list is already gone.
        QPointer<FavoriteList> old = favorites_;
        favorites_ = nullptr;
        BlurFade::remove(
            old, 0, Motion::nowPlaying, [old] { delete old; }, Motion::panelCurve());
    }
    if (favorites_)
        favorites_->setGroup(group_);

    progress_->setGroup(group_);

    // The TV row shows only for a TV group that reports at least one of the two settings.
    tvRow_->setVisible(group_.viaTV && (group_.nightMode || group_.speechBoost));
    night_->setVisible(group_.nightMode.has_value());
    night_->setOn(group_.nightMode.value_or(false));
    speech_->setVisible(group_.speechBoost.has_value());
    speech_->setOn(group_.speechBoost.value_or(false));

    slider_->setValue(group_.volume);
    // Slider and row capsule are highlighted together.
    const bool keyboard = volumeHasKeyboard();
    slider_->setHighlighted(keyboard);
    volumeRow_->setHighlighted(keyboard);

    updateInk();
    reloadFavoritesIfDue();
}

void NowPlaying::showName() {
    Household* household = environment_.household;
    // Without a household the coordinator's room name is shown.
    name_->setName(household ? household->displayName(group_) : group_.coordinator().name);
    const bool several = group_.rooms.size() > 1;
    name_->setPlaceholder(several ? L(QStringLiteral("Gruppenname")) : L(QStringLiteral("Raumname")));
    // Only a group of several rooms accepts an empty name.
    name_->setAllowsEmpty(several);
}

void NowPlaying::setSubtitle(const QString& text) {
    // The same text keeps the current marquee, so its scrolling cycle is not restarted.
    if (marquee_ && marquee_->text() == text)
        return;
    auto* fresh = new Marquee(text, gap, speed, subtitleBox_);
    fresh->setFont(Type::font(TextStyle::Caption));
    fresh->setReduceMotion(environment_.reduceMotion());
    // Old and new lines share grid cell 0,0 and overlap while they cross-fade.
    subtitleGrid_->addWidget(fresh, 0, 0);
    // The first subtitle appears without a fade.
    if (marquee_) {
        // The old line blurs out in place while the new one blurs in over it.
        QPointer<Marquee> old = marquee_;
        BlurFade::remove(
            old, 0, Motion::subtitle, [old] { delete old; }, Motion::panelCurve());
        BlurFade::insert(fresh, 0, Motion::subtitle, {}, Motion::panelCurve());
    }
    marquee_ = fresh;
    // A child added to a parent that is already shown stays hidden until shown explicitly.
    fresh->show();
    // Gives the new line the link's current ink.
    updateInk();
}

void NowPlaying::followMotion() {
    if (marquee_)
        marquee_->setReduceMotion(environment_.reduceMotion());
}

void NowPlaying::updateInk() {
    const QColor ink = subtitleLink_->labelInk();
    if (marquee_)
        marquee_->setColor(ink);
    // The badge stands beside the link, not in it: it keeps the source line's ink, also while
    // the subtitle is hovered.
    const QColor line = Ink::color(InkLevel::Primary, Ink::scheme(this));
    glyph_->setColor(line);
    name_->setColor(line);
}

void NowPlaying::reloadFavoritesIfDue() {
    Household* household = environment_.household;
    if (!household)
        return;
    // The key joins the idle state, the live state and the coordinator host. A refresh with the
    // same three values loads nothing, while becoming idle, going live or a new coordinator host
    // changes the key.
    const QString key = QStringLiteral("%1 %2 %3")
                            .arg(idle(group_) ? QStringLiteral("true") : QStringLiteral("false"),
                                 household->live() ? QStringLiteral("true") : QStringLiteral("false"),
                                 group_.coordinator().host);
    if (key == favoritesKey_)
        return;
    favoritesKey_ = key;
    // The key is stored even when the group is not idle, so a later return to idle changes it and
    // loads the favourites.
    if (idle(group_))
        Tasks::detach(household->loadFavorites(), "favourites for the idle tile");
}

void NowPlaying::changeEvent(QEvent* event) {
    // Name, glyph and subtitle colours come from the palette's scheme, so they are reapplied when
    // it changes.
    if (event->type() == QEvent::PaletteChange)
        updateInk();
    Tile::changeEvent(event);
}
