// The health window's content: the texts of its rows as tables, and the view's states stepped
// by hand (no report, checking, reports with and without issues and speakers, rows that open
// and keep their state, the forget link).
#include "HealthSamples.h"

#include "core/Texts.h"
#include "support/ManualTime.h"
#include "support/QtPrinters.h"
#include "ui/health/CheckSpinner.h"
#include "ui/health/ComputerRows.h"
#include "ui/health/FormButton.h"
#include "ui/health/FormSection.h"
#include "ui/health/FormText.h"
#include "ui/health/HealthView.h"
#include "ui/health/IssueRow.h"
#include "ui/health/SpeakerHealthRow.h"
#include "ui/kit/BlurFade.h"
#include "ui/kit/ChangeFade.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/TextStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using health_samples::speaker;

namespace {

const QString dash = u"\u2013"_s;

// The shown form of a German text with its values (the tests run in the English of the table).
QString fill(const QString& german, const QStringList& values) {
    return Texts::fill(L(german), values);
}
QString channel(int number) {
    return fill(u"Kanal %@"_s, {QString::number(number)});
}

HealthSpeaker withLatency(std::optional<double> latency, bool reachable = true, bool inSystem = true,
                          bool extender = false) {
    HealthSpeaker s = speaker(u"RINCON_X"_s, u"X"_s);
    s.latency = latency;
    s.reachable = reachable;
    s.inSystem = inSystem;
    s.behindExtender = extender;
    return s;
}

TEST(SpeakerHealthTexts, QualityByReachabilityLatencyAndRepeater) {
    struct Case {
        HealthSpeaker speaker;
        QString quality;
    } cases[] = {
        {withLatency(0.01, false, true), L(u"Nicht erreichbar"_s)},
        {withLatency(0.01, false, false), L(u"Offline"_s)},
        {withLatency(std::nullopt), QString()},
        {withLatency(0.05), L(u"Sehr gut"_s)},
        {withLatency(0.05, true, true, true), L(u"Gut"_s)},
        {withLatency(0.08), L(u"Gut"_s)},
        {withLatency(0.2499), L(u"Gut"_s)},
        {withLatency(0.25), L(u"Schwach"_s)},
        {withLatency(1.5), L(u"Schwach"_s)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeakerHealthRow::qualityLabel(c.speaker), c.quality) << c.speaker.latency.value_or(-1);
}

TEST(SpeakerHealthTexts, VersionAndLinkLabels) {
    HealthSpeaker s = speaker(u"RINCON_X"_s, u"X"_s);
    struct VersionCase {
        std::optional<QString> display, version;
        QString label;
    } versions[] = {
        {u"16.1"_s, u"85.0"_s, u"16.1 (85.0)"_s},
        {u"16.1"_s, std::nullopt, u"16.1"_s},
        {std::nullopt, u"85.0"_s, u"85.0"_s},
        {std::nullopt, std::nullopt, dash},
    };
    for (const VersionCase& c : versions) {
        s.displayVersion = c.display;
        s.version = c.version;
        EXPECT_EQ(SpeakerHealthRow::versionLabel(s), c.label);
    }

    struct LinkCase {
        HealthLink link;
        std::optional<std::int64_t> mhz;
        bool extender;
        QString label;
    } links[] = {
        {HealthLink::wifi, 5180, true,
         L(u"WLAN"_s) + u" · 5 GHz · "_s + channel(36) + u" · "_s + L(u"über Repeater"_s)},
        {HealthLink::ethernet, std::nullopt, false, L(u"LAN-Kabel"_s)},
        {HealthLink::wifi, 2412, false, L(u"WLAN"_s) + u" · 2,4 GHz · "_s + channel(1)},
        {HealthLink::wifi, 5955, false, L(u"WLAN"_s) + u" · 6 GHz · "_s + channel(1)},
        {HealthLink::sonosNet, 0, false, u"SonosNet"_s},
        {HealthLink::unknown, std::nullopt, true, dash + u" · "_s + L(u"über Repeater"_s)},
    };
    for (const LinkCase& c : links) {
        s.link = c.link;
        s.channelMHz = c.mhz;
        s.behindExtender = c.extender;
        EXPECT_EQ(SpeakerHealthRow::linkLabel(s), c.label);
    }
}

TEST(SpeakerHealthTexts, ResponseTimeRoundsHalvesAwayFromZero) {
    const std::pair<double, QString> cases[] = {
        {0.0234, u"23 ms"_s}, {0.0245, u"25 ms"_s}, {0.0235, u"24 ms"_s},
        {0.0005, u"1 ms"_s},  {0.0004, u"0 ms"_s},  {1.2, u"1200 ms"_s},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SpeakerHealthRow::latencyText(seconds), text) << seconds;
}

TEST(SpeakerHealthTexts, FactRowsInOrderWithTheirConditions) {
    HealthSpeaker s = speaker(u"RINCON_X"_s, u"X"_s);
    s.model.reset();
    s.host.clear();
    s.latency = 0.0234;
    const auto labels = [](const QList<QPair<QString, QString>>& rows) {
        QStringList out;
        for (const auto& row : rows)
            out.append(row.first);
        return out;
    };
    auto rows = SpeakerHealthRow::factRows(s, std::nullopt);
    EXPECT_EQ(labels(rows), (QStringList{L(u"Modell"_s), L(u"Status"_s), L(u"IP-Adresse"_s), L(u"Software"_s),
                                         L(u"Verbindung"_s), L(u"Antwortzeit"_s)}));
    EXPECT_EQ(rows[0].second, dash);
    EXPECT_EQ(rows[1].second, L(u"Online"_s));
    EXPECT_EQ(rows[2].second, dash);
    EXPECT_EQ(rows[5].second, u"23 ms"_s);

    // The update row: only for a known version that differs from the update's.
    struct UpdateCase {
        std::optional<QString> version;
        std::optional<HealthUpdate> update;
        std::optional<QString> shown;
    } updates[] = {
        {u"85.0"_s, HealthUpdate{u"86.0"_s, u"16.2"_s}, fill(u"%@ verfügbar"_s, {u"16.2"_s})},
        {u"85.0"_s, HealthUpdate{u"86.0"_s, std::nullopt}, L(u"Verfügbar"_s)},
        {u"86.0"_s, HealthUpdate{u"86.0"_s, u"16.2"_s}, std::nullopt},
        {std::nullopt, HealthUpdate{u"86.0"_s, u"16.2"_s}, std::nullopt},
        {u"85.0"_s, std::nullopt, std::nullopt},
    };
    for (const UpdateCase& c : updates) {
        s.version = c.version;
        rows = SpeakerHealthRow::factRows(s, c.update);
        const auto at = labels(rows).indexOf(L(u"Update"_s));
        EXPECT_EQ(at >= 0 ? std::optional<QString>(rows[at].second) : std::nullopt, c.shown);
        if (at >= 0) {
            EXPECT_EQ(rows[at - 1].first, L(u"Software"_s));
        }
    }

    // Status words and no response time without a measurement.
    s.latency.reset();
    s.reachable = false;
    EXPECT_EQ(SpeakerHealthRow::factRows(s, std::nullopt)[1].second,
              L(u"Im System, aber von diesem Computer nicht erreichbar"_s));
    s.inSystem = false;
    rows = SpeakerHealthRow::factRows(s, std::nullopt);
    EXPECT_EQ(rows[1].second, L(u"Offline"_s));
    EXPECT_FALSE(labels(rows).contains(L(u"Antwortzeit"_s)));
}

TEST(ComputerRowsTable, ConnectionAndValues) {
    struct Case {
        std::optional<QString> interface;
        bool wifi;
        std::optional<QString> ssid;
        QString connection;
    } cases[] = {
        {std::nullopt, true, u"Zuhause"_s, L(u"Kein Netzwerk"_s)},
        {u"eth0"_s, false, u"Zuhause"_s, L(u"LAN-Kabel"_s)},
        {u"wlan0"_s, true, std::nullopt, L(u"WLAN"_s)},
        {u"wlan0"_s, true, u"Zuhause"_s, fill(u"WLAN „%@“"_s, {u"Zuhause"_s})},
    };
    for (const Case& c : cases) {
        MacNetwork mac;
        mac.interface = c.interface;
        mac.wifi = c.wifi;
        mac.ssid = c.ssid;
        EXPECT_EQ(ComputerRows::connection(mac), c.connection);
    }

    MacNetwork mac;
    EXPECT_EQ(ComputerRows::rows(mac).size(), 6);
    const auto values = [](const MacNetwork& m) {
        QStringList out;
        for (const auto& row : ComputerRows::rows(m))
            out.append(row.second);
        return out;
    };
    EXPECT_EQ(values(mac), (QStringList{L(u"Kein Netzwerk"_s), dash, dash, dash, L(u"Aus"_s),
                                        L(u"Nicht feststellbar"_s)}));
    mac.interface = u"eth0"_s;
    mac.address = u"10.0.0.7"_s;
    mac.netmask = u"255.255.255.0"_s;
    mac.gateway = u"10.0.0.1"_s;
    mac.vpn = true;
    mac.doubleNAT = false;
    EXPECT_EQ(values(mac), (QStringList{L(u"LAN-Kabel"_s), u"10.0.0.7"_s, u"10.0.0.0/24"_s, u"10.0.0.1"_s,
                                        L(u"Aktiv"_s), L(u"Nein"_s)}));
    mac.doubleNAT = true;
    mac.netmask.reset();
    EXPECT_EQ(values(mac)[2], dash);
    EXPECT_EQ(values(mac)[5], L(u"Ja"_s));
}

HealthReport withIssues(int problems, int warnings, int ok = 0, bool quiet = false) {
    HealthReport report;
    const auto add = [&](int count, HealthLevel level) {
        for (int n = 0; n < count; ++n) {
            HealthIssue issue;
            issue.id = QString::number(report.issues.size());
            issue.level = level;
            issue.quiet = quiet;
            report.issues.append(issue);
        }
    };
    add(problems, HealthLevel::problem);
    add(warnings, HealthLevel::warning);
    add(ok, HealthLevel::ok);
    return report;
}

TEST(HealthSummaryTexts, HeadlineAndReachability) {
    struct Case {
        std::optional<HealthReport> report;
        QString headline;
    } cases[] = {
        {std::nullopt, L(u"Wird geprüft …"_s)},
        {withIssues(2, 3), fill(u"%@ Probleme"_s, {u"2"_s})},
        {withIssues(1, 5), L(u"1 Problem"_s)},
        {withIssues(0, 1), L(u"1 Hinweis"_s)},
        {withIssues(0, 12), fill(u"%@ Hinweise"_s, {u"12"_s})},
        {withIssues(0, 0, 3), L(u"Alles in Ordnung"_s)},
        {withIssues(0, 1, 0, true), L(u"1 Hinweis"_s)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HealthView::headline(c.report), c.headline);

    EXPECT_EQ(HealthView::reachable(std::nullopt), dash);
    HealthReport report;
    EXPECT_EQ(HealthView::reachable(report), fill(u"%@ von %@ Lautsprechern"_s, {u"0"_s, u"0"_s}));
    for (int n = 0; n < 4; ++n)
        report.speakers.append(withLatency(0.01, n != 2));
    EXPECT_EQ(HealthView::reachable(report), fill(u"%@ von %@ Lautsprechern"_s, {u"3"_s, u"4"_s}));

    EXPECT_EQ(HealthView::checkedAt(std::nullopt), dash);
    HealthReport checked = health_samples::calm();
    checked.checkedAt = QDateTime(QDate(2026, 5, 9), QTime(8, 41));
    EXPECT_EQ(HealthView::checkedAt(checked, QLocale(QLocale::German)), u"08:41"_s);
    EXPECT_EQ(HealthView::checkedAt(checked, QLocale::c()), u"08:41"_s); // its short form has seconds
    EXPECT_EQ(HealthView::versionLabel(u"1.4"_s), fill(u"Tamber %@"_s, {u"1.4"_s}));
}

// The view in a window of its own, dark, shown and active so that its shortcuts reach it.
class HealthViewStates : public ::testing::Test {
protected:
    void SetUp() override {
        host.setPalette(Ink::palette(Scheme::Dark));
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        host.show();
        QApplication::setActiveWindow(&host);
        time.settle();
    }

    QStringList issueTitles() const {
        QStringList out;
        for (IssueRow* row : view->issueRows())
            out.append(row->issue().title);
        return out;
    }
    QStringList speakerNames() const {
        QStringList out;
        for (SpeakerHealthRow* row : view->speakerRows())
            out.append(row->speaker().name);
        return out;
    }
    void settle() {
        time.advance(Motion::column + 20ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::ManualTime time;
    QWidget host;
    HealthView* view = new HealthView;
};

TEST_F(HealthViewStates, NoReportShowsOnlyTheSummaryAndTheVersionBlock) {
    // The verdict in the default font: the body size at regular weight.
    EXPECT_EQ(view->headlineText()->font(), Type::font(TextStyle::Body));
    EXPECT_EQ(view->headlineText()->font().weight(), QFont::Normal);
    EXPECT_TRUE(view->summaryDot()->isHidden());
    EXPECT_TRUE(view->summaryDot()->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(view->headlineText()->text(), L(u"Wird geprüft …"_s));
    EXPECT_EQ(view->checkedAtValue()->text(), dash);
    EXPECT_EQ(view->reachableValue()->text(), dash);
    EXPECT_TRUE(view->issuesSection()->isHidden());
    EXPECT_TRUE(view->speakersSection()->isHidden());
    EXPECT_TRUE(view->computerSection()->isHidden());
    EXPECT_TRUE(view->reportButton()->isVisible());
    EXPECT_EQ(view->width(), 480);

    // A report, then none again (a view that outlives its check's report).
    view->setReport(health_samples::troubled());
    view->setReport(std::nullopt);
    EXPECT_TRUE(view->speakersSection()->isHidden());
    EXPECT_TRUE(view->summaryDot()->isHidden());
}

TEST_F(HealthViewStates, CheckingRestsTheButtonAndShortcutAndTurnsTheSpinner) {
    QSignalSpy asked(view, &HealthView::checkRequested);
    QTest::keyClick(&host, Qt::Key_R, Qt::ControlModifier);
    QTest::mouseClick(view->checkButton(), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(view->spinner()->spinning());
    EXPECT_TRUE(view->spinner()->isVisible()); // its place is kept

    view->setChecking(true);
    EXPECT_TRUE(view->spinner()->spinning());
    EXPECT_FALSE(view->checkButton()->isEnabled());
    QTest::keyClick(&host, Qt::Key_R, Qt::ControlModifier);
    QTest::mouseClick(view->checkButton(), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);

    view->setChecking(false);
    EXPECT_FALSE(view->spinner()->spinning());
    EXPECT_TRUE(view->checkButton()->isEnabled());
    QTest::keyClick(&host, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(HealthViewStates, ReportsWithAndWithoutIssuesAndSpeakers) {
    const HealthReport troubled = health_samples::troubled();
    view->setReport(troubled);
    settle();
    EXPECT_FALSE(view->summaryDot()->isHidden());
    EXPECT_EQ(view->summaryDot()->level(), StatusLevel::Problem);
    EXPECT_EQ(view->headlineText()->text(), fill(u"%@ Probleme"_s, {u"2"_s}));
    EXPECT_EQ(view->reachableValue()->text(), fill(u"%@ von %@ Lautsprechern"_s, {u"4"_s, u"6"_s}));
    EXPECT_FALSE(view->issuesSection()->isHidden());
    QStringList titles;
    for (const HealthIssue& issue : troubled.issues)
        titles.append(issue.title);
    EXPECT_EQ(issueTitles(), titles); // diagnosis order, the quiet update included
    EXPECT_EQ(speakerNames(), (QStringList{u"Bad"_s, u"Büro"_s, u"Keller"_s, u"Küche"_s, u"Schlafzimmer"_s,
                                           u"Wohnzimmer"_s}));
    EXPECT_EQ(view->computerValues(),
              (QStringList{fill(u"WLAN „%@“"_s, {u"Zuhause"_s}), u"192.168.1.20"_s, u"192.168.1.0/24"_s,
                           u"192.168.1.1"_s, L(u"Aus"_s), L(u"Nicht feststellbar"_s)}));

    // All good: no issue section at all, the speakers stay.
    view->setReport(health_samples::calm());
    settle();
    EXPECT_TRUE(view->issuesSection()->isHidden());
    EXPECT_TRUE(view->issueRows().isEmpty());
    EXPECT_EQ(view->headlineText()->text(), L(u"Alles in Ordnung"_s));
    EXPECT_EQ(view->summaryDot()->level(), StatusLevel::Ok);
    EXPECT_EQ(speakerNames(), (QStringList{u"Küche"_s, u"Wohnzimmer"_s}));

    // No speakers: the header and its note still show, the empty group does not.
    HealthReport empty = health_samples::calm();
    empty.speakers.clear();
    view->setReport(empty);
    settle();
    EXPECT_FALSE(view->speakersSection()->isHidden());
    EXPECT_TRUE(view->speakersSection()->header()->isVisible());
    EXPECT_TRUE(view->speakersSection()->footer()->isVisible());
    EXPECT_TRUE(view->speakersSection()->group()->isHidden());
    EXPECT_TRUE(view->speakerRows().isEmpty());
}

// A report's changes move on the panel curve over 0.22 s: sections and rows that come open from
// no height as they fade in, those that go close as they fade out, and a row whose content
// changed fades from its old look to its new one. Values at 20 ms, where the curve stands about a
// third of the way, and at the end.
TEST_F(HealthViewStates, AReportsChangesMoveOnThePanelCurve) {
    host.resize(480, 2400); // room for every section: nothing is squeezed
    constexpr auto midway = 20ms;
    const double p =
        Motion::panelCurve().valueForProgress(double(midway.count()) / double(Motion::column.count()));
    ASSERT_GT(p, 0.25);
    ASSERT_LT(p, 0.75);
    const auto fade = [](const QWidget* part) { return qobject_cast<BlurFade*>(part->graphicsEffect()); };

    // The first report opens the speaker and computer sections.
    view->setReport(health_samples::calm());
    time.advance(midway);
    QMap<FormSection*, int> heightsMidway;
    for (FormSection* section : {view->speakersSection(), view->computerSection()}) {
        ASSERT_TRUE(fade(section));
        EXPECT_NEAR(fade(section)->progress(), p, 0.06); // its opacity
        heightsMidway[section] = section->height();
    }
    settle();
    for (FormSection* section : {view->speakersSection(), view->computerSection()}) {
        EXPECT_FALSE(section->graphicsEffect()); // at rest, nothing over the content
        EXPECT_NEAR(heightsMidway[section], section->height() * p, section->height() * 0.06 + 2);
    }

    // The next one takes an issue away, brings a speaker and changes one: the sections stay.
    HealthReport troubled = health_samples::troubled();
    view->setReport(troubled);
    settle();
    HealthReport next = troubled;
    next.issues.removeAt(2); // the weak connection
    next.speakers[4].latency = 0.02;
    next.speakers.append(speaker(u"RINCON_G"_s, u"Garten"_s));
    QPointer<IssueRow> weak = view->issueRows().at(2);
    const int weakHeight = weak->height();
    SpeakerHealthRow* bedroom = view->speakerRow(u"RINCON_F"_s);
    view->setReport(next);
    SpeakerHealthRow* garden = view->speakerRow(u"RINCON_G"_s);
    ASSERT_TRUE(garden);
    time.advance(midway);
    EXPECT_FALSE(view->issueRows().contains(weak)); // on its way out
    ASSERT_TRUE(fade(weak));
    EXPECT_NEAR(fade(weak)->progress(), 1 - p, 0.06);
    EXPECT_NEAR(weak->height(), weakHeight * (1 - p), weakHeight * 0.06 + 2);
    ASSERT_TRUE(fade(garden));
    EXPECT_NEAR(fade(garden)->progress(), p, 0.06);
    const int gardenMidway = garden->height();
    auto* changing = qobject_cast<ChangeFade*>(bedroom->graphicsEffect());
    ASSERT_TRUE(changing);
    EXPECT_NEAR(changing->progress(), p, 0.06);
    EXPECT_FALSE(fade(view->issuesSection()));
    EXPECT_FALSE(view->speakersSection()->graphicsEffect());
    settle();
    EXPECT_FALSE(weak);
    EXPECT_EQ(view->issueRows().size(), 4);
    EXPECT_NEAR(gardenMidway, garden->height() * p, garden->height() * 0.06 + 2);
    EXPECT_EQ(speakerNames().last(), u"Garten"_s);
    for (QWidget* row : view->findChildren<SpeakerHealthRow*>())
        EXPECT_FALSE(row->graphicsEffect());
    EXPECT_EQ(bedroom->maximumHeight(), QWIDGETSIZE_MAX);

    // All well: the issue section closes with its rows inside and goes.
    const int issuesHeight = view->issuesSection()->height();
    view->setReport(health_samples::calm());
    time.advance(midway);
    ASSERT_TRUE(fade(view->issuesSection()));
    EXPECT_NEAR(fade(view->issuesSection())->progress(), 1 - p, 0.06);
    EXPECT_NEAR(view->issuesSection()->height(), issuesHeight * (1 - p), issuesHeight * 0.06 + 2);
    EXPECT_EQ(view->issueRows().size(), 4);
    settle();
    EXPECT_TRUE(view->issuesSection()->isHidden());
    EXPECT_TRUE(view->issueRows().isEmpty());
}

// A row on its way out takes no clicks and no keys: the pointer passes through it to what lies
// beneath, Tab never stops in it, and a control of it that held the focus hands it on.
TEST_F(HealthViewStates, ARowOnItsWayOutTakesNoClicksOrKeys) {
    host.resize(480, 2400);
    HealthReport report = health_samples::troubled();
    view->setReport(report);
    settle();
    QPointer<IssueRow> offline = view->issueRows().at(1);
    QPointer<SpeakerHealthRow> cellar = view->speakerRow(u"RINCON_E"_s);
    ASSERT_TRUE(offline && offline->forgetLink() && cellar);
    QWindow* window = host.windowHandle();
    ASSERT_TRUE(window);
    // Where the forget link and the cellar's header lie in the window now.
    const auto linkAt = [&] { return offline->forgetLink()->mapTo(&host, QPoint(8, 6)); };
    const auto headerAt = [&] { return cellar->header()->mapTo(&host, QPoint(12, 6)); };
    const auto inside = [](QWidget* part, QWidget* w) { return w && (w == part || part->isAncestorOf(w)); };

    // At rest the same clicks reach them.
    QSignalSpy forgets(view, &HealthView::forgetRequested);
    QTest::mouseClick(window, Qt::LeftButton, {}, linkAt());
    EXPECT_EQ(forgets.size(), 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, headerAt());
    EXPECT_TRUE(cellar->isOpen());
    QTest::mouseClick(window, Qt::LeftButton, {}, headerAt());
    EXPECT_FALSE(cellar->isOpen());
    settle();
    forgets.clear();
    offline->forgetLink()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), offline->forgetLink());

    // The check comes back without the cellar: its issue and its row leave.
    report.issues.removeAt(1);
    report.speakers.removeAt(2);
    view->setReport(report);
    time.advance(5ms);
    ASSERT_TRUE(offline && cellar);
    ASSERT_TRUE(offline->isVisible() && cellar->isVisible()); // still there, closing
    const QPoint link = linkAt();
    const QPoint header = headerAt();
    // Both still drawn where the pointer goes.
    ASSERT_TRUE(offline->forgetLink()->visibleRegion().contains(offline->forgetLink()->mapFrom(&host, link)));
    ASSERT_TRUE(cellar->header()->visibleRegion().contains(cellar->header()->mapFrom(&host, header)));
    EXPECT_FALSE(inside(offline, QApplication::focusWidget()));
    EXPECT_TRUE(QApplication::focusWidget());

    QTest::mouseClick(window, Qt::LeftButton, {}, link);
    EXPECT_EQ(forgets.size(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, header);
    EXPECT_FALSE(cellar->isOpen());

    // Round the whole window with Tab: never into either row; the keys pressed go elsewhere.
    for (int n = 0; n < 16; ++n) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &host;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_FALSE(inside(offline, focused) || inside(cellar, focused)) << n;
    }
    EXPECT_EQ(forgets.size(), 0);
    settle();
    EXPECT_FALSE(offline);
    EXPECT_FALSE(cellar);
}

// Rows closing with their section are on their way out as much: when every issue is gone, the
// forget link takes no click and no key while the issue section closes.
TEST_F(HealthViewStates, RowsClosingWithTheirSectionTakeNoClicksOrKeys) {
    host.resize(480, 2400);
    view->setReport(health_samples::troubled());
    settle();
    QPointer<IssueRow> offline = view->issueRows().at(1);
    ASSERT_TRUE(offline && offline->forgetLink());
    QWindow* window = host.windowHandle();
    ASSERT_TRUE(window);
    offline->forgetLink()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), offline->forgetLink());
    QSignalSpy forgets(view, &HealthView::forgetRequested);

    view->setReport(health_samples::calm());
    time.advance(5ms);
    ASSERT_TRUE(offline && offline->isVisible()); // closing with the section
    QWidget* link = offline->forgetLink();
    const QPoint at = link->mapTo(&host, QPoint(8, 6));
    ASSERT_TRUE(link->visibleRegion().contains(link->mapFrom(&host, at)));
    QWidget* focused = QApplication::focusWidget();
    EXPECT_FALSE(focused && (focused == offline || offline->isAncestorOf(focused)));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    for (int n = 0; n < 12; ++n) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &host, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        EXPECT_FALSE(focused && view->issuesSection()->isAncestorOf(focused)) << n;
    }
    EXPECT_EQ(forgets.size(), 0);

    // Issues back before the section has closed: it opens again with rows that work.
    view->setReport(health_samples::troubled());
    settle();
    ASSERT_EQ(view->issueRows().size(), 5);
    IssueRow* back = view->issueRows().at(1);
    ASSERT_TRUE(back->forgetLink());
    QTest::mouseClick(window, Qt::LeftButton, {}, back->forgetLink()->mapTo(&host, QPoint(8, 6)));
    EXPECT_EQ(forgets.size(), 1);
    bool reached = false;
    for (int n = 0; n < 12 && !reached; ++n) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &host, Qt::Key_Tab);
        reached = QApplication::focusWidget() == back->forgetLink();
    }
    EXPECT_TRUE(reached);
}

// Rows that arrive together open from no height, all at one place at the bottom of their group:
// the group's edge stays as it was, with no hairline drawn over it, let alone one per row.
TEST_F(HealthViewStates, RowsOpeningAtTheBottomLeaveTheGroupsEdgeAsItWas) {
    host.resize(480, 2400);
    HealthReport report = health_samples::troubled();
    view->setReport(report);
    settle();
    QWidget* group = view->speakersSection()->group();
    const QImage before = group->grab().toImage();
    const int x = group->width() / 2;
    const qreal ratio = before.devicePixelRatio();
    const auto pixel = [&](const QImage& picture, int y) {
        return picture.pixelColor(int(x * ratio), int(y * ratio));
    };
    const QColor edge = pixel(before, group->height() - 1);
    for (const QString& name : {u"Garten"_s, u"Keller 2"_s, u"Werkstatt"_s})
        report.speakers.append(speaker(u"RINCON_"_s + name, name));
    view->setReport(report);
    time.advance(1ms);
    int opening = 0;
    for (SpeakerHealthRow* row : group->findChildren<SpeakerHealthRow*>())
        opening += row->isVisible() && row->height() <= 1 ? 1 : 0;
    ASSERT_EQ(opening, 3);
    const QImage now = group->grab().toImage();
    EXPECT_EQ(pixel(now, group->height() - 1), edge);
    // Between two rows at rest the hairline is there.
    const int between = view->speakerRow(report.speakers[1].id)->y();
    EXPECT_NE(pixel(now, between), pixel(now, between + 3));
    settle();
}

// Without the mouse: Tab goes from "Prüfen" through the forget link and the speaker rows to the
// version block, the control reached wears a ring, and Space and Return press it.
TEST_F(HealthViewStates, EveryButtonAndSpeakerRowWorksFromTheKeyboard) {
    view->setReport(health_samples::troubled());
    view->setUpdates(u"1.4"_s, true);
    settle();
    QList<QWidget*> expected{view->checkButton(), view->issueRows().at(1)->forgetLink()};
    for (SpeakerHealthRow* row : view->speakerRows())
        expected.append(row->header());
    expected.append(view->updateButton());
    expected.append(view->reportButton());

    // The accent's blue around a control, as drawn.
    const auto ringPixels = [&](QWidget* control) {
        const QRect area = QRect(control->mapTo(&host, QPoint(0, 0)), control->size()).adjusted(-7, -5, 7, 5);
        const QImage image = host.grab(area).toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() > c.red() + 80 && c.blue() > c.green() + 40 ? 1 : 0;
            }
        return blue;
    };
    // The window opened with no control in focus; the rings are measured so.
    EXPECT_EQ(QApplication::focusWidget(), view);
    QMap<QWidget*, int> unfocused;
    for (QWidget* control : expected)
        unfocused[control] = ringPixels(control);

    QList<QWidget*> reached;
    for (qsizetype n = 0; n < expected.size(); ++n) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &host;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        reached.append(focused);
        EXPECT_GT(ringPixels(focused), unfocused[focused] + 20) << n;
    }
    EXPECT_EQ(reached, expected);

