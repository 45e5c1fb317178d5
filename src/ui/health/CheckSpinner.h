#pragma once

#include <QWidget>

class QVariantAnimation;

// The small indeterminate spinner beside "Prüfen": twelve spokes whose brightness turns once a
// second. While it does not spin it draws nothing but keeps its place, so that the button
// beside it does not move.
class CheckSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CheckSpinner(QWidget* parent = nullptr);

    void setSpinning(bool on);
    bool spinning() const { return spinning_; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool spinning_ = false;
    double phase_ = 0;
    QVariantAnimation* turn_ = nullptr;
};
