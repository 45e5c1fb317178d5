/*
 * Builds a fresh menu from the household's presets on each click and pops it up below the button.
 * makeMenu reads the preset list and the one preset matching group_, lists each preset numbered
 * from 1 with a check on the match, then adds a save item and, when presets exist, a delete
 * submenu. Each handler captures the household pointer and a copy of its preset or of the group,
 * so it acts on the state at the moment the menu was built. setGroup only stores the group, and
 * the next menu picks it up.
 */
#include "ui/panel/PresetMenu.h"

#include "core/Tasks.h"
#include "core/Texts.h"
#include "household/Household.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/ActionMenuItem.h"
#include "ui/kit/TextStyle.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {
// Once this many presets exist, the save item is disabled.
constexpr qsizetype mostPresets = 9;
} // namespace

PresetMenu::PresetMenu(const SpeakerGroup& group, Household* household, QWidget* parent)
    : PressableButton(parent), group_(group), household_(household) {
    setObjectName(QStringLiteral("presetMenu"));
    setText(L(QStringLiteral("Sets")));
    setFont(Type::font(TextStyle::Caption));
    HoverOptions options;
    options.alignment = Qt::AlignHCenter;
    options.padding = 6;
    options.shape = HoverShape::Capsule;
    options.rest = InkLevel::Secondary;
    setHover(options);
    const QFontMetricsF metrics(font());
    // Measured once here because the text never changes: the advance and the line height, each
    // rounded up to whole points.
    setContentSize(QSizeF(std::ceil(metrics.horizontalAdvance(text())), std::ceil(metrics.height())));
    connect(this, &QAbstractButton::clicked, this, &PresetMenu::showMenu);
}

// Nothing repaints here, because the group is read only when the next menu is built.
void PresetMenu::setGroup(const SpeakerGroup& group) {
    group_ = group;
}

ActionMenu* PresetMenu::makeMenu(QWidget* parent) const {
    auto* menu = new ActionMenu(parent);
    Household* household = household_;
    // Without a household the menu holds only the save item, disabled and without a handler, so
    // nothing in it can reach a null household.
    if (!household) {
        menu->addAction(L(QStringLiteral("Aktuelle Räume sichern")))->setEnabled(false);
        return menu;
    }
    const QList<RoomPreset> presets = household->presets();
    const std::optional<RoomPreset> matching = household->preset(group_);
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const RoomPreset preset = presets[i];
        // i counts from 0, so the first preset reads "1  name" and the ninth reads "9  name".
        const QString title = QString::number(i + 1) + QStringLiteral("  ") + household->name(preset);
        menu->addAction(new ActionMenuItem(
            title, matching && matching->id == preset.id,
            [household, preset] { Tasks::detach(household->apply(preset), "preset from the menu"); }, menu));
    }
    if (!presets.isEmpty())
        menu->addSeparator();
    // The handlers keep the group as it was when the menu opened.
    const SpeakerGroup group = group_;
    auto* save = new ActionMenuItem(
        L(QStringLiteral("Aktuelle Räume sichern")), false,
        [household, group] { household->savePreset(group); }, menu);
    save->setObjectName(QStringLiteral("save"));
    // Enabled only when no preset already holds the group's rooms and fewer than mostPresets
    // exist; with 9 saved, or with an exact match, saving is off.
    save->setEnabled(!matching && presets.size() < mostPresets);
    menu->addAction(save);
    // With no presets there is nothing to delete, so no empty submenu is added.
    if (presets.isEmpty())
        return menu;
    QMenu* remove = menu->addSubmenu(L(QStringLiteral("Löschen")));
    for (const RoomPreset& preset : presets)
        remove->addAction(new ActionMenuItem(
            household->name(preset), false, [household, preset] { household->deletePreset(preset); },
            remove));
    return menu;
}

void PresetMenu::paintContent(QPainter& painter, const QRectF& rect) {
    painter.setFont(font());
    painter.setPen(ink());
    painter.drawText(rect, Qt::AlignCenter, text());
}

void PresetMenu::showMenu() {
    ActionMenu* menu = makeMenu(this);
    // A new menu is made on every click, so each one must be freed when it closes or they would
    // pile up under the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popupBelow(this);
}
