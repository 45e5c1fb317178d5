/*
 * Builds the row of music-app pills: lookUp matches each candidate against the desktop entries,
 * iconOf loads each icon, and build makes one SourcePill per app whose click asks the launcher to
 * start that app's desktop entry. Each pill measures its name once and reports icon, spacing and
 * text as its content size. It paints a capsule whose fill grows with hover progress, then centres
 * icon and name on it.
 */
#include "ui/panel/MusicSources.h"

#include "core/RenderMode.h"
#include "core/Texts.h"
#include "platform/DesktopEntries.h"
#include "ui/kit/Ink.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace {

constexpr double iconEdge = 18;
constexpr double iconSpacing = 5;
constexpr int verticalPadding = 6;
constexpr int pillSpacing = 6;
// Fill opacities of the capsule at rest and when fully hovered; paintBackground blends between
// them.
constexpr double restFill = 0.08;
constexpr double hoverFill = 0.13;
// Render mode draws each icon once at four pixels per point.
constexpr int renderPixels = 72;

QFont pillFont() {
    return Type::font(TextStyle::Caption, QFont::Medium);
}

// One app's pill: its icon and name centred on a capsule that takes its share of the row.
class SourcePill : public PressableButton {
public:
    SourcePill(const MusicApp& app, QWidget* parent) : PressableButton(parent), app_(app) {
        setObjectName(QStringLiteral("musicApp"));
        setAccessibleName(app_.name);
        setText(app_.name);
        HoverOptions options;
        options.shape = HoverShape::Capsule;
        options.rest = InkLevel::Primary;
        options.chrome = false;
        setHover(options);
        setContentsMargins(0, verticalPadding, 0, verticalPadding);
        const QFontMetricsF metrics(pillFont());
        // Rounded up once here, so the content size and the text box in paintContent use the same
        // width.
        textWidth_ = std::ceil(metrics.horizontalAdvance(app_.name));
        setContentSize(
            QSizeF(iconEdge + iconSpacing + textWidth_, std::max(iconEdge, std::ceil(metrics.height()))));
        // Expanding pills added with stretch 1 share the row's width equally.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintBackground(QPainter& painter) override {
        const double progress = hover() ? hover()->progress() : 0;
        const QRectF r = QRectF(rect());
        painter.save();
        painter.setPen(Qt::NoPen);
        // E.g. halfway through the hover: 0.08 + (0.13 − 0.08) × 0.5 = 0.105.
        painter.setBrush(Ink::primary(Ink::scheme(this), restFill + (hoverFill - restFill) * progress));
        // A radius of half the height gives semicircular ends.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.restore();
    }

    void paintContent(QPainter& painter, const QRectF& rect) override {
        const double width = iconEdge + iconSpacing + textWidth_;
        // Centres the icon-and-name block in whatever width the pill was given.
        const double left = rect.left() + (rect.width() - width) / 2;
        const QRectF iconBox(left, rect.center().y() - iconEdge / 2, iconEdge, iconEdge);
        if (!app_.icon.isNull()) {
            const double ratio = Symbols::targetRatio(painter);
            // The pixmap is requested at the painter's ratio so it matches the target's pixel
            // density.
            const QPixmap pixmap = app_.icon.pixmap(QSize(int(iconEdge), int(iconEdge)), ratio);
            painter.drawPixmap(iconBox, pixmap, QRectF(pixmap.rect()));
        }
        painter.setFont(pillFont());
        painter.setPen(ink());
        const QRectF textBox(iconBox.right() + iconSpacing, rect.top(), textWidth_ + 1, rect.height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, app_.name);
    }

private:
    MusicApp app_;
    double textWidth_ = 0;
};

Applications& desktopApplications() {
    // A function-local static: built on the first call and shared by installed() and the default
    // constructor.
    static DesktopEntries entries;
    return entries;
}

} // namespace

MusicSources::MusicSources(QWidget* parent) : MusicSources(installed(), &desktopApplications(), parent) {}

MusicSources::MusicSources(QList<MusicApp> apps, Applications* launcher, QWidget* parent)
    : QWidget(parent), apps_(std::move(apps)), launcher_(launcher) {
    build();
}

QList<MusicApp> MusicSources::lookUp(const Applications& applications,
                                     const QList<MusicAppCandidate>& candidates) {
    QList<MusicApp> out;
    for (const MusicAppCandidate& candidate : candidates) {
        // Candidates with no ids are skipped without a lookup, and candidates with no matching
        // entry are left out, so the result keeps the candidates' order minus the missing ones.
        if (candidate.ids.isEmpty())
            continue;
        const std::optional<DesktopApp> entry = applications.find(candidate.ids);
        if (!entry)
            continue;
        out.append(MusicApp{candidate.name, *entry, iconOf(*entry)});
    }
    return out;
}

const QList<MusicApp>& MusicSources::installed() {
    // The static is initialised on the first call only; later calls return the same list.
    static const QList<MusicApp> apps = lookUp(desktopApplications(), MusicAppCandidate::all());
    return apps;
}

QIcon MusicSources::iconOf(const DesktopApp& entry) {
    if (entry.icon.isEmpty())
        return {};
    const QIcon icon = QDir::isAbsolutePath(entry.icon) ? QIcon(entry.icon) : QIcon::fromTheme(entry.icon);
    // Outside render mode, or when no icon was found, the icon is returned as loaded.
    if (!RenderMode::active() || icon.isNull())
        return icon;
    const double ratio = double(renderPixels) / iconEdge;
    QPixmap pixmap = icon.pixmap(QSize(int(iconEdge), int(iconEdge)), ratio);
    if (pixmap.isNull())
        return icon;
    // A pixmap of any other size is stretched to exactly 72 × 72.
    if (pixmap.size() != QSize(renderPixels, renderPixels))
        pixmap = pixmap.scaled(renderPixels, renderPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A ratio of 72 / 18 = 4 makes the 72-pixel picture measure 18 points.
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

QList<QAbstractButton*> MusicSources::pills() const {
    // Only direct children with the pill object name are returned.
    return findChildren<QAbstractButton*>(QStringLiteral("musicApp"), Qt::FindDirectChildrenOnly);
}

void MusicSources::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pillSpacing);
    for (const MusicApp& app : apps_) {
        auto* pill = new SourcePill(app, this);
        // The desktop entry is copied into the lambda; with a null launcher the click does
        // nothing.
        connect(pill, &QAbstractButton::clicked, this, [this, entry = app.entry] {
            if (launcher_)
                launcher_->launch(entry);
        });
        row->addWidget(pill, 1);
    }
    if (apps_.isEmpty())
        setFixedHeight(0);
}
