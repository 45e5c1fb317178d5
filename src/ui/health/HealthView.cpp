/*
 * Builds the health window's form and carries it from one report to the next. The constructor lays
 * out five sections (summary, issues, speakers, computer, about). setReport then refreshes the
 * summary, reconciles the issue and speaker rows by id, fills the computer values and opens or
 * closes the sections, and reorders Tab. Rows are looked up by id in issueRows_ and speakerRows_:
 * each report takes the matching rows out of the old hash, reuses or creates them, and makes
 * whatever stays behind leave. moving_, sampled once per report from the view's visibility,
 * decides whether change, enter, leave and reveal animate or apply at once. leaving_ holds rows
 * that are still closing.
 */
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
#include "ui/kit/ChangeFade.h"
#include "ui/kit/Motion.h"
#include "ui/kit/SectionReveal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

// Shown in every value row before the first report, and by reachable and checkedAt whenever there
// is no report.
const QString dash = QStringLiteral("\u2013");

// A leading label and a trailing value text in one row of `section`.
FormText* addValueRow(FormSection* section, const QString& label) {
    // Only the value text is returned, since callers update it later; the label text never
    // changes.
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
    // Removing the row from the layout closes its gap at once instead of waiting for the deferred
    // delete.
    if (QWidget* parent = row->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(row);
    row->deleteLater();
}

// Each part has at most one reveal, found again on later calls. Looking only at direct children
// keeps a section from picking up a reveal made for one of its rows.
SectionReveal* revealOf(QWidget* part) {
    if (auto* reveal = part->findChild<SectionReveal*>(QString(), Qt::FindDirectChildrenOnly))
        return reveal;
    return new SectionReveal(part);
}

} // namespace

HealthView::HealthView(QWidget* parent) : QWidget(parent) {
    // HealthWindow measures the view at this same width, so the two must agree.
    setFixedWidth(viewWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    // buildSummary and buildAbout add their sections through layout(), so they need the column to
    // exist already. Calling them around the three addWidget calls gives the order summary,
    // issues, speakers, computer, about.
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
    // The three report sections stay hidden until setReport reveals them; the speaker section has
    // no rows yet, so followRows leaves its group out and shows only header and note.
    issues_->hide();
    speakers_->hide();
    computer_->hide();
    speakers_->followRows();
    // The issue section's rows go once it has closed.
    SectionReveal* issues = revealOf(issues_);
    connect(issues, &SectionReveal::stepped, this, [this, issues] {
        if (!issues->shown() && issues->progress() <= 0)
            clearIssues();
    });

    // Ctrl+W closes the window the view is in while it is the active one.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    // The shortcut fires only while the view's own window is the active one.
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { window()->close(); });
}

void HealthView::buildSummary() {
    auto* summary = new FormSection(QString(), QString(), this);
    layout()->addWidget(summary);

    // status_ keeps the dot-and-headline widget so showSummary can fade them as one part.
    auto* status = new QWidget;
    status_ = status;
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    dot_ = new StatusDot(StatusLevel::Ok, 8, status);
    // Hidden without a report, keeping its place.
    QSizePolicy keep = dot_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    dot_->setSizePolicy(keep);
    dot_->hide();
    // With no report, headline() gives the "checking" text.
    headline_ = new FormText(headline(std::nullopt), TextStyle::Body, InkLevel::Primary, status);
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

    // The button needs no checking_ test: setChecking disables it while a check runs.
    connect(check_, &QAbstractButton::clicked, this, &HealthView::checkRequested);
    // The Ctrl+R handler also reads checking_, so it emits only when no check runs.
    checkShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    checkShortcut_->setContext(Qt::WindowShortcut);
    connect(checkShortcut_, &QShortcut::activated, this, [this] {
        if (!checking_)
            emit checkRequested();
    });
}

