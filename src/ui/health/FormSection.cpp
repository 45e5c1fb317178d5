#include "ui/health/FormSection.h"

#include "ui/health/FormRow.h"
#include "ui/health/FormText.h"
#include "ui/kit/Ink.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The rounded group: a faint fill of the ink, a hairline border, and a hairline between rows
// that starts at the rows' text.
class Group : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Scheme scheme = Ink::scheme(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Ink::primary(scheme, scheme == Scheme::Dark ? 0.1 : 0.08), 1));
        painter.setBrush(Ink::primary(scheme, scheme == Scheme::Dark ? 0.06 : 0.035));
        painter.drawRoundedRect(box, 8, 8);
        // One hairline between each two rows, filled as a one-pixel band (the raster
        // engine blends that on the spot, where a drawn line may wait for its helper threads).
        // Rows that are opening or closing may have no height yet: their line would lie on the
        // next one's and double it, so each place gets one line.
        const QColor hairline = Ink::primary(scheme, 0.09);
        QList<int> places;
        for (QObject* child : children()) {
            auto* row = qobject_cast<QWidget*>(child);
            if (!row || row->isHidden())
                continue;
            // The top row (at 0, whatever order the rows were made in) has none, and rows still
            // without height at the bottom would put theirs on the group's edge.
            const int y = row->y();
            if (y > 0 && y >= event->rect().top() && y <= event->rect().bottom() && y < height() - 1 &&
                !places.contains(y))
                places.append(y);
        }
        for (const int y : std::as_const(places))
            painter.fillRect(QRect(FormRow::padX, y, width() - 2 * FormRow::padX, 1), hairline);
    }
};

} // namespace

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent), group_(new Group(this)), rows_(new QVBoxLayout(group_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    if (!header.isEmpty()) {
        header_ = new FormText(header, TextStyle::Subheadline, InkLevel::Secondary, this, QFont::DemiBold);
        header_->setContentsMargins(FormRow::padX, 0, FormRow::padX, 0);
        column->addWidget(header_);
    }
    column->addWidget(group_);
    if (!footer.isEmpty()) {
        footer_ = new FormText(footer, TextStyle::Callout, InkLevel::Secondary, this);
        footer_->setWordWrap(true);
        footer_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        footer_->setContentsMargins(FormRow::padX, 0, FormRow::padX, 0);
        column->addWidget(footer_);
    }
}

void FormSection::addRow(QWidget* row) {
    rows_->addWidget(row);
    followRows();
}

void FormSection::followRows() {
    group_->setVisible(rows_->count() > 0);
}
