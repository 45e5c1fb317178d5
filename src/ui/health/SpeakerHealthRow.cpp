/*
 * Shows one speaker as a painted header line over a facts table that is built only when the row is
 * first opened. The header button paints the dot, name, quality and a chevron whose angle it reads
 * from the row's turn(). The row's EasedFlag calls step() as it moves, and step() fades and grows
 * the clip widget that holds the facts label. present() always updates the header but refills the
 * facts only when the speaker or update changed and the label exists; differs() lets a caller skip
 * present() when nothing visible would change. The static helpers turn report values into the
 * header's quality and the fact rows.
 */
#include "ui/health/SpeakerHealthRow.h"

#include "core/Texts.h"
#include "ui/health/FormButton.h"
#include "ui/health/HealthDot.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Stands for any unknown value: model, address, version, link kind.
const QString dash = QStringLiteral("\u2013");

// The row's clickable line: dot, name, a flexible gap, quality and chevron, painted in one go
// (a report of 32 speakers builds 32 of them).
class SpeakerHeader : public QAbstractButton {
public:
    // row_ is used only to read turn() while painting; the row is also the parent, so it outlives
    // the header.
    SpeakerHeader(const SpeakerHealthRow* row, QWidget* parent) : QAbstractButton(parent), row_(row) {
        setFont(Type::font(TextStyle::Body));
        // Reached by Tab, not taken by a click; the row draws the ring around it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void set(StatusLevel level, const QString& name, const QString& quality) {
        // present() calls this for every report, so unchanged text skips the repaint.
        if (level == level_ && name == name_ && quality == quality_)
            return;
        level_ = level;
        name_ = name;
        quality_ = quality;
        update();
    }

