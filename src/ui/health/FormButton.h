#pragma once

#include "ui/kit/PressableButton.h"
#include "ui/kit/TextStyle.h"

// A button of the health window's form: its text on a soft rounded fill ("Prüfen"), or a link
// in the accent colour without a fill ("Aus der Liste entfernen"). A disabled button draws its
// text in the tertiary ink and cannot be pressed. Tab reaches an enabled button, which then wears
// the focus ring; Space and Return press it.
class FormButton : public PressableButton {
    Q_OBJECT
public:
    enum class Look { Filled, Link };
    FormButton(const QString& text, Look look, TextStyle style, QWidget* parent = nullptr);

    // The accent of links in a scheme.
    static QColor accent(Scheme scheme);
    // The ring around the control that has the keyboard's focus, inside `rect`.
    static void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, Scheme scheme);
    // Return and Enter click a focused control of the form, as Space does; true when taken.
    static bool clickByReturn(QAbstractButton* button, QKeyEvent* event);

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void measure();

    Look look_;
};
