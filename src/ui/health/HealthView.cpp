#include "ui/health/HealthView.h"

#include "core/Texts.h"
#include "ui/health/CheckSpinner.h"
#include "ui/health/ComputerRows.h"
#include "ui/health/FormButton.h"
#include "ui/health/FormRow.h"
#include "ui/health/FormSection.h"
#include "ui/health/FormText.h"
#include "ui/health/HealthDot.h"
#include "ui/health/IssueRow.h"
#include "ui/health/SpeakerHealthRow.h"
#include "ui/kit/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QString dash = QStringLiteral("\u2013");

// A leading label and a trailing value text in one row of `section`.
FormText* addValueRow(FormSection* section, const QString& label) {
    auto* value = new FormText(dash, TextStyle::Body, InkLevel::Secondary);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    section->addRow(
        new FormRow(new FormText(label, TextStyle::Body, InkLevel::Primary), value, section->group()));
    return value;
}

// Takes `row` out of its layout now and deletes it once control is back in the event loop: the
// row may be the one whose button started the report that removes it.
void retire(QWidget* row) {
    row->hide();
    if (QWidget* parent = row->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(row);
    row->deleteLater();
}

} // namespace

HealthView::HealthView(QWidget* parent) : QWidget(parent) {
    setFixedWidth(viewWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    buildSummary();
    issues_ = new FormSection(L(QStringLiteral("Hinweise")), QString(), this);
    speakers_ = new FormSection(
        L(QStringLiteral("Lautsprecher")),
        L(QStringLiteral(
            "Sonos gibt lokal keine Signalstärke heraus. Tamber bewertet die Verbindung daher an der "
            "Antwortzeit und am Verbindungsweg.")),
        this);
    buildComputer();
    column->addWidget(issues_);
    column->addWidget(speakers_);
    column->addWidget(computer_);
    buildAbout();
    column->addStretch(1);
    issues_->hide();
    speakers_->hide();
    computer_->hide();
    speakers_->followRows();

    // Ctrl+W closes the window the view is in while it is the active one.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { window()->close(); });
}

void HealthView::buildSummary() {
    auto* summary = new FormSection(QString(), QString(), this);
    layout()->addWidget(summary);

    auto* status = new QWidget;
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    dot_ = new StatusDot(StatusLevel::Ok, 8, status);
    // Hidden without a report, keeping its place.
    QSizePolicy keep = dot_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    dot_->setSizePolicy(keep);
    dot_->hide();
    headline_ =
        new FormText(headline(std::nullopt), TextStyle::Body, InkLevel::Primary, status, QFont::Medium);
    statusLine->addWidget(dot_, 0, Qt::AlignVCenter);
    statusLine->addWidget(headline_, 0, Qt::AlignVCenter);

    auto* controls = new QWidget;
    auto* controlLine = new QHBoxLayout(controls);
    controlLine->setContentsMargins(0, 0, 0, 0);
    controlLine->setSpacing(8);
    spinner_ = new CheckSpinner(controls);
    check_ = new FormButton(L(QStringLiteral("Prüfen")), FormButton::Look::Filled, TextStyle::Body, controls);
    controlLine->addWidget(spinner_, 0, Qt::AlignVCenter);
    controlLine->addWidget(check_, 0, Qt::AlignVCenter);
    summary->addRow(new FormRow(status, controls, summary->group()));
    checkedAt_ = addValueRow(summary, L(QStringLiteral("Zuletzt geprüft")));
    reachable_ = addValueRow(summary, L(QStringLiteral("Erreichbar")));

    connect(check_, &QAbstractButton::clicked, this, &HealthView::checkRequested);
    checkShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    checkShortcut_->setContext(Qt::WindowShortcut);
    connect(checkShortcut_, &QShortcut::activated, this, [this] {
        if (!checking_)
            emit checkRequested();
    });
}

void HealthView::buildComputer() {
    computer_ = new FormSection(L(QStringLiteral("Dieser Computer")), QString(), this);
    for (const auto& [label, value] : ComputerRows::rows(MacNetwork{})) {
        FormText* shown = addValueRow(computer_, label);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        computerValues_.append(shown);
    }
}

void HealthView::buildAbout() {
    auto* about = new FormSection(
        QString(),
        L(QStringLiteral(
            "Der Bericht enthält diese Prüfung, ohne Raumnamen und Adressen. Nichts geht raus, bevor du "
            "auf Senden drückst.")),
        this);
    layout()->addWidget(about);
    version_ = new FormText(versionLabel(dash), TextStyle::Body, InkLevel::Primary);
    updateButton_ =
        new FormButton(L(QStringLiteral("Nach Updates suchen")), FormButton::Look::Filled, TextStyle::Body);
    updateButton_->setEnabled(false);
    about->addRow(new FormRow(version_, updateButton_, about->group()));
    reportButton_ =
        new FormButton(L(QStringLiteral("E-Mail schreiben …")), FormButton::Look::Filled, TextStyle::Body);
    about->addRow(
        new FormRow(new FormText(L(QStringLiteral("Problem melden")), TextStyle::Body, InkLevel::Primary),
                    reportButton_, about->group()));
    connect(updateButton_, &QAbstractButton::clicked, this, &HealthView::updateCheckRequested);
    connect(reportButton_, &QAbstractButton::clicked, this, &HealthView::reportRequested);
}

void HealthView::setReport(const std::optional<HealthReport>& report) {
    const bool hadReport = report_.has_value();
    const bool hadIssues = hadReport && !report_->issues.isEmpty();
    report_ = report;
    dot_->setVisible(report.has_value());
    dot_->setLevel(dotLevel(report ? report->overall() : HealthLevel::ok));
    headline_->show(headline(report));
    checkedAt_->show(checkedAt(report));
    reachable_->show(reachable(report));
    if (!report) {
        issues_->hide();
        speakers_->hide();
        computer_->hide();
        return;
    }
    showIssues(*report);
    showSpeakers(*report);
    showComputer(report->mac);
    issues_->setVisible(!report->issues.isEmpty());
    speakers_->show();
    computer_->show();
    if (!hadIssues && !report->issues.isEmpty())
        fadeIn(issues_);
    if (!hadReport) {
        fadeIn(speakers_);
        fadeIn(computer_);
    }
}

namespace {

// Puts `wanted` into `rows` in that order, moving only when the order differs: a report that
// keeps every row where it was leaves the layout untouched.
template <typename Row> bool arrange(QVBoxLayout* rows, const QList<Row*>& wanted) {
    bool same = rows->count() == wanted.size();
    for (qsizetype n = 0; same && n < wanted.size(); ++n)
        same = rows->itemAt(int(n))->widget() == wanted[n];
    if (same)
        return false;
    for (Row* row : wanted)
        rows->removeWidget(row);
    for (Row* row : wanted)
        rows->addWidget(row);
    return true;
}

} // namespace

void HealthView::showIssues(const HealthReport& report) {
    QHash<QString, IssueRow*> kept;
    QList<IssueRow*> order;
    for (const HealthIssue& issue : report.issues) {
        if (kept.contains(issue.id))
            continue;
        IssueRow* row = issueRows_.take(issue.id);
        // A row keeps its forget link for life: one that gains or loses it is made anew.
        if (row && row->issue().forgettable.has_value() != issue.forgettable.has_value()) {
            retire(row);
            row = nullptr;
        }
        if (row) {
            row->present(issue);
        } else {
            row = new IssueRow(issue, issues_->group());
            row->layout()->setContentsMargins(FormRow::padX, FormRow::padY + 2, FormRow::padX,
                                              FormRow::padY + 2);
            connect(row, &IssueRow::forgetRequested, this, &HealthView::forgetRequested);
        }
        order.append(row);
        kept.insert(issue.id, row);
    }
    const bool gone = !issueRows_.isEmpty();
    for (IssueRow* row : std::as_const(issueRows_))
        retire(row);
    issueRows_ = std::move(kept);
    if (arrange(issues_->rows(), order) || gone)
        issues_->group()->update(); // the hairlines between the rows
    issues_->followRows();
}

void HealthView::showSpeakers(const HealthReport& report) {
    QHash<QString, SpeakerHealthRow*> kept;
    QList<SpeakerHealthRow*> order;
    for (const HealthSpeaker& speaker : report.speakers) {
        if (kept.contains(speaker.id))
            continue;
        SpeakerHealthRow* row = speakerRows_.take(speaker.id);
        if (!row) {
            row = new SpeakerHealthRow(speakers_->group());
            row->layout()->setContentsMargins(FormRow::padX, FormRow::padY, FormRow::padX, FormRow::padY);
        }
        row->present(speaker, report.level(speaker), report.update);
        order.append(row);
        kept.insert(speaker.id, row);
    }
    const bool gone = !speakerRows_.isEmpty();
    for (SpeakerHealthRow* row : std::as_const(speakerRows_))
        retire(row);
    speakerRows_ = std::move(kept);
    if (arrange(speakers_->rows(), order) || gone)
        speakers_->group()->update();
    speakers_->followRows();
}

void HealthView::showComputer(const MacNetwork& mac) {
    const auto rows = ComputerRows::rows(mac);
    for (qsizetype n = 0; n < rows.size() && n < computerValues_.size(); ++n)
        computerValues_[n]->show(rows[n].second);
}

void HealthView::setChecking(bool checking) {
    checking_ = checking;
    spinner_->setSpinning(checking);
    check_->setEnabled(!checking);
    checkShortcut_->setEnabled(!checking);
}

void HealthView::setUpdates(const QString& version, bool canCheck) {
    version_->show(versionLabel(version));
    updateButton_->setEnabled(canCheck);
}

void HealthView::fadeIn(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(widget);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(int(Motion::column.count()));
    fade->setEasingCurve(Motion::panelCurve());
    QPointer<QGraphicsOpacityEffect> guard(effect);
    connect(fade, &QVariantAnimation::valueChanged, widget, [guard](const QVariant& value) {
        if (guard)
            guard->setOpacity(value.toDouble());
    });
    connect(fade, &QVariantAnimation::finished, widget, [widget, guard] {
        // At rest nothing stands between the content and its own drawing.
        if (guard && widget->graphicsEffect() == guard)
            widget->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<IssueRow*> HealthView::issueRows() const {
    QList<IssueRow*> out;
    for (int n = 0; n < issues_->rows()->count(); ++n)
        if (auto* row = qobject_cast<IssueRow*>(issues_->rows()->itemAt(n)->widget()))
            out.append(row);
    return out;
}

QList<SpeakerHealthRow*> HealthView::speakerRows() const {
    QList<SpeakerHealthRow*> out;
    for (int n = 0; n < speakers_->rows()->count(); ++n)
        if (auto* row = qobject_cast<SpeakerHealthRow*>(speakers_->rows()->itemAt(n)->widget()))
            out.append(row);
    return out;
}

QStringList HealthView::computerValues() const {
    QStringList out;
    for (const FormText* value : computerValues_)
        out.append(value->text());
    return out;
}

QString HealthView::headline(const std::optional<HealthReport>& report) {
    if (!report)
        return L(QStringLiteral("Wird geprüft …"));
    qsizetype problems = 0;
    qsizetype warnings = 0;
    for (const HealthIssue& issue : report->issues) {
        problems += issue.level == HealthLevel::problem ? 1 : 0;
        warnings += issue.level == HealthLevel::warning ? 1 : 0;
    }
    if (problems >= 2)
        return Texts::fill(L(QStringLiteral("%@ Probleme")), {QString::number(problems)});
    if (problems == 1)
        return L(QStringLiteral("1 Problem"));
    if (warnings >= 2)
        return Texts::fill(L(QStringLiteral("%@ Hinweise")), {QString::number(warnings)});
    if (warnings == 1)
        return L(QStringLiteral("1 Hinweis"));
    return L(QStringLiteral("Alles in Ordnung"));
}

QString HealthView::reachable(const std::optional<HealthReport>& report) {
    if (!report)
        return dash;
    const auto answered = std::count_if(report->speakers.begin(), report->speakers.end(),
                                        [](const HealthSpeaker& speaker) { return speaker.reachable; });
    return Texts::fill(L(QStringLiteral("%@ von %@ Lautsprechern")),
                       {QString::number(answered), QString::number(report->speakers.size())});
}

QString HealthView::checkedAt(const std::optional<HealthReport>& report, const QLocale& locale) {
    if (!report || !report->checkedAt.isValid())
        return dash;
    // Hours and minutes: some locales' short form still carries the seconds.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(report->checkedAt.toLocalTime().time(), format);
}

QString HealthView::versionLabel(const QString& version) {
    return Texts::fill(L(QStringLiteral("Tamber %@")), {version});
}
