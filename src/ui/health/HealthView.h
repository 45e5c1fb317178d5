#pragma once

#include "health/HealthReport.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QWidget>

#include <functional>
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
// asks for everything else through its signals. While it is on screen a new report moves the form
// to its new look on the panel curve over 0.22 s: sections and rows that come open from no height
// as they fade in, those that go fade out as they close, and rows whose content changed fade from
// their old look to the new one; the form's height, and the window's with it, follows. Every
// button and speaker row is reached with Tab and used with Space or Return.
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
    // Rows in their order on screen, leaving out those on their way out.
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildSummary();
    void buildComputer();
    void buildAbout();
    void showIssues(const HealthReport& report);
    void showSpeakers(const HealthReport& report);
    void showComputer(const MacNetwork& mac);
    void showSummary(const std::optional<HealthReport>& report);
    // Shows or hides a section, opening or closing it while the form moves.
    void reveal(FormSection* section, bool shown);
    // A section that stays on screen as it is: its rows come, go and change one by one.
    bool settled(const FormSection* section) const;
    // Runs `apply`, which changes what `part` shows where `differs`; while the form moves, the
    // part fades from its old look to its new one.
    void change(QWidget* part, bool differs, const std::function<void()>& apply);
    // A new row of `section`: it opens from no height while the section stays on screen.
    void enter(QWidget* row, const FormSection* section);
    // Takes a row of `section` away, closing it first while the section stays on screen.
    void leave(QWidget* row, FormSection* section);
    // Puts `wanted` into the section's rows in that order, rows on their way out keeping their
    // place; false when all was in order already.
    bool arrange(FormSection* section, const QList<QWidget*>& wanted);
    // Closes the issue section; its rows go with it once it has closed.
    void closeIssues();
    // Drops the rows of the issue section once it has closed.
    void clearIssues();
    // A part on its way out takes no clicks and no keys; the keyboard moves on from it. For good:
    // the part is dropped once it has gone.
    void quiet(QWidget* part);
    // Tab goes from "Prüfen" through the forget links and the speaker rows to the version block.
    void orderFocus();

    std::optional<HealthReport> report_;
    bool checking_ = false;
    // Whether the change being shown moves (the view is on screen).
    bool moving_ = false;

    QWidget* status_ = nullptr;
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
    QSet<const QWidget*> leaving_;
};
