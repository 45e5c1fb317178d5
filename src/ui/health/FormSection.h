#pragma once

#include <QWidget>

class FormText;
class QVBoxLayout;

// One section of the health window's grouped form: an optional header, a rounded group of rows
// separated by hairlines, and an optional note below. The group is left out while it holds no
// row; header and note still show.
class FormSection : public QWidget {
    Q_OBJECT
public:
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);

    // The group's rows, top to bottom.
    QVBoxLayout* rows() const { return rows_; }
    void addRow(QWidget* row);
    // Shows or hides the group as it holds rows or none (after rows were added or removed).
    void followRows();

    FormText* header() const { return header_; }
    FormText* footer() const { return footer_; }
    QWidget* group() const { return group_; }

private:
    FormText* header_ = nullptr;
    FormText* footer_ = nullptr;
    QWidget* group_;
    QVBoxLayout* rows_;
};