    QSignalSpy checks(view, &HealthView::checkRequested);
    QSignalSpy forgets(view, &HealthView::forgetRequested);
    QSignalSpy updates(view, &HealthView::updateCheckRequested);
    QSignalSpy reports(view, &HealthView::reportRequested);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(view->checkButton(), key);
        QTest::keyClick(view->issueRows().at(1)->forgetLink(), key);
        QTest::keyClick(view->updateButton(), key);
        QTest::keyClick(view->reportButton(), key);
    }
    EXPECT_EQ(checks.size(), 3);
    EXPECT_EQ(forgets.size(), 3);
    EXPECT_EQ(updates.size(), 3);
    EXPECT_EQ(reports.size(), 3);
    SpeakerHealthRow* kitchen = view->speakerRow(u"RINCON_A"_s);
    QTest::keyClick(kitchen->header(), Qt::Key_Return);
    EXPECT_TRUE(kitchen->isOpen());
    QTest::keyClick(kitchen->header(), Qt::Key_Space);
    EXPECT_FALSE(kitchen->isOpen());
    // While a check runs "Prüfen" rests: Tab passes it by and keys do nothing.
    view->setChecking(true);
    QTest::keyClick(view->checkButton(), Qt::Key_Return);
    EXPECT_EQ(checks.size(), 3);
}

