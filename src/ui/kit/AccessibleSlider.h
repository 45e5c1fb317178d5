#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

// What assistive technology sees of a stepped slider: one adjustable element whose value is the
// slider's plain number, stepped through the slider's increment()/decrement() and set through its
// own changed(int) report (the owner passes the new value back, as it does for a drag).
// `Slider` needs value(), increment(), decrement() and the signal changed(int).
template <class Slider, int Lowest, int Highest>
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(Slider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Registers the factory once per process; the slider's constructor calls it.
    static void install() {
        static const bool installed = [] {
            QAccessible::installFactory(&AccessibleSlider::create);
            return true;
        }();
        Q_UNUSED(installed);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return QString::number(slider()->value());
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            slider()->increment();
        else if (name == decreaseAction())
            slider()->decrement();
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override {
        const int wanted = std::clamp(value.toInt(), Lowest, Highest);
        if (wanted != slider()->value())
            emit slider()->changed(wanted);
    }
    QVariant maximumValue() const override { return Highest; }
    QVariant minimumValue() const override { return Lowest; }
    QVariant minimumStepSize() const override { return 1; }

private:
    Slider* slider() const { return static_cast<Slider*>(widget()); }

    static QAccessibleInterface* create(const QString& className, QObject* object) {
        if (className == QLatin1String(Slider::staticMetaObject.className()) && object &&
            object->isWidgetType())
            return new AccessibleSlider(static_cast<Slider*>(object));
        return nullptr;
    }
};
