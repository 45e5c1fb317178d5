#pragma once

#include "ui/kit/KeyCap.h"
#include "ui/kit/PressableButton.h"

// The hot key row's key cap as a button of the panel's pressable kind: it shows the shortcut's
// label (or the recording prompt) on a kit key cap's face and fill, lights as a kit key cap
// does, and shrinks to the press scale while pressed. The face is as wide as its text.
//
// Takes: the text (QAbstractButton::setText), highlighted. Emits clicked() once per click.
class HotKeyCap : public PressableButton {
    Q_OBJECT
public:
    explicit HotKeyCap(QWidget* parent = nullptr);

    bool highlighted() const { return light_.on(); }
    void setHighlighted(bool highlighted) { light_.setOn(highlighted); }
    double fillOpacity() const { return light_.fill(); }

    QSizeF contentSize() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    KeyCapLight light_{this, [this] { update(); }};
};
