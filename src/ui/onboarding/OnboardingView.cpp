#include "ui/onboarding/OnboardingView.h"

#include "core/Log.h"
#include "core/RenderMode.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "platform/MotionPreference.h"
#include "platform/SettingsStore.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/BlurredLayer.h"
#include "ui/kit/BundleIcon.h"
#include "ui/kit/ChangeFade.h"
#include "ui/kit/Hoverable.h"
#include "ui/kit/Ink.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/MiniSwitch.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/onboarding/HotKeyButton.h"
#include "ui/onboarding/OnboardingStage.h"
#include "ui/onboarding/OnboardingStart.h"
#include "ui/onboarding/PageDots.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

constexpr auto pageChange = Motion::onboardingLong;  // text swap and stage
constexpr auto barChange = 300ms;                    // the bottom bar, text swaps, permission rows
constexpr auto hintChange = Motion::onboardingShort; // the hint and the link
constexpr double textOffset = 8;                     // the text block's blur-fade moves this far

QColor systemGreen(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

QColor linkColour(Scheme scheme) {
    return scheme == Scheme::Dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

void paintText(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A widget's opacity through an effect that is there only while it is below 1. A widget faded
// out to 0 is hidden, so that it takes no clicks and assistive tools no longer find it; fading
// in shows it again.
class Fader : public QObject {
public:
    explicit Fader(QWidget* widget) : QObject(widget), widget_(widget) {}
    double value() const { return value_; }
    void fadeTo(double target, std::chrono::milliseconds duration) {
        target_ = target;
        if (target > 0)
            widget_->show();
        Motion::animate(this, animation_, value_, target, duration, Motion::panelCurve(),
                        [this](double v) { apply(v); });
    }

private:
    void apply(double v) {
        value_ = v;
        if (v >= 1) {
            widget_->setGraphicsEffect(nullptr);
            effect_ = nullptr;
            return;
        }
        if (!effect_) {
            effect_ = new QGraphicsOpacityEffect(widget_);
            widget_->setGraphicsEffect(effect_);
        }
        effect_->setOpacity(v);
        if (v <= 0 && target_ <= 0)
            widget_->hide();
    }
    QWidget* widget_;
    QPointer<QGraphicsOpacityEffect> effect_;
    QVariantAnimation* animation_ = nullptr;
    double value_ = 1;
    double target_ = 1;
};

// A part of the page that arrives and leaves with the blur-fade: the text block, the access
// button's and the trusted row's frames. Assistive tools see it only while it is drawn at least
// half there, so that what they name follows the picture: the part that arrives is named once
// it shows more than the one that leaves.
class Fading : public QWidget {
public:
    explicit Fading(QWidget* parent) : QWidget(parent) {
        static const bool installed = [] {
            QAccessible::installFactory(&Fading::accessible);
            return true;
        }();
        Q_UNUSED(installed);
    }
    bool faint() const {
        const auto* effect = qobject_cast<const BlurFade*>(graphicsEffect());
        return effect && effect->progress() < 0.5;
    }
    // Arrives, or leaves and is deleted, with the blur-fade on the panel curve; assistive tools
    // are told when it comes to count as shown, or stops to.
    void fadeIn(double offset, std::chrono::milliseconds duration) {
        follow(BlurFade::insert(this, offset, duration, std::chrono::milliseconds(0), Motion::panelCurve()));
    }
    void fadeOut(double offset, std::chrono::milliseconds duration) {
        QPointer<Fading> self(this);
        follow(BlurFade::remove(
            this, offset, duration, [self] { delete self; }, Motion::panelCurve()));
    }

private:
    void follow(BlurFade* effect) {
        announced_ = faint();
        if (auto* animation = effect->findChild<QVariantAnimation*>())
            connect(animation, &QVariantAnimation::valueChanged, this, [this] { announce(); });
    }
    void announce() {
        if (faint() == announced_)
            return;
        announced_ = faint();
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    bool announced_ = false;

    class Accessible : public QAccessibleWidget {
    public:
        explicit Accessible(Fading* part) : QAccessibleWidget(part, QAccessible::Grouping) {}
        QAccessible::State state() const override {
            QAccessible::State state = QAccessibleWidget::state();
            state.invisible = state.invisible || part()->faint();
            return state;
        }
        int childCount() const override { return part()->faint() ? 0 : QAccessibleWidget::childCount(); }
        QAccessibleInterface* child(int index) const override {
            return part()->faint() ? nullptr : QAccessibleWidget::child(index);
        }

    private:
        const Fading* part() const { return static_cast<const Fading*>(widget()); }
    };
    static QAccessibleInterface* accessible(const QString&, QObject* object) {
        if (auto* part = dynamic_cast<Fading*>(object))
            return new Accessible(part);
        return nullptr;
    }
};

// A link-style text button (caption size, the link colour).
class LinkButton : public PressableButton {
public:
    LinkButton(const QString& text, QWidget* parent) : PressableButton(parent), text_(text) {
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        const QFontMetricsF metrics(Type::font(TextStyle::Caption));
        setContentSize(QSizeF(std::ceil(metrics.horizontalAdvance(text_)) + 2, std::ceil(metrics.height())));
    }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setFont(Type::font(TextStyle::Caption));
        painter.setPen(linkColour(Ink::scheme(this)));
        painter.drawText(rect, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// "Zugriff erlauben": an inverted pill, the text in the text-background colour on the primary.
class PillButton : public PressableButton {
public:
    PillButton(const QString& text, QWidget* parent) : PressableButton(parent), text_(text) {
        setAccessibleName(text);
        const QFontMetricsF metrics(Type::font(TextStyle::Callout, QFont::DemiBold));
        setContentSize(
            QSizeF(std::ceil(metrics.horizontalAdvance(text_)) + 28, std::ceil(metrics.height()) + 12));
    }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        painter.fillPath(pill, Ink::primary(Ink::scheme(this), 0.92));
        painter.setFont(Type::font(TextStyle::Callout, QFont::DemiBold));
        painter.setPen(Ink::textBackground(this));
        painter.drawText(rect, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The green row that says the volume keys work.
class TrustedRow : public QWidget {
public:
    explicit TrustedRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        icon_ = new BundleIcon(QStringLiteral("ci-check-circle"), 16, this);
        row->addWidget(icon_);
        label_ = new QLabel(L(QStringLiteral("Lautstärketasten steuern Sonos")), this);
        label_->setFont(Type::font(TextStyle::Callout, QFont::Medium));
        row->addWidget(label_);
        setAccessibleName(label_->text());
        applyScheme(Ink::scheme(this));
    }
    void applyScheme(Scheme scheme) {
        const QColor green = systemGreen(scheme);
        icon_->setColor(green);
        paintText(label_, green);
    }

private:
    BundleIcon* icon_;
    QLabel* label_;
};

// Where the volume keys cannot be taken at all: the footer's volume-keys row, its switch greyed
// at the stored value. Nothing here can be pressed, since nothing could make the keys work.
class UnavailableRow : public QWidget {
public:
    UnavailableRow(bool on, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const QString caption = L(QStringLiteral("Lautstärketasten steuern Sonos"));
        label_ = new QLabel(caption, this);
        label_->setFont(Type::font(TextStyle::Callout));
        row->addWidget(label_, 0, Qt::AlignVCenter);
        auto* toggle = new MiniSwitch(this);
        toggle->setObjectName(QStringLiteral("volumeKeys"));
        toggle->setAccessibleName(caption);
        toggle->setChecked(on);
        toggle->setEnabled(false);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        applyScheme(Ink::scheme(this));
    }
    void applyScheme(Scheme scheme) { paintText(label_, Ink::primary(scheme, 0.8)); }

private:
    QLabel* label_;
};

} // namespace

// The back button: a faint circle that darkens under the pointer, the left arrow on it. It
// fades out on page 0 and takes no clicks there.
class OnboardingView::BackButton : public PressableButton {
public:
    explicit BackButton(QWidget* parent) : PressableButton(parent), fader_(new Fader(this)) {
        HoverOptions options;
        options.chrome = false;
        options.padding = 0;
        options.rest = InkLevel::Primary;
        setHover(options);
        setContentSize(QSizeF(30, 30));
        setAccessibleName(L(QStringLiteral("Zurück")));
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }
    void setPresent(bool present, bool animated) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !present);
        fader_->fadeTo(present ? 1 : 0, animated ? barChange : 0ms);
    }
    double opacity() const { return fader_->value(); }

protected:
    // Circle and arrow follow from the hover and the scheme alone.
    bool layerKey(LayerKey&) const override { return true; }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        const Scheme scheme = Ink::scheme(this);
        const double hovered = hover() ? hover()->progress() : 0;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink::primary(scheme, 0.09 + 0.05 * hovered));
        painter.drawEllipse(rect);
        const QRectF glyph(rect.center() - QPointF(7, 7), QSizeF(14, 14));
        BundleIcon::paint(painter, glyph, QStringLiteral("ci-arrow-left"), Ink::primary(scheme, 0.8));
    }

private:
    Fader* fader_;
};

// The next button: a dark circle with the right arrow, which blurs and shrinks into a
// checkmark on the last page, on the bottom bar's curve.
class OnboardingView::NextButton : public PressableButton {
public:
    explicit NextButton(QWidget* parent) : PressableButton(parent) {
        setContentSize(QSizeF(30, 30));
        setAccessibleName(L(QStringLiteral("Weiter")));
    }
    void setDone(bool done, bool animated) {
        setAccessibleName(done ? L(QStringLiteral("Fertig")) : L(QStringLiteral("Weiter")));
        Motion::animate(this, animation_, done_, done ? 1 : 0, animated ? barChange : 0ms,
                        Motion::panelCurve(), [this](double v) {
                            done_ = v;
                            update();
                        });
    }
    double doneProgress() const { return done_; }

protected:
    bool layerKey(LayerKey& key) const override {
        key << done_ << Ink::textBackground(this);
        return true;
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        const Scheme scheme = Ink::scheme(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink::primary(scheme, 0.92));
        painter.drawEllipse(rect);
        const QColor ink = Ink::textBackground(this);
        paintGlyph(painter, rect.center(), QStringLiteral("ci-arrow-right"), 1 - done_, ink);
        paintGlyph(painter, rect.center(), QStringLiteral("ci-checkmark"), done_, ink);
    }

private:
    // One icon at `shown` of its blur-fade (opacity, blur 4 · (1 − shown)) and its scale from 0.8.
    static void paintGlyph(QPainter& painter, const QPointF& centre, const QString& name, double shown,
                           const QColor& ink) {
        if (shown <= 0)
            return;
        const double side = 14 * (0.8 + 0.2 * shown);
        const QRectF glyph(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
        const double blur = BlurFade::blurAt(shown);
        const double opacity = BlurFade::opacityAt(shown);
        if (blur < 0.05) {
            painter.save();
            painter.setOpacity(painter.opacity() * opacity);
            BundleIcon::paint(painter, glyph, name, ink);
            painter.restore();
            return;
        }
        paintBlurred(painter, glyph, blur, opacity,
                     [&](QPainter& inner) { BundleIcon::paint(inner, glyph, name, ink); });
    }

private:
    double done_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// The text block of one page: title, subtitle and the page's permission controls.
class OnboardingView::Block : public Fading {
public:
    Block(int page, QWidget* parent) : Fading(parent), page_(page) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(8, 0, 8, 0);
        stack->setSpacing(4);
        title_ = new QLabel(OnboardingView::title(page), this);
        title_->setFont(Type::font(TextStyle::Body, QFont::DemiBold));
        title_->setAlignment(Qt::AlignHCenter);
        title_->setAccessibleName(title_->text());
        stack->addWidget(title_);
        subtitle_ = new QLabel(this);
        subtitle_->setFont(Type::font(TextStyle::Callout));
        subtitle_->setAlignment(Qt::AlignHCenter);
        subtitle_->setWordWrap(true);
        stack->addWidget(subtitle_);
        content_ = OnboardingView::content(page);
    }
    int page() const { return page_; }
    int content() const { return content_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

    void setSubtitle(const QString& text, bool animated) {
        if (text == subtitle_->text())
            return;
        // The old text fades out as the new one fades in where it stood.
        const QPixmap before = animated ? ChangeFade::picture(subtitle_) : QPixmap();
        subtitle_->setText(text);
        subtitle_->setAccessibleName(text);
        if (animated)
            ChangeFade::run(subtitle_, before, barChange, Motion::panelCurve());
    }
    void applyScheme() {
        const Scheme scheme = Ink::scheme(this);
        paintText(title_, Ink::color(InkLevel::Primary, scheme));
        paintText(subtitle_, Ink::primary(scheme, 0.7));
        if (hint)
            paintText(hint, Ink::color(InkLevel::Secondary, scheme));
        if (trusted)
            static_cast<TrustedRow*>(trusted.data())->applyScheme(scheme);
        if (unavailable)
            static_cast<UnavailableRow*>(unavailable.data())->applyScheme(scheme);
    }

    // Page 0.
    QPointer<QLabel> hint;
    Fader* hintFade = nullptr;
    QPointer<QAbstractButton> link;
    Fader* linkFade = nullptr;
    // Page 3.
    QPointer<QWidget> accessPlace; // where the button and the row stand, one over the other
    QPointer<Fading> access;       // the button's or the row's own frame
    QPointer<QAbstractButton> button;
    QPointer<QWidget> trusted;
    QPointer<QWidget> unavailable;

protected:
    // The block's own palette is the one its inks come from: it changes after the view's.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            applyScheme();
        QWidget::changeEvent(event);
    }

private:
    int page_;
    int content_;
    QLabel* title_;
    QLabel* subtitle_;
};

OnboardingView::OnboardingView(const OnboardingEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);

    stage_ = new OnboardingStage(this);
    stage_->setFixedHeight(stageHeight);
    if (MotionPreference* motion = environment_.motion) {
        stage_->setReduceMotion(motion->reduced());
        connect(motion, &MotionPreference::changed, stage_,
                [stage = stage_, motion] { stage->setReduceMotion(motion->reduced()); });
    }
    connect(stage_, &OnboardingStage::recordRequested, this, &OnboardingView::recordRequested);
    setShortcut(QString(), false);
    column->addWidget(stage_);

    // The text area keeps its height whatever it holds, and cuts off what is taller.
    textArea_ = new QWidget(this);
    textArea_->setFixedHeight(textHeight);
    textGrid_ = new QGridLayout(textArea_);
    textGrid_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(textArea_);

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    dots_ = new PageDots(pageCount, bar);
    row->addWidget(dots_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    back_ = new BackButton(bar);
    connect(back_, &QAbstractButton::clicked, this, &OnboardingView::pressBack);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    next_ = new NextButton(bar);
    connect(next_, &QAbstractButton::clicked, this, &OnboardingView::pressNext);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    column->addWidget(bar);

    trusted_ = environment_.keysTrusted && environment_.keysTrusted();
    auto startNetwork = environment_.startNetwork;
    if (!startNetwork)
        startNetwork = [household = QPointer<Household>(environment_.household)] {
            if (household)
                household->startNetwork();
        };
    start_ = new OnboardingStart(environment_.panelShown, std::move(startNetwork), this);
    connect(start_, &OnboardingStart::searchedLongChanged, this, [this] {
        if (block_)
            block_->setSubtitle(subtitle(page_, hasRooms(), searchedLong()), true);
        updatePermissions(true);
    });

    page_ = environment_.focus ? environment_.focus->onboardingPage() : 0;
    if (environment_.focus)
        connect(environment_.focus, &KeyboardFocus::changed, this, [this] {
            if (environment_.focus->onboardingPage() != page_)
                pageChanged();
        });
    if (environment_.household) {
        connect(environment_.household, &Household::groupsChanged, this, &OnboardingView::updateRooms);
        connect(environment_.household, &Household::modelsChanged, this, &OnboardingView::updateRooms);
    }

    // The first page shows at once, without a transition.
    stage_->setPage(page_);
    dots_->setCurrent(page_, false);
    back_->setPresent(backShown(page_), false);
    next_->setDone(isDone(page_), false);
    block_ = new Block(page_, textArea_);
    textGrid_->addWidget(block_, 0, 0, Qt::AlignTop);
    updateRooms();
    updatePermissions(false);
    updateTrustPoll();
    start_->begin();
}

OnboardingView::~OnboardingView() {
    Clock::cancel(poll_);
    // Leaving ends the wait for the search; the view going away no longer follows what that
    // changes (its parts may already be half taken down).
    disconnect(start_, nullptr, this, nullptr);
    start_->leave();
}

QString OnboardingView::title(int page) {
    switch (page) {
    case 0:
        return L(QStringLiteral("Speaker finden"));
    case 1:
        return L(QStringLiteral("Musik starten"));
    case 2:
        return L(QStringLiteral("Immer zur Hand"));
    default:
        return L(QStringLiteral("Lautstärketasten"));
    }
}

QString OnboardingView::subtitle(int page, bool hasRooms, bool searchedLong) {
    switch (page) {
    case 0:
        if (hasRooms)
            return L(QStringLiteral("Direkt verbunden, ganz ohne Cloud."));
        if (searchedLong)
            return L(QStringLiteral("Nichts gefunden. Ist lokales Netzwerk erlaubt?"));
        return L(QStringLiteral("Tamber sucht in deinem WLAN."));
    case 1:
        return L(QStringLiteral("Tamber steuert, was gerade läuft."));
    case 2:
        return L(QStringLiteral("Öffnet Tamber von überall."));
    default:
        return L(QStringLiteral("Laut und leise mit der Tastatur,\nsolange Sonos spielt."));
    }
}

bool OnboardingView::hintShown(std::optional<bool> firewallOn, bool hasRooms, bool searchedLong) {
    return firewallOn == true && !hasRooms && !searchedLong && !RenderMode::active();
}

bool OnboardingView::searchedLong() const {
    return start_->searchedLong();
}

bool OnboardingView::hasRooms() const {
    return environment_.household && !environment_.household->allRooms().isEmpty();
}

void OnboardingView::setFirewallOn(std::optional<bool> on) {
    if (!on)
        return;
    firewallOn_ = on;
    start_->setFirewallOn(on);
    updatePermissions(true);
}

// Where no display lets the program take global keys, no shortcut can open the panel and none
// can be recorded: as the footer, the page shows a dash, in caps that cannot be pressed.
void OnboardingView::setShortcut(const QString& label, bool recording) {
    const bool available = keysAvailable();
    stage_->setShortcut(available ? label : QStringLiteral("–"), available && recording);
    stage_->hotKeyButton()->setRecordable(available);
}

void OnboardingView::updateRooms() {
    QList<StageRoom> rooms;
    if (environment_.household) {
        const auto& models = environment_.household->models();
        for (const Room& room : environment_.household->allRooms())
            rooms.append({room.id, room.name, models.value(room.id)});
    }
    stage_->setRooms(rooms);
    if (block_)
        block_->setSubtitle(subtitle(page_, !rooms.isEmpty(), searchedLong()),
                            !block_->subtitle()->text().isEmpty());
    updatePermissions(true);
}

void OnboardingView::pageChanged() {
    const int old = page_;
    page_ = environment_.focus->onboardingPage();
    qCInfo(logApp) << "Onboarding page" << page_;
    stage_->setPage(page_);
    dots_->setCurrent(page_, true);
    back_->setPresent(backShown(page_), true);
    if (isDone(page_) != isDone(old))
        next_->setDone(isDone(page_), true);

    // The text block belongs to its page: a new page replaces it with the blur-fade.
    if (block_)
        block_->fadeOut(textOffset, pageChange);
    block_ = new Block(page_, textArea_);
    textGrid_->addWidget(block_, 0, 0, Qt::AlignTop);
    block_->show();
    block_->setSubtitle(subtitle(page_, hasRooms(), searchedLong()), false);
    updatePermissions(false);
    block_->fadeIn(textOffset, pageChange);
    updateTrustPoll();
}

// Builds the permission controls of the current block (once) and sets what they show.
void OnboardingView::updatePermissions(bool animated) {
    Block* block = block_;
    if (!block)
        return;
    if (block->content() == 0)
        updateNetworkHint(*block, animated);
    else if (block->content() == lastPage && !RenderMode::active())
        updateAccessStep(*block, animated);
    else
        block->applyScheme();
}

// Page 0: the firewall hint and the settings link in one place, at most one of them shown.
void OnboardingView::updateNetworkHint(Block& block, bool animated) {
    if (!block.hint) {
        auto* place = new QWidget(&block);
        auto* grid = new QGridLayout(place);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* hint =
            new QLabel(L(QStringLiteral(
                           "Die Firewall dieses Computers kann die Suche blockieren: bitte mDNS erlauben.")),
                       place);
        hint->setFont(Type::font(TextStyle::Caption));
        hint->setAlignment(Qt::AlignHCenter);
        // Longer than one line in the panel's width: it wraps rather than shrinks.
        hint->setWordWrap(true);
        hint->setAccessibleName(hint->text());
        grid->addWidget(hint, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
        block.hint = hint;
        block.hintFade = new Fader(hint);
        if (environment_.openNetworkSettings) {
            auto* link = new LinkButton(L(QStringLiteral("Einstellungen öffnen")), place);
            connect(link, &QAbstractButton::clicked, this, [this] {
                if (linkShown(hasRooms(), searchedLong()))
                    environment_.openNetworkSettings();
            });
            grid->addWidget(link, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
            block.link = link;
            block.linkFade = new Fader(link);
        }
        block.column()->addWidget(place);
        block.applyScheme();
    }
    const bool rooms = hasRooms();
    const auto duration = animated ? hintChange : 0ms;
    block.hintFade->fadeTo(hintShown(firewallOn_, rooms, searchedLong()) ? 1 : 0, duration);
    if (block.link) {
        const bool link = linkShown(rooms, searchedLong());
        // Hidden, it takes no click.
        block.link->setAttribute(Qt::WA_TransparentForMouseEvents, !link);
        block.link->setEnabled(link);
        block.linkFade->fadeTo(link ? 1 : 0, duration);
    }
}

// Page 3: the green row while the keys are held, else the access button; where the keys cannot
// be taken at all, the greyed switch instead of a button that could never work. They stand in
// one place; on a change the one leaving blurs away while the other blurs in.
void OnboardingView::updateAccessStep(Block& block, bool animated) {
    const bool available = keysAvailable();
    const bool wantRow = available && trusted_;
    if (block.access && wantRow == bool(block.trusted) && !available == bool(block.unavailable))
        return;
    if (!block.accessPlace) {
        block.accessPlace = new QWidget(&block);
        auto* grid = new QGridLayout(block.accessPlace);
        grid->setContentsMargins(0, 0, 0, 0);
        block.column()->addWidget(block.accessPlace);
    }
    auto* fresh = new Fading(block.accessPlace);
    auto* layout = new QHBoxLayout(fresh);
    layout->setContentsMargins(0, 4, 0, 0);
    block.button = nullptr;
    block.trusted = nullptr;
    block.unavailable = nullptr;
    if (!available) {
        auto* row = new UnavailableRow(!environment_.volumeKeys || environment_.volumeKeys(), fresh);
        layout->addWidget(row, 0, Qt::AlignHCenter);
        block.unavailable = row;
    } else if (wantRow) {
        auto* row = new TrustedRow(fresh);
        layout->addWidget(row, 0, Qt::AlignHCenter);
        block.trusted = row;
    } else {
        auto* button = new PillButton(L(QStringLiteral("Zugriff erlauben")), fresh);
        connect(button, &QAbstractButton::clicked, this, &OnboardingView::pressAccess);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        block.button = button;
    }
    auto* grid = static_cast<QGridLayout*>(block.accessPlace->layout());
    if (Fading* leaving = block.access) {
        if (animated)
            leaving->fadeOut(0, barChange);
        else
            delete leaving;
    }
    block.access = fresh;
    grid->addWidget(fresh, 0, 0, Qt::AlignTop);
    fresh->show();
    block.applyScheme();
    if (animated)
        fresh->fadeIn(0, barChange);
}

// While page 3's text shows and the keys are not held, asks once a second whether they are.
void OnboardingView::updateTrustPoll() {
    // Where the keys cannot be taken, there is nothing to wait for.
    const bool wanted = content(page_) == lastPage && !trusted_ && !RenderMode::active() && keysAvailable();
    if (!wanted) {
        Clock::cancel(poll_);
        poll_ = 0;
        return;
    }
    if (poll_ == 0)
        poll_ = Clock::schedule(trustPoll, this, [this] { pollTrust(); });
}

void OnboardingView::pollTrust() {
    poll_ = 0;
    const bool now = environment_.keysTrusted && environment_.keysTrusted();
    if (now != trusted_) {
        trusted_ = now;
        updatePermissions(true);
    }
    updateTrustPoll();
}

void OnboardingView::pressNext() {
    if (isDone(page_)) {
        if (environment_.store)
            environment_.store->setBool(HouseholdKeys::onboarded, true);
        emit finished();
        return;
    }
    if (environment_.focus)
        environment_.focus->setOnboardingPage(next(page_));
}

void OnboardingView::pressBack() {
    if (!backShown(page_))
        return;
    if (environment_.focus)
        environment_.focus->setOnboardingPage(back(page_));
}

void OnboardingView::pressAccess() {
    if (askedForAccess_) {
        if (environment_.openKeySettings)
            environment_.openKeySettings();
        return;
    }
    if (environment_.askForKeys)
        environment_.askForKeys();
    askedForAccess_ = true;
}

QAbstractButton* OnboardingView::backButton() const {
    return back_;
}

QAbstractButton* OnboardingView::nextButton() const {
    return next_;
}

QLabel* OnboardingView::titleLabel() const {
    return block_ ? block_->title() : nullptr;
}

QLabel* OnboardingView::subtitleLabel() const {
    return block_ ? block_->subtitle() : nullptr;
}

QWidget* OnboardingView::hint() const {
    return block_ ? block_->hint.data() : nullptr;
}

QAbstractButton* OnboardingView::settingsLink() const {
    return block_ ? block_->link.data() : nullptr;
}

QAbstractButton* OnboardingView::accessButton() const {
    return block_ ? block_->button.data() : nullptr;
}

QWidget* OnboardingView::trustedRow() const {
    return block_ ? block_->trusted.data() : nullptr;
}

QWidget* OnboardingView::unavailableRow() const {
    return block_ ? block_->unavailable.data() : nullptr;
}

bool OnboardingView::keysAvailable() const {
    return !environment_.keysAvailable || environment_.keysAvailable();
}

double OnboardingView::hintOpacity() const {
    return block_ && block_->hintFade && block_->hint && !block_->hint->isHidden() ? block_->hintFade->value()
                                                                                   : 0;
}

double OnboardingView::linkOpacity() const {
    return block_ && block_->linkFade && block_->link && !block_->link->isHidden() ? block_->linkFade->value()
                                                                                   : 0;
}