    QSize sizeHint() const override {
        // The width is only a hint; the Expanding policy lets the layout stretch it. The height is
        // the body font's line height, at least 16 so the 8-pixel dot and 10-pixel chevron fit: a
        // 14.6 line gives 16, a 17.2 line gives 18.
        return {200, int(std::ceil(std::max(QFontMetricsF(font()).height(), 16.0)))};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Keys that clickByReturn does not take go to QAbstractButton, which handles Space.
        if (!FormButton::clickByReturn(this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        // The row's paintEvent draws the focus ring around this header, so the row has to repaint
        // when focus arrives or leaves.
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        parentWidget()->update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Scheme scheme = Ink::scheme(this);
        const QRectF box(rect());
        const double mid = box.center().y();
        StatusDot::paint(painter, QRectF(0, mid - 4, 8, 8), level_, this);

        // Chevron at the trailing edge, turned about its centre.
        constexpr double chevron = 10;
        const QRectF chevronBox(box.right() - chevron, mid - chevron / 2, chevron, chevron);
        painter.save();
        painter.translate(chevronBox.center());
        // Turns 0 to 90 degrees clockwise about the chevron's centre, so the right-pointing
        // chevron points down once the row is open.
        painter.rotate(row_->turn());
        painter.translate(-chevronBox.center());
        Symbols::paint(painter, chevronBox, QStringLiteral("chevron.right"),
                       Ink::color(InkLevel::Tertiary, scheme));
        painter.restore();

        painter.setFont(font());
        const QFontMetricsF metrics(font());
        // Quality is laid out leftward from the chevron. In a 120-wide header the chevron starts
        // at 110 and qualityRight is 102, so a 30-wide quality spans 72 to 102.
        const double qualityWidth = quality_.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(quality_));
        const double qualityRight = chevronBox.left() - 8;
        if (!quality_.isEmpty()) {
            painter.setPen(Ink::color(InkLevel::Secondary, scheme));
            painter.drawText(QRectF(qualityRight - qualityWidth, 0, qualityWidth, box.height()),
                             Qt::AlignRight | Qt::AlignVCenter, quality_);
        }
        const double nameLeft = 16;
        // The name starts at 16 and ends 8 before the quality, or at qualityRight without one; in
        // the example it gets 16 to 64. elidedText cuts it to that width, and the max keeps a very
        // narrow header from asking for a negative width.
        const double nameRight = quality_.isEmpty() ? qualityRight : qualityRight - qualityWidth - 8;
        painter.setPen(Ink::color(InkLevel::Primary, scheme));
        const QString shown = metrics.elidedText(name_, Qt::ElideRight, std::max(0.0, nameRight - nameLeft));
        painter.drawText(QRectF(nameLeft, 0, nameRight - nameLeft, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    const SpeakerHealthRow* row_;
    StatusLevel level_ = StatusLevel::Ok;
    QString name_;
    QString quality_;
};

// unknown leaves the switch and gets the dash.
QString linkKind(HealthLink link) {
    switch (link) {
    case HealthLink::ethernet:
        return L(QStringLiteral("LAN-Kabel"));
    case HealthLink::wifi:
        return L(QStringLiteral("WLAN"));
    case HealthLink::sonosNet:
        return QStringLiteral("SonosNet");
    case HealthLink::unknown:
        break;
    }
    return dash;
}

QString statusText(const HealthSpeaker& speaker) {
    // Reachable is checked first; a speaker that is neither reachable nor in the system reads as
    // offline.
    if (speaker.reachable)
        return L(QStringLiteral("Online"));
    if (speaker.inSystem)
        return L(QStringLiteral("Im System, aber von diesem Computer nicht erreichbar"));
    return L(QStringLiteral("Offline"));
}

} // namespace

SpeakerHealthRow::SpeakerHealthRow(QWidget* parent)
    : QWidget(parent), header_(new SpeakerHeader(this, this)),
      open_(this, Motion::column, Motion::panelCurve(), [this] { step(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    connect(header_, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
}

void SpeakerHealthRow::present(const HealthSpeaker& speaker, HealthLevel level,
                               const std::optional<HealthUpdate>& update) {
    // The header is set before the equality check because the level is not part of that check;
    // set() already skips unchanged text.
    static_cast<SpeakerHeader*>(header_)->set(dotLevel(level), speaker.name, qualityLabel(speaker));
    level_ = level;
    if (speaker == speaker_ && update == update_)
        return;
    speaker_ = speaker;
    update_ = update;
    // Before the first open there is no label; setOpen() fills it when it builds it.
    if (facts_)
        fillFacts();
}

bool SpeakerHealthRow::differs(const HealthSpeaker& speaker, HealthLevel level,
                               const std::optional<HealthUpdate>& update) const {
    // Header changes always count, because the header is always visible.
    if (level != level_ || speaker.name != speaker_.name || qualityLabel(speaker) != qualityLabel(speaker_))
        return true;
    // The facts count only while they show.
    const bool factsShown = clip_ && !clip_->isHidden();
    // Comparing the fact rows, not the speakers, ignores changes to fields the table does not
    // show.
    return factsShown && factRows(speaker, update) != factRows(speaker_, update_);
}

void SpeakerHealthRow::setOpen(bool open) {
    // The facts are built on the first open and never destroyed, so closing and reopening reuses
    // clip_ and facts_.
    if (open && !clip_) {
        clip_ = new QWidget(this);
        auto* inset = new QVBoxLayout(clip_);
        inset->setContentsMargins(16, 0, 0, 0);
        facts_ = new QLabel(clip_);
        facts_->setFont(Type::font(TextStyle::Callout));
        facts_->setTextFormat(Qt::RichText);
        facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts_->setCursor(Qt::IBeamCursor);
        inset->addWidget(facts_);
        fade_ = new QGraphicsOpacityEffect(clip_);
        // It starts transparent, zero tall and hidden, so step() grows it from nothing.
        fade_->setOpacity(0);
        clip_->setGraphicsEffect(fade_);
        clip_->setMaximumHeight(0);
        clip_->hide();
        static_cast<QVBoxLayout*>(layout())->addWidget(clip_);
        fillFacts();
    }
    // Only when set() returns true is the clip shown and openChanged emitted. Closing leaves the
    // clip visible, and step() hides it once it reaches zero.
    if (!open_.set(open))
        return;
    if (open)
        clip_->show();
    emit openChanged(open);
}

void SpeakerHealthRow::step() {
    // Repaints the chevron at the new turn(), even before the facts exist.
    header_->update();
    if (!clip_)
        return;
    const double progress = open_.progress();
    // At rest when open, the effect is removed (which deletes it), so fade_ is cleared and step()
    // makes a new one when closing starts.
    if (progress >= 1.0) {
        // Open and at rest: no effect in the way of the text's own drawing and selection.
        clip_->setGraphicsEffect(nullptr);
        fade_ = nullptr;
        clip_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    if (!fade_) {
        fade_ = new QGraphicsOpacityEffect(clip_);
        clip_->setGraphicsEffect(fade_);
    }
    fade_->setOpacity(progress);
    // On the way the height follows the fade.
    clip_->setMaximumHeight(int(std::lround(progress * clip_->sizeHint().height())));
    // At progress 0 while opening, isOn() is already true, so the clip stays shown for the fade
    // in.
    if (progress <= 0.0 && !open_.isOn())
        clip_->hide();
}

void SpeakerHealthRow::paintEvent(QPaintEvent*) {
    // The row draws nothing else; it paints only while the header has focus.
    if (!header_->hasFocus())
        return;
    // Around the header line, in the row's padding.
    QPainter painter(this);
    // The ring reaches 6 beyond the header on each side, 4 above and below, with a corner radius
    // of 5.
    FormButton::paintFocusRing(painter, QRectF(header_->geometry()).adjusted(-6, -4, 6, 4), 5,
                               Ink::scheme(this));
}

void SpeakerHealthRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colours are written into the HTML, so a palette change (a scheme switch) has to rebuild
    // the text.
    if (event->type() == QEvent::PaletteChange && facts_)
        fillFacts();
}

void SpeakerHealthRow::fillFacts() {
    const Scheme scheme = Ink::scheme(this);
    // HexArgb keeps the ink's alpha in the CSS colour.
    const QString label = Ink::color(InkLevel::Secondary, scheme).name(QColor::HexArgb);
    const QString value = Ink::color(InkLevel::Primary, scheme).name(QColor::HexArgb);
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    const auto rows = factRows(speaker_, update_);
    for (qsizetype n = 0; n < rows.size(); ++n) {
        // Every row but the last gets 4px below it, so rows are spaced without a gap after the
        // table.
        const QString below = n + 1 < rows.size() ? QStringLiteral(" padding-bottom:4px;") : QString();
        html += QStringLiteral("<tr><td style=\"color:%1; padding-right:12px;%3\">%2</td>")
                    .arg(label, rows[n].first.toHtmlEscaped(), below);
        html += QStringLiteral("<td style=\"color:%1;%3\">%2</td></tr>")
                    .arg(value, rows[n].second.toHtmlEscaped(), below);
    }
    html += QStringLiteral("</table>");
    facts_->setText(html);
}

QString SpeakerHealthRow::qualityLabel(const HealthSpeaker& speaker) {
    // Reachability is checked before response time; a reachable speaker without a latency gets an
    // empty label, and the header then draws no quality.
    if (!speaker.reachable)
        return L(speaker.inSystem ? QStringLiteral("Nicht erreichbar") : QStringLiteral("Offline"));
    if (!speaker.latency)
        return {};
    // Latency is in seconds: under 0.08 is the top label, lowered to "Gut" behind a repeater;
    // under 0.25 is "Gut"; anything slower is "Schwach". For example, 0.12 gives "Gut".
    if (*speaker.latency < 0.08)
        return L(speaker.behindExtender ? QStringLiteral("Gut") : QStringLiteral("Sehr gut"));
    if (*speaker.latency < 0.25)
        return L(QStringLiteral("Gut"));
    return L(QStringLiteral("Schwach"));
}

QString SpeakerHealthRow::versionLabel(const HealthSpeaker& speaker) {
    if (speaker.displayVersion && speaker.version)
        return *speaker.displayVersion + QStringLiteral(" (") + *speaker.version + QLatin1Char(')');
    if (speaker.displayVersion)
        return *speaker.displayVersion;
    if (speaker.version)
        return *speaker.version;
    return dash;
}

QString SpeakerHealthRow::linkLabel(const HealthSpeaker& speaker) {
    QStringList parts{linkKind(speaker.link)};
    // Zero or negative frequencies add no band. Below 3000 MHz is 2.4 GHz, below 5900 is 5 GHz,
    // anything higher 6 GHz: 5180 gives 5 GHz.
    if (speaker.channelMHz && *speaker.channelMHz > 0) {
        const std::int64_t mhz = *speaker.channelMHz;
        parts.append(mhz < 3000   ? QStringLiteral("2,4 GHz")
                     : mhz < 5900 ? QStringLiteral("5 GHz")
                                  : QStringLiteral("6 GHz"));
    }
    if (const auto channel = speaker.channel())
        parts.append(Texts::fill(L(QStringLiteral("Kanal %@")), {QString::number(*channel)}));
    if (speaker.behindExtender)
        parts.append(L(QStringLiteral("über Repeater")));
    // The kind is always the first part, so the label is never empty: "WLAN · 5 GHz" with two
    // parts.
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString SpeakerHealthRow::latencyText(double seconds) {
    // std::round takes halves away from zero.
    return QString::number(static_cast<long long>(std::round(seconds * 1000))) + QStringLiteral(" ms");
}

QList<QPair<QString, QString>> SpeakerHealthRow::factRows(const HealthSpeaker& speaker,
                                                          const std::optional<HealthUpdate>& update) {
    QList<QPair<QString, QString>> rows;
    rows.append({L(QStringLiteral("Modell")), speaker.model.value_or(dash)});
    rows.append({L(QStringLiteral("Status")), statusText(speaker)});
    rows.append({L(QStringLiteral("IP-Adresse")), speaker.host.isEmpty() ? dash : speaker.host});
    rows.append({L(QStringLiteral("Software")), versionLabel(speaker)});
    // The update row appears only when the speaker's version is known and differs from the offered
    // version. Without update->display it gets a generic value.
    if (update && speaker.version && *speaker.version != update->version) {
        rows.append({L(QStringLiteral("Update")),
                     update->display ? Texts::fill(L(QStringLiteral("%@ verfügbar")), {*update->display})
                                     : L(QStringLiteral("Verfügbar"))});
    }
    rows.append({L(QStringLiteral("Verbindung")), linkLabel(speaker)});
    if (speaker.latency)
        rows.append({L(QStringLiteral("Antwortzeit")), latencyText(*speaker.latency)});
    return rows;
}