void HealthView::buildComputer() {
    computer_ = new FormSection(L(QStringLiteral("Dieser Computer")), QString(), this);
    // A default MacNetwork is used only for the row labels and their count. showComputer later
    // fills computerValues_ by index, so both calls must yield rows in the same order.
    for (const auto& [label, value] : ComputerRows::rows(MacNetwork{})) {
        FormText* shown = addValueRow(computer_, label);
        // Values can be selected with the mouse so they can be copied.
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
    // The version reads with a dash and the update button stays disabled until setUpdates supplies
    // both.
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

void HealthView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window opens with no control in focus (none wears the ring, none takes Space or
    // Return) until Tab reaches the first.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void HealthView::setReport(const std::optional<HealthReport>& report) {
    // Sampled once per report: a report that arrives while the view is hidden is applied without
    // any motion.
    moving_ = isVisible();
    report_ = report;
    showSummary(report);
    // With no report, all three report sections close and the summary shows its checking state.
    if (!report) {
        closeIssues();
        reveal(speakers_, false);
        reveal(computer_, false);
        orderFocus();
        return;
    }
    // A report without issues closes the issue section just as a missing report does.
    if (report->issues.isEmpty()) {
        closeIssues();
    } else {
        showIssues(*report);
        reveal(issues_, true);
    }
    showSpeakers(*report);
    reveal(speakers_, true);
    showComputer(report->mac);
    reveal(computer_, true);
    orderFocus();
}

void HealthView::showSummary(const std::optional<HealthReport>& report) {
    // Without a report the level is Ok, but the dot stays hidden.
    const StatusLevel level = dotLevel(report ? report->overall() : HealthLevel::ok);
    const QString verdict = headline(report);
    // The first test is true when the dot's visibility must flip: before the first report the dot
    // is hidden (true) and has_value() is true, so the status fades.
    const bool differs =
        dot_->isHidden() == report.has_value() || dot_->level() != level || headline_->text() != verdict;
    change(status_, differs, [&] {
        dot_->setVisible(report.has_value());
        dot_->setLevel(level);
        headline_->show(verdict);
    });
    const QString at = checkedAt(report);
    // Comparing against the current text means an unchanged value gets no fade.
    change(checkedAt_, checkedAt_->text() != at, [&] { checkedAt_->show(at); });
    const QString reached = reachable(report);
    change(reachable_, reachable_->text() != reached, [&] { reachable_->show(reached); });
}

void HealthView::reveal(FormSection* section, bool shown) {
    // Outside motion the duration is zero, so the section opens or closes at once.
    revealOf(section)->setShown(shown, moving_ ? Motion::column : 0ms);
}

bool HealthView::settled(const FormSection* section) const {
    const auto* reveal = section->findChild<SectionReveal*>(QString(), Qt::FindDirectChildrenOnly);
    // A section that is hidden, or whose reveal is still running, is not settled. For example,
    // issue rows created before reveal(issues_, true) in the same report simply appear with their
    // section.
    return moving_ && !section->isHidden() && !(reveal && reveal->running());
}

void HealthView::change(QWidget* part, bool differs, const std::function<void()>& apply) {
    // A part arriving or leaving carries its own effect and simply shows the new content; one
    // scrolled out of sight has no old look to keep.
    const bool fade = differs && moving_ && part->isVisible() &&
                      (!part->graphicsEffect() || qobject_cast<ChangeFade*>(part->graphicsEffect())) &&
                      !part->visibleRegion().isEmpty();
    // The old look must be captured before apply runs, since afterwards the part already shows its
    // new content.
    const QPixmap before = fade ? ChangeFade::picture(part) : QPixmap();
    apply();
    if (fade)
        ChangeFade::run(part, before, Motion::column, Motion::panelCurve());
}

void HealthView::enter(QWidget* row, const FormSection* section) {
    // In a section that is itself arriving, or off screen, the row simply is there.
    if (!settled(section))
        return;
    // Hidden first so the reveal opens the row from no height.
    row->hide();
    revealOf(row)->setShown(true, Motion::column);
}

void HealthView::leave(QWidget* row, FormSection* section) {
    if (!settled(section)) {
        retire(row);
        return;
    }
    // Marked rows keep their slot in arrange and are left out of issueRows(), speakerRows() and
    // the Tab order.
    leaving_.insert(row);
    quiet(row);
    SectionReveal* reveal = revealOf(row);
    // Once the row has fully closed, it is unmarked and retired. The section then hides its group
    // if that was its last row, and repaints the hairlines between the remaining rows.
    connect(reveal, &SectionReveal::stepped, this, [this, row, reveal, section] {
        if (reveal->shown() || reveal->progress() > 0)
            return;
        leaving_.remove(row);
        retire(row);
        section->followRows();
        section->group()->update();
    });
    reveal->setShown(false, Motion::column);
}

void HealthView::quiet(QWidget* part) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == part || part->isAncestorOf(focused));
    part->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : part->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    if (hadFocus)
        focusNextChild();
}

