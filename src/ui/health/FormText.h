#pragma once

#include "ui/kit/Ink.h"
#include "ui/kit/TextStyle.h"

#include <QHash>
#include <QLabel>

// A text of the health window's form: a kit text style in one of the kit's ink levels, following
// the scheme of the window it is shown in.
class FormText : public QLabel {
    Q_OBJECT
public:
    FormText(const QString& text, TextStyle style, InkLevel level, QWidget* parent = nullptr,
             QFont::Weight weight = QFont::Normal);

    // Sets the text only when it differs (a label relays itself out on every setText).
    void show(const QString& text);

    // A wrapped text's height for a width, worked out once per text, font and width: a layout
    // asks it several times per pass, and a report's long notes would lay their text out each time.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyInk();

    InkLevel level_;
    mutable QHash<int, int> heights_; // width -> height
};
