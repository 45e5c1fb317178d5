/*
 * Lays out a row horizontally inside the row padding, at least 32 high; the labelled form pushes
 * trailing to the far edge with a stretch.
 */
#include "ui/health/FormRow.h"

#include <QHBoxLayout>

FormRow::FormRow(QWidget* parent) : QWidget(parent), line_(new QHBoxLayout(this)) {
    line_->setContentsMargins(padX, padY, padX, padY);
    line_->setSpacing(8);
    setMinimumHeight(32);
}

FormRow::FormRow(QWidget* leading, QWidget* trailing, QWidget* parent) : FormRow(parent) {
    line_->addWidget(leading, 0, Qt::AlignVCenter);
    line_->addStretch(1);
    if (trailing)
        line_->addWidget(trailing, 0, Qt::AlignVCenter);
}