TEST_F(HealthViewStates, OpenRowsKeepTheirStateByIdAcrossReports) {
    HealthReport report = health_samples::troubled();
    view->setReport(report);
    settle();
    SpeakerHealthRow* kitchen = view->speakerRow(u"RINCON_A"_s);
    ASSERT_TRUE(kitchen);
    EXPECT_FALSE(kitchen->isOpen());
    EXPECT_FALSE(kitchen->facts());
    QTest::mouseClick(kitchen->header(), Qt::LeftButton);
    EXPECT_TRUE(kitchen->isOpen());
    // The chevron turns on the panel curve over 0.22 s.
    time.advance(55ms);
    EXPECT_NEAR(kitchen->turn(), 90 * Motion::panelCurve().valueForProgress(55.0 / 220.0), 4.0);
    settle();
    EXPECT_DOUBLE_EQ(kitchen->turn(), 90);
    ASSERT_TRUE(kitchen->facts());
    EXPECT_TRUE(kitchen->facts()->isVisible());
    EXPECT_TRUE(kitchen->facts()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(kitchen->facts()->text().contains(u"23 ms"_s));

    // A new report, the kitchen slower and listed elsewhere: the same row, still open, new facts.
    report.speakers.move(3, 0);
    report.speakers[0].latency = 0.0611;
    view->setReport(report);
    settle();
    EXPECT_EQ(view->speakerRow(u"RINCON_A"_s), kitchen);
    EXPECT_EQ(view->speakerRows().first(), kitchen);
    EXPECT_TRUE(kitchen->isOpen());
    EXPECT_TRUE(kitchen->facts()->text().contains(u"61 ms"_s));
    EXPECT_FALSE(view->speakerRow(u"RINCON_B"_s)->isOpen());

    QTest::mouseClick(kitchen->header(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(kitchen->isOpen());
    EXPECT_DOUBLE_EQ(kitchen->turn(), 0);
    EXPECT_TRUE(kitchen->facts()->isHidden() || !kitchen->facts()->isVisible());
}

TEST_F(HealthViewStates, ForgetLinkOnlyForARememberedSpeakerAndItsRowGoesWithTheReport) {
    HealthReport report = health_samples::troubled();
    view->setReport(report);
    settle();
    QList<IssueRow*> rows = view->issueRows();
    ASSERT_EQ(rows.size(), 5);
    for (IssueRow* row : rows)
        EXPECT_EQ(row->forgetLink() != nullptr, row->issue().forgettable.has_value())
            << row->issue().id.toStdString();
    IssueRow* offline = rows[1];
    ASSERT_TRUE(offline->forgetLink());
    EXPECT_EQ(offline->forgetLink()->text(), L(u"Aus der Liste entfernen"_s));

    QSignalSpy forget(view, &HealthView::forgetRequested);
    QTest::mouseClick(offline->forgetLink(), Qt::LeftButton);
    ASSERT_EQ(forget.size(), 1);
    EXPECT_EQ(forget[0][0].toString(), u"RINCON_E"_s);

    // The check publishes the report without that speaker and its issue.
    report.issues.removeAt(1);
    report.speakers.removeAt(2);
    view->setReport(report);
    settle();
    EXPECT_EQ(view->issueRows().size(), 4);
    EXPECT_FALSE(view->speakerRow(u"RINCON_E"_s));
    EXPECT_EQ(view->headlineText()->text(), L(u"1 Problem"_s));
}

TEST_F(HealthViewStates, VersionBlockButtonsAndClosingShortcut) {
    QSignalSpy updates(view, &HealthView::updateCheckRequested);
    QSignalSpy reports(view, &HealthView::reportRequested);
    view->setUpdates(u"1.4"_s, false);
    EXPECT_EQ(view->versionText()->text(), fill(u"Tamber %@"_s, {u"1.4"_s}));
    EXPECT_FALSE(view->updateButton()->isEnabled());
    QTest::mouseClick(view->updateButton(), Qt::LeftButton);
    EXPECT_EQ(updates.size(), 0);
    QTest::mouseClick(view->reportButton(), Qt::LeftButton);
    EXPECT_EQ(reports.size(), 1);

    ASSERT_TRUE(host.isVisible());
    QTest::keyClick(&host, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(host.isVisible());
}

TEST_F(HealthViewStates, LongDetailsWrapInsideTheWidth) {
    HealthReport report = health_samples::calm();
    HealthIssue issue;
    issue.id = u"long"_s;
    issue.level = HealthLevel::warning;
    issue.title = u"Ein Hinweis"_s;
    issue.detail = QString(u"Ein sehr langer Satz, der umbricht. "_s).repeated(12);
    report.issues = {issue};
    view->setReport(report);
    settle();
    host.resize(480, view->heightForWidth(480));
    host.layout()->activate();
    IssueRow* row = view->issueRows().value(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(view->width(), 480);
    EXPECT_LE(row->geometry().right(), view->width());
    // Several lines tall and nothing cut: the row is as high as its texts ask for.
    EXPECT_GT(row->height(), 4 * row->fontMetrics().height());
    EXPECT_GE(row->height(), row->heightForWidth(row->width()));
}

} // namespace
