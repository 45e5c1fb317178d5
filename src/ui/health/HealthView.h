#pragma once

#include "health/HealthReport.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QWidget>

#include <optional>

class CheckSpinner;
class FormButton;
class FormSection;
class FormText;
class IssueRow;
class QShortcut;
class SpeakerHealthRow;
class StatusDot;

// The content of the system-health window, 480 points wide and as high as its content: the
// summary with the check button, the rated findings, the speakers, this computer's network, and
// the version with the update and problem-report buttons. It shows the values it is given and
// asks for everything else through its signals. Sections that a new report brings fade in.
class HealthView : public QWidget {
    Q_OBJECT
public:
    explicit HealthView(QWidget* parent = nullptr);

    // The published report; nothing before the first check ended.
    void setReport(const std::optional<HealthReport>& report);
    // Whether a check runs: the spinner turns, "Prüfen" and Ctrl+R rest.
    void setChecking(bool checking);
    // The program's version and whether an update check can be started.
    void setUpdates(const QString& version, bool canCheck);

    // The summary's verdict: the problems, else the notes, else all good; "checking" without a report.
    static QString headline(const std::optional<HealthReport>& report);
    // Answering speakers of all listed; "–" without a report.
    static QString reachable(const std::optional<HealthReport>& report);
    // The check's time of day in the locale's short form; "–" without a report.
    static QString checkedAt(const std::optional<HealthReport>& report,
                             const QLocale& locale = QLocale::system());
    // "Tamber <version>", or the looked-up label alone where it has no place for the version.
    static QString versionLabel(const QString& version);

    static constexpr int viewWidth = 480;

    // The parts, for the window and for tests.
    StatusDot* summaryDot() const { return dot_; }
    FormText* headlineText() const { return headline_; }
    CheckSpinner* spinner() const { return spinner_; }
    FormButton* checkButton() const { return check_; }
    QShortcut* checkShortcut() const { return checkShortcut_; }
    FormText* checkedAtValue() const { return checkedAt_; }
    FormText* reachableValue() const { return reachable_; }
    FormSection* issuesSection() const { return issues_; }
    FormSection* speakersSection() const { return speakers_; }
    FormSection* computerSection() const { return computer_; }
    FormText* versionText() const { return version_; }
    FormButton* updateButton() const { return updateButton_; }
    FormButton* reportButton() const { return reportButton_; }
    // Rows in their order on screen.
    QList<IssueRow*> issueRows() const;
    QList<SpeakerHealthRow*> speakerRows() const;
    SpeakerHealthRow* speakerRow(const QString& id) const { return speakerRows_.value(id); }
    // This computer's six values, top to bottom.
    QStringList computerValues() const;

signals:
    void checkRequested();
    void updateCheckRequested();
    void reportRequested();
    void forgetRequested(const QString& speakerId);

private:
    void buildSummary();
    void buildComputer();
    void buildAbout();
    void showIssues(const HealthReport& report);
    void showSpeakers(const HealthReport& report);
    void showComputer(const MacNetwork& mac);
    // A section or row that a report brings fades in on the panel curve.
    void fadeIn(QWidget* widget);

    std::optional<HealthReport> report_;
    bool checking_ = false;

    StatusDot* dot_ = nullptr;
    FormText* headline_ = nullptr;
    CheckSpinner* spinner_ = nullptr;
    FormButton* check_ = nullptr;
    QShortcut* checkShortcut_ = nullptr;
    FormText* checkedAt_ = nullptr;
    FormText* reachable_ = nullptr;
    FormSection* issues_ = nullptr;
    FormSection* speakers_ = nullptr;
    FormSection* computer_ = nullptr;
    QList<FormText*> computerValues_;
    FormText* version_ = nullptr;
    FormButton* updateButton_ = nullptr;
    FormButton* reportButton_ = nullptr;
    QHash<QString, IssueRow*> issueRows_;
    QHash<QString, SpeakerHealthRow*> speakerRows_;
};
