/*
 * Builds one finding's row: a fixed-width box that holds the level dot, beside a column with the
 * wrapped title, the detail and, when the finding has something to forget, a link button.
 * present() updates these same widgets from a newer finding instead of building new ones. The link
 * therefore exists only if the first finding had one, and after that it is only shown or hidden.
 */
#include "ui/health/IssueRow.h"

#include "core/Texts.h"
#include "ui/health/FormButton.h"
#include "ui/health/FormText.h"
#include "ui/health/HealthDot.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

IssueRow::IssueRow(const HealthIssue& issue, QWidget* parent)
    : QWidget(parent), issue_(issue), dot_(new StatusDot(dotLevel(issue.level), 8, this)),
      title_(new FormText(issue.title, TextStyle::Body, InkLevel::Primary, this)),
      detail_(new FormText(issue.detail, TextStyle::Callout, InkLevel::Secondary, this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The dot sits on the title's first line: a box as high as that line centres it there.
    auto* dotLine = new QWidget(this);
    // The box is 8 wide, like the dot, and one title line high, so AlignCenter puts the dot in the
    // middle of the title's first line however many lines the title wraps to.
    dotLine->setFixedSize(8, QFontMetrics(title_->font()).height());
    auto* dotBox = new QVBoxLayout(dotLine);
    dotBox->setContentsMargins(0, 0, 0, 0);
    dotBox->addWidget(dot_, 0, Qt::AlignCenter);
    line->addWidget(dotLine, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_->setWordWrap(true);
    detail_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    if (issue.forgettable) {
        forget_ = new FormButton(L(QStringLiteral("Aus der Liste entfernen")), FormButton::Look::Link,
                                 TextStyle::Callout, this);
        texts->addWidget(forget_, 0, Qt::AlignLeft);
        // Reads issue_ when clicked, not the constructor's argument, so after present() the signal
        // carries the current finding's id; a finding without one emits nothing.
        connect(forget_, &QAbstractButton::clicked, this, [this] {
            if (issue_.forgettable)
                emit forgetRequested(*issue_.forgettable);
        });
    }
    line->addLayout(texts, 1);
}

void IssueRow::present(const HealthIssue& issue) {
    issue_ = issue;
    dot_->setLevel(dotLevel(issue.level));
    title_->show(issue.title);
    detail_->show(issue.detail);
    if (forget_)
        forget_->setVisible(issue.forgettable.has_value());
}
