#pragma once

#include <QPointer>
#include <QScrollArea>

#include <optional>

// A column that shows its content at the content's full height, or, given a height limit, at
// most that tall, the rest reached by scrolling. It draws nothing of its own: the content lies
// on whatever is behind it. Its size follows the content's wishes as they change.
//
// Takes: the content (owned from then on), the limit, the part to keep in view. Emits nothing.
class LimitedScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit LimitedScroll(QWidget* content, QWidget* parent = nullptr);

    void setLimit(std::optional<int> height);
    std::optional<int> limit() const { return limit_; }
    // The height the content asks for.
    int contentHeight() const;
    // Whether part of the content lies outside the shown height.
    bool cut() const { return limit_ && *limit_ < contentHeight(); }
    // Scrolls just far enough that `part` (a widget inside the content) is shown whole; nothing
    // moves when it is already. A part taller than the shown height shows from its top.
    void reveal(QWidget* part);
    // Reveals `part` now and again each time the shown height changes, so that a column made
    // shorter by something else does not leave it out of sight; otherwise the scroll stays
    // where the user put it. Null keeps nothing.
    void keepInView(QWidget* part);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScheme();

    std::optional<int> limit_;
    QPointer<QWidget> kept_;
};
