#pragma once

#include "health/HealthReport.h"

#include <QWidget>

class FormButton;
class FormText;
class StatusDot;

// One rated finding of the health window: its level's dot on the title's first line, the title,
// the explanation (wrapped to as many lines as it needs) and, for a remembered speaker that no
// longer answers, a link that asks to forget it. Quiet findings look like any other.
class IssueRow : public QWidget {
    Q_OBJECT
public:
    explicit IssueRow(const HealthIssue& issue, QWidget* parent = nullptr);

    // The finding of a new report with the same id.
    void present(const HealthIssue& issue);
    const HealthIssue& issue() const { return issue_; }
    // The forget link; null without a speaker to forget.
    FormButton* forgetLink() const { return forget_; }

signals:
    void forgetRequested(const QString& speakerId);

private:
    HealthIssue issue_;
    StatusDot* dot_;
    FormText* title_;
    FormText* detail_;
    FormButton* forget_ = nullptr;
};
