#pragma once

#include "ui/kit/PressableButton.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class KeyCapLight;

// The hot-key button of the hot-key page: the shortcut as a row of key caps, pressed in step with
// the shortcut story, or one "Taste drücken …" cap while a new shortcut is being recorded. A
// click asks for recording to start or stop; the tooltip says so.
//
// Takes: keys, recording, how far each cap is pressed (from the stage's clock).
// Emits: clicked().
class HotKeyButton : public PressableButton {
    Q_OBJECT
public:
    static constexpr double spacing = 4;
    static constexpr double narrowCap = 14;

    explicit HotKeyButton(QWidget* parent = nullptr);
    ~HotKeyButton() override;

    void setKeys(const QStringList& keys);
    const QStringList& keys() const { return keys_; }
    void setRecording(bool recording);
    bool recording() const { return recording_; }
    // Whether a click can record a new shortcut; where it cannot, the caps only show, with no
    // tooltip offering a change.
    void setRecordable(bool recordable);
    // How far each cap is pressed, 0…1 (missing ones count as up).
    void setDowns(const QList<double>& downs);

    bool hovering() const;
    // A cap is lit while it is more than half pressed or the pointer is over the button; its
    // fill follows as a kit key cap's does.
    bool capHighlighted(int index) const;
    double capFill(int index) const;
    // Face width of a cap: 14 for a text of fewer than two characters, else its own.
    static std::optional<double> capWidth(const QString& key);
    static QFont capFont();

    QSizeF contentSize() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    void refresh();
    void light();
    double down(int index) const;

    QStringList keys_;
    std::vector<std::unique_ptr<KeyCapLight>> lights_;
    QList<double> downs_;
    bool recording_ = false;
};
