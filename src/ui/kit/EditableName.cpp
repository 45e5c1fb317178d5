/*
 * Shows a name as one elided line and lets it be renamed in place. After a hover delay the name
 * blurs and fades while a pencil fades in. A double click or the accessible action swaps in a
 * hidden QLineEdit that grows with the typed text. Return or loss of focus commits the
 * horizontally trimmed text through committed(), emitted only when it differs from the name.
 * Escape leaves without committing, and editingChanged() reports each switch.
 */
#include "ui/kit/EditableName.h"

#include "core/Texts.h"
#include "ui/kit/AccessibleButton.h"

#include "ui/kit/BlurFade.h"
#include "ui/kit/BlurredLayer.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr double capsuleHeight = 20;
constexpr int minimumEditWidth = 80;
// Room after the typed text for the caret, so the last letter is never cut by it.
constexpr int caretRoom = 4;
constexpr double hintBlur = 3;
constexpr double hintOpacity = 0.35;
constexpr double pencilSize = 12;

// Only tabs and space separators count, so trimming keeps line breaks and other control
// characters.
bool horizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

EditableName::EditableName(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    // These margins make contentsRect() the box the name is drawn and elided in.
    setContentsMargins(sidePadding, 0, sidePadding, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Marked first: setting a description already builds what assistive technology sees.
    AccessibleButton::mark(this, [this] { beginEditing(); });
    setAccessibleDescription(L(QStringLiteral("Zum Umbenennen doppelklicken")));
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_TranslucentBackground);
    field_->setTextMargins(0, 0, 0, 0);
    field_->hide();
    field_->installEventFilter(this);
    // While editing, the field grows with what is typed.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        // sizeHint reads the field only while editing, so relayout at other times would change
        // nothing.
        if (editing_)
            updateGeometry();
    });
    // commit() ends editing before anything else, so the FocusOut from hiding the field finds
    // editing_ false and does not commit a second time.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (editing_)
            commit();
    });
}

void EditableName::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    updateGeometry();
    update();
}

void EditableName::setPlaceholder(const QString& placeholder) {
    field_->setPlaceholderText(placeholder);
}

void EditableName::setColor(const QColor& color) {
    color_ = color;
    update();
}

QColor EditableName::color() const {
    // Without a colour set by setColor, the primary ink of the current scheme is used.
    return color_.isValid() ? color_ : Ink::color(InkLevel::Primary, Ink::scheme(this));
}

// For example "\t Name  " becomes "Name", and text made only of spaces becomes empty.
QString EditableName::trimHorizontal(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && horizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && horizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QSize EditableName::sizeHint() const {
    const QFontMetricsF metrics(font());
    // At rest the width is the full unelided name plus both side paddings.
    int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(name_))) + 2 * sidePadding;
    if (editing_) {
        // The text being typed (or the placeholder), with room for the caret after it.
        const QString typed = field_->text().isEmpty() ? field_->placeholderText() : field_->text();
        const int typedWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(typed))) + caretRoom;
        // While editing, the width is the typed text plus 4 for the caret, never below 80, plus
        // padding. An empty field measures its placeholder instead.
        w = std::max(typedWidth, minimumEditWidth) + 2 * sidePadding;
    }
    // Never shorter than the 20-point editing capsule.
    const int h = static_cast<int>(std::ceil(std::max(metrics.height(), capsuleHeight)));
    return QSize(w, h);
}

QSize EditableName::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // At rest the name can shrink to nothing, since painting elides it. While editing the field
    // keeps its 80-point minimum.
    return QSize(editing_ ? minimumEditWidth + 2 * sidePadding : 2 * sidePadding, hint.height());
}

void EditableName::resizeEvent(QResizeEvent*) {
    const QFontMetricsF metrics(font());
    // The field is a line of the font plus 2 points, centred vertically across the padded width.
    const int h = static_cast<int>(std::ceil(metrics.height())) + 2;
    field_->setGeometry(sidePadding, (height() - h) / 2, width() - 2 * sidePadding, h);
}

// A zero id means no delay is pending.
void EditableName::cancelHintDelay() {
    if (hintDelay_) {
        Clock::cancel(hintDelay_);
        hintDelay_ = 0;
    }
}

void EditableName::setHinting(bool hinting) {
    if (hinting == hinting_)
        return;
    hinting_ = hinting;
    // The animation starts from the current hint_, so leaving mid-way reverses from where the hint
    // stands.
    Motion::animate(this, hintAnimation_, hint_, hinting ? 1.0 : 0.0, Motion::nameHint, Motion::panelCurve(),
                    [this](double p) {
                        hint_ = p;
                        update();
                    });
}

void EditableName::enterEvent(QEnterEvent*) {
    cancelHintDelay();
    if (editing_)
        return;
    // The callback clears the id and checks editing_ again, since editing may have begun during
    // the delay.
    hintDelay_ = Clock::schedule(Motion::nameHintDelay, this, [this] {
        hintDelay_ = 0;
        if (!editing_)
            setHinting(true);
    });
}

void EditableName::leaveEvent(QEvent*) {
    cancelHintDelay();
    setHinting(false);
}

void EditableName::mouseDoubleClickEvent(QMouseEvent*) {
    if (!editing_)
        beginEditing();
}

