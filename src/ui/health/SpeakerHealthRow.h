#pragma once

#include "health/HealthReport.h"
#include "ui/kit/EasedFlag.h"

#include <QPair>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;

// One speaker of the health window: its level's dot, its name and connection quality, and a
// chevron; a click on that line, or Space or Return once Tab has reached it, unfolds the
// speaker's facts (model, status, address, software, an available update, connection, response
// time), which can be selected and copied. The row keeps whether it is open when a new report
// gives it new facts.
class SpeakerHealthRow : public QWidget {
    Q_OBJECT
public:
    explicit SpeakerHealthRow(QWidget* parent = nullptr);

    // The facts of the latest report for this row's speaker.
    void present(const HealthSpeaker& speaker, HealthLevel level, const std::optional<HealthUpdate>& update);
    const HealthSpeaker& speaker() const { return speaker_; }
    // Whether present() with these would change what the row shows.
    bool differs(const HealthSpeaker& speaker, HealthLevel level,
                 const std::optional<HealthUpdate>& update) const;

    bool isOpen() const { return open_.isOn(); }
    // Opens or closes with the chevron's turn and the facts' fade.
    void setOpen(bool open);
    // How far the chevron has turned, in degrees (0 closed, 90 open).
    double turn() const { return 90.0 * open_.progress(); }
    QAbstractButton* header() const { return header_; }
    // The facts' text; null until the row was first opened.
    QLabel* facts() const { return facts_; }

    // The header's quality: unreachable, else by response time and repeater; empty without a time.
    static QString qualityLabel(const HealthSpeaker& speaker);
    // "display (version)", either alone, or "–".
    static QString versionLabel(const HealthSpeaker& speaker);
    // Kind, band, channel and repeater, those known, joined by " · ".
    static QString linkLabel(const HealthSpeaker& speaker);
    // Whole milliseconds, halves away from zero: "23 ms".
    static QString latencyText(double seconds);
    // The facts as label and value, in order; the update and response-time rows only when known.
    static QList<QPair<QString, QString>> factRows(const HealthSpeaker& speaker,
                                                   const std::optional<HealthUpdate>& update);

signals:
    void openChanged(bool open);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    void fillFacts();

    HealthSpeaker speaker_;
    HealthLevel level_ = HealthLevel::ok;
    std::optional<HealthUpdate> update_;
    QAbstractButton* header_;
    QWidget* clip_ = nullptr;
    QLabel* facts_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    EasedFlag open_;
};
