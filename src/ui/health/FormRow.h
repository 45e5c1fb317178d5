#pragma once

#include <QWidget>

class QHBoxLayout;

// One row of a form group: content at the leading edge and, for a labelled row, a value at the
// trailing edge, inside the group's row padding.
class FormRow : public QWidget {
    Q_OBJECT
public:
    explicit FormRow(QWidget* parent = nullptr);
    // A labelled row: `leading` at the leading edge, `trailing` (may be null) at the trailing one.
    FormRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    QHBoxLayout* line() const { return line_; }

    static constexpr int padX = 12;
    static constexpr int padY = 8;

private:
    QHBoxLayout* line_;
};
