#pragma once

#include "ui/kit/PressableButton.h"
#include "ui/kit/TextStyle.h"

// A button of the health window's form: its text on a soft rounded fill ("Prüfen"), or a link
// in the accent colour without a fill ("Aus der Liste entfernen"). A disabled button draws its
// text in the tertiary ink and cannot be pressed.
class FormButton : public PressableButton {
    Q_OBJECT
public:
    enum class Look { Filled, Link };
    FormButton(const QString& text, Look look, TextStyle style, QWidget* parent = nullptr);

    // The accent of links in a scheme.
    static QColor accent(Scheme scheme);

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();

    Look look_;
};