bool HealthView::arrange(FormSection* section, const QList<QWidget*>& wanted) {
    QVBoxLayout* rows = section->rows();
    QList<QWidget*> now;
    // The layout's current rows, including those still closing.
    for (int n = 0; n < rows->count(); ++n)
        now.append(rows->itemAt(n)->widget());
    // The staying rows take the wanted order in the places they hold; new ones follow.
    QList<QWidget*> order;
    qsizetype next = 0;
    // Example: now [A, X leaving, B] and wanted [B, C, D] give the order [B, X, C, D], because X
    // keeps its slot and D goes at the end.
    for (QWidget* row : std::as_const(now)) {
        if (leaving_.contains(row))
            order.append(row);
        else if (next < wanted.size())
            order.append(wanted[next++]);
    }
    while (next < wanted.size())
        order.append(wanted[next++]);
    // A report that keeps every row where it was leaves the layout untouched.
    if (order == now)
        return false;
    // Rows that stay are taken out and added again in the new order; new rows join the layout here
    // for the first time.
    for (QWidget* row : std::as_const(now))
        rows->removeWidget(row);
    for (QWidget* row : std::as_const(order))
        rows->addWidget(row);
    return true;
}

void HealthView::showIssues(const HealthReport& report) {
    // Rows that were closing with their section take no input any more: the section opens
    // again with new ones.
    if (!revealOf(issues_)->shown())
        clearIssues();
    QHash<QString, IssueRow*> kept;
    QList<QWidget*> order;
    for (const HealthIssue& issue : report.issues) {
        // An id that appears twice in a report keeps only its first entry.
        if (kept.contains(issue.id))
            continue;
        // take() removes the row from the old hash, so what remains after the loop is exactly the
        // rows this report dropped.
        IssueRow* row = issueRows_.take(issue.id);
        // A row keeps its forget link for life: one that gains or loses it is made anew.
        if (row && row->issue().forgettable.has_value() != issue.forgettable.has_value()) {
            leave(row, issues_);
            row = nullptr;
        }
        if (row) {
            const HealthIssue& was = row->issue();
            // Only level, title and detail decide whether the row fades; present() still receives
            // the whole issue.
            const bool differs =
                was.level != issue.level || was.title != issue.title || was.detail != issue.detail;
            change(row, differs, [row, &issue] { row->present(issue); });
        } else {
            row = new IssueRow(issue, issues_->group());
            row->layout()->setContentsMargins(FormRow::padX, FormRow::padY + 2, FormRow::padX,
                                              FormRow::padY + 2);
            connect(row, &IssueRow::forgetRequested, this, &HealthView::forgetRequested);
            enter(row, issues_);
        }
        order.append(row);
        kept.insert(issue.id, row);
    }
    // Any old row left over is leaving, so the hairlines need a repaint even if arrange changes
    // nothing.
    const bool gone = !issueRows_.isEmpty();
    for (IssueRow* row : std::as_const(issueRows_))
        leave(row, issues_);
    issueRows_ = std::move(kept);
    if (arrange(issues_, order) || gone)
        issues_->group()->update(); // the hairlines between the rows
    issues_->followRows();
}

void HealthView::closeIssues() {
    // The rows close with their section, as rows on their way out.
    if (moving_ && !issues_->isHidden())
        for (IssueRow* row : std::as_const(issueRows_))
            quiet(row);
    reveal(issues_, false);
    // If the section is already hidden at this point, the rows go now; otherwise the constructor's
    // stepped handler drops them once the close finishes.
    if (issues_->isHidden())
        clearIssues();
}

void HealthView::clearIssues() {
    for (IssueRow* row : std::as_const(issueRows_))
        retire(row);
    issueRows_.clear();
    issues_->followRows();
}