void EditableName::beginEditing() {
    cancelHintDelay();
    setHinting(false);
    field_->setText(name_);
    // Everything is selected so the first key typed replaces the whole name.
    field_->selectAll();
    setEditing(true);
}

void EditableName::setEditing(bool editing) {
    if (editing == editing_)
        return;
    editing_ = editing;
    if (editing) {
        // The field's selection and caret in the label colour (selection at 0.2).
        QPalette palette = field_->palette();
        QColor label = palette.color(QPalette::WindowText);
        QColor selection = label;
        selection.setAlphaF(0.2f);
        palette.setColor(QPalette::Highlight, selection);
        palette.setColor(QPalette::HighlightedText, label);
        palette.setColor(QPalette::Text, label);
        palette.setColor(QPalette::Base, Qt::transparent);
        field_->setPalette(palette);
        field_->setFont(font());
        field_->show();
        field_->setFocus(Qt::OtherFocusReason);
    } else {
        field_->hide();
    }
    updateGeometry();
    update();
    emit editingChanged(editing);
}

void EditableName::commit() {
    // Judged by the name and rule that stood while the text was typed: the caller may pass new
    // ones as soon as it hears that editing ended.
    const QString edited = name_;
    const bool allowsEmpty = allowsEmpty_;
    // Hides the field and emits editingChanged(false), which lets the caller replace name_ and
    // allowsEmpty_; hence the copies above.
    setEditing(false);
    const QString trimmed = trimHorizontal(field_->text());
    // An empty result where empty names are not allowed is dropped silently, and the old name
    // stays.
    if (!allowsEmpty && trimmed.isEmpty())
        return;
    if (trimmed != edited)
        emit committed(trimmed);
}

bool EditableName::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            editing_) {
            // Returning true keeps the Escape key from the field itself.
            setEditing(false); // abandon: nothing committed, the draft stays in the field
            return true;
        }
        // The focus-out event is still passed on so the field handles it as usual.
        if (event->type() == QEvent::FocusOut && editing_)
            commit();
    }
    return QWidget::eventFilter(watched, event);
}

EditableName::~EditableName() = default;

const QTextLayout& EditableName::shownLayout(double width) {
    // The layout is rebuilt only when the name, width or font changed since the last paint.
    if (layout_ && layoutName_ == name_ && layoutWidth_ == width && layoutFont_ == font())
        return *layout_;
    // The name is cut with an ellipsis at its end to fit `width`.
    const QString shown = QFontMetricsF(font()).elidedText(name_, Qt::ElideRight, width);
    layout_ = std::make_unique<QTextLayout>(shown, font());
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout_->endLayout();
    layoutName_ = name_;
    layoutWidth_ = width;
    layoutFont_ = font();
    return *layout_;
}

void EditableName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Scheme scheme = Ink::scheme(this);
    // While editing only the capsule is painted here, and the field draws the text over it.
    if (editing_) {
        const QRectF capsule(0, (height() - capsuleHeight) / 2, width(), capsuleHeight);
        QPainterPath path;
        path.addRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
        painter.fillPath(path, Ink::primary(scheme, 0.1));
        return;
    }
    const QRectF text = QRectF(contentsRect());
    const QColor ink = color();
    const QTextLayout& shown = shownLayout(text.width());
    const auto drawName = [&](QPainter& p) {
        // Placed as drawText places one line, vertically centred, and cut where it overflows.
        const QTextLine line = shown.lineAt(0);
        // When the line is taller than the box this goes negative, and the text is clipped to the
        // box.
        const double top = (text.height() - line.ascent() - line.descent()) / 2;
        p.save();
        if (top < 0)
            p.setClipRect(text, Qt::IntersectClip);
        p.setFont(font());
        p.setPen(ink);
        shown.draw(&p, text.topLeft() + QPointF(0, top));
        p.restore();
    };
    if (hint_ <= 0 && LayerCache::keepsText(this)) {
        // The name at rest, copied while what moves behind it repaints it.
        LayerKey key;
        // Every input that changes the picture is in the key, so a change of any one of them
        // redraws the cached layer.
        key << name_ << text.left() << text.top() << text.size() << ink << font().key();
        face_.draw(painter, QSizeF(size()), key, drawName);
        return;
    }
    if (hint_ <= 0) {
        drawName(painter);
        return;
    }
    // At full hint the name is blurred with a sigma of 3 and drawn at 0.35 opacity. At 0.5 it is
    // blurred with a sigma of 1.5 and drawn at 0.675.
    paintBlurred(painter, text, hintBlur * hint_, 1 - (1 - hintOpacity) * hint_, drawName);
    // The pencil arrives with the blur-and-fade transition (offset 0).
    const QRectF pencil(QRectF(rect()).center() - QPointF(pencilSize / 2, pencilSize / 2),
                        QSizeF(pencilSize, pencilSize));
    const QColor secondary = Ink::color(InkLevel::Secondary, scheme);
    paintBlurred(painter, pencil, BlurFade::blurAt(hint_), BlurFade::opacityAt(hint_),
                 [&](QPainter& p) { Symbols::paint(p, pencil, QStringLiteral("pencil"), secondary); });
}
