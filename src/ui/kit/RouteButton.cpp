/*
 * A button with the airplay icon. A click lists the audio outputs asynchronously and pops up a
 * menu of them. Choosing an item asks AudioOutputs to make that output the default and emits
 * routeChosen only when that succeeds. The menu's life is bracketed by PanelState's picker flag
 * and the menuShown and menuClosed signals.
 */
#include "ui/kit/RouteButton.h"

#include "platform/AudioOutputs.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/ActionMenuItem.h"
#include "ui/kit/PanelState.h"

#include <QMenu>
#include <QTimer>

RouteButton::RouteButton(QWidget* parent)
    : SymbolButton(QString(), QSizeF(16, 16), parent), outputs_(new AudioOutputs(this)) {
    setBundleIcon(QStringLiteral("airplay"));
    connect(this, &QAbstractButton::clicked, this, &RouteButton::openMenu);
}

void RouteButton::openMenu() {
    // Ignores a click while a listing is pending, while a menu is set, or when outputs cannot be
    // listed at all.
    if (listing_ || menu_ || !AudioOutputs::available())
        return;
    listing_ = true;
    // The listing and makeDefault callbacks can arrive after the button is gone. Each one checks
    // the guarded pointer first.
    QPointer<RouteButton> self(this);
    outputs_->list([self](const QList<AudioOutput>& outputs) {
        if (!self)
            return;
        self->listing_ = false;
        // listing_ is cleared before these early returns, so a later click lists again. No menu is
        // shown for an empty list, or if the button was hidden while waiting.
        if (outputs.isEmpty() || !self->isVisible())
            return;
        auto* menu = new QMenu(self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const AudioOutput& output : outputs) {
            // Copied per output, so each item's action targets its own output's name.
            const QString name = output.name;
            menu->addAction(new ActionMenuItem(
                output.description, output.isDefault,
                [self, name] {
                    if (!self)
                        return;
                    self->outputs_->makeDefault(name, [self, name](bool ok) {
                        if (self && ok)
                            emit self->routeChosen(name);
                    });
                },
                menu));
        }
        connect(menu, &QMenu::aboutToHide, self, [self] {
            PanelState::setPickerOpen(false);
            emit self->menuClosed();
            // On the next turn, hand the keyboard and hover tracking back to the panel.
            QTimer::singleShot(0, self, [self] {
                if (QWidget* window = self->window()) {
                    window->activateWindow();
                    window->setAttribute(Qt::WA_Hover);
                }
            });
        });
        self->menu_ = menu;
        PanelState::setPickerOpen(true);
        // Below the button, or above it where the screen has no room below: never over it.
        const QRect button(self->mapToGlobal(QPoint(0, 0)), self->size());
        const int top = ActionMenu::besideAnchor(button, menu->sizeHint().height(), 0,
                                                 ActionMenu::screenArea(button.center()));
        // The menu's left edge lines up with the button's left edge.
        menu->popup(QPoint(button.x(), top));
        emit self->menuShown();
    });
}