void HealthView::showSpeakers(const HealthReport& report) {
    QHash<QString, SpeakerHealthRow*> kept;
    QList<QWidget*> order;
    for (const HealthSpeaker& speaker : report.speakers) {
        if (kept.contains(speaker.id))
            continue;
        SpeakerHealthRow* row = speakerRows_.take(speaker.id);
        // The speaker's rating comes from the report as a whole, not from the speaker entry alone.
        const HealthLevel level = report.level(speaker);
        if (row) {
            // The row itself decides whether speaker, level or update status changed, and so
            // whether it fades.
            change(row, row->differs(speaker, level, report.update),
                   [&] { row->present(speaker, level, report.update); });
        } else {
            row = new SpeakerHealthRow(speakers_->group());
            row->layout()->setContentsMargins(FormRow::padX, FormRow::padY, FormRow::padX, FormRow::padY);
            row->present(speaker, level, report.update);
            enter(row, speakers_);
        }
        order.append(row);
        kept.insert(speaker.id, row);
    }
    const bool gone = !speakerRows_.isEmpty();
    for (SpeakerHealthRow* row : std::as_const(speakerRows_))
        leave(row, speakers_);
    speakerRows_ = std::move(kept);
    if (arrange(speakers_, order) || gone)
        speakers_->group()->update();
    speakers_->followRows();
}

void HealthView::showComputer(const MacNetwork& mac) {
    const auto rows = ComputerRows::rows(mac);
    // The index is bounded by both counts, so a size mismatch fills only the rows that exist.
    for (qsizetype n = 0; n < rows.size() && n < computerValues_.size(); ++n) {
        FormText* value = computerValues_[n];
        const QString& shown = rows[n].second;
        change(value, value->text() != shown, [value, &shown] { value->show(shown); });
    }
}

void HealthView::orderFocus() {
    // Built from issueRows() and speakerRows(), which skip rows on their way out. Issue rows
    // without a forget link add nothing to the chain.
    QList<QWidget*> chain{check_};
    for (IssueRow* row : issueRows())
        if (row->forgetLink())
            chain.append(row->forgetLink());
    for (SpeakerHealthRow* row : speakerRows())
        chain.append(row->header());
    chain.append(updateButton_);
    chain.append(reportButton_);
    // Each control is linked to the one after it.
    for (qsizetype n = 1; n < chain.size(); ++n)
        setTabOrder(chain[n - 1], chain[n]);
}

void HealthView::setChecking(bool checking) {
    // The shortcut is disabled along with the button; checking_ is read by the shortcut's handler.
    checking_ = checking;
    spinner_->setSpinning(checking);
    check_->setEnabled(!checking);
    checkShortcut_->setEnabled(!checking);
}

void HealthView::setUpdates(const QString& version, bool canCheck) {
    // FormText::show leaves an unchanged version text alone, so the label does not relayout.
    version_->show(versionLabel(version));
    updateButton_->setEnabled(canCheck);
}

QList<IssueRow*> HealthView::issueRows() const {
    QList<IssueRow*> out;
    // The cast skips any layout item that is not an issue row.
    for (int n = 0; n < issues_->rows()->count(); ++n)
        if (auto* row = qobject_cast<IssueRow*>(issues_->rows()->itemAt(n)->widget());
            row && !leaving_.contains(row))
            out.append(row);
    return out;
}

QList<SpeakerHealthRow*> HealthView::speakerRows() const {
    QList<SpeakerHealthRow*> out;
    for (int n = 0; n < speakers_->rows()->count(); ++n)
        if (auto* row = qobject_cast<SpeakerHealthRow*>(speakers_->rows()->itemAt(n)->widget());
            row && !leaving_.contains(row))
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
    // Problems outrank warnings: one problem and two warnings read as one problem, and two
    // warnings alone as two notes.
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
    // Counts only speakers marked reachable. Three listed with two reachable fill the pattern with
    // 2 and 3.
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
    // The stored time is converted to local time before its time of day is formatted.
    return locale.toString(report->checkedAt.toLocalTime().time(), format);
}

QString HealthView::versionLabel(const QString& version) {
    return Texts::fill(L(QStringLiteral("Tamber %@")), {version});
}
