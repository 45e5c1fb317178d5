// The system-health window over a real health check whose probes are given (nothing leaves the
// process): one window for the run, one check at a time, rows and place kept across closing,
// forgetting a remembered speaker, the form scrolling inside a screen too small for it, and
// pictures of the window in both schemes.
#include "HealthSamples.h"

#include "core/Texts.h"
#include "health/HealthCheck.h"
#include "household/HouseholdKeys.h"
#include "platform/SettingsStore.h"
#include "support/Await.h"
#include "support/ManualTime.h"
#include "support/QtPrinters.h"
#include "support/TestNet.h"
#include "ui/health/CheckSpinner.h"
#include "ui/health/FormButton.h"
#include "ui/health/FormSection.h"
#include "ui/health/FormText.h"
#include "ui/health/HealthDot.h"
#include "ui/health/HealthView.h"
#include "ui/health/HealthWindow.h"
#include "ui/health/IssueRow.h"
#include "ui/health/SpeakerHealthRow.h"
#include "ui/kit/Ink.h"
#include "ui/kit/Motion.h"
#include "ui/kit/StatusDot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString location(int n) {
    return u"http://"_s + test::loopback(n) + u":1400/xml/device_description.xml"_s;
}

class HealthWindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.path() + u"/settings.json"_s);
        settings->setTextList(HouseholdKeys::knownHosts, {test::loopback(1)});
        settings->setTextMaps(u"healthKnownSpeakers"_s,
                              {{u"RINCON_OLD"_s, {{u"name"_s, u"Keller"_s}, {u"household"_s, u"H"_s}}}});
        probes.system = [this](QStringList) -> QCoro::Task<std::optional<Probe::System>> {
            ++checks;
            if (gated)
                co_await qCoro(gate.get(), &QAction::triggered);
            co_return topology();
        };
        probes.speaker = [](QString) -> QCoro::Task<std::optional<Probe::Answer>> {
            Probe::Answer answer;
            answer.model = u"Era 100"_s;
            answer.latency = 0.021;
            co_return answer;
        };
        probes.update = [](QString) -> QCoro::Task<std::optional<HealthUpdate>> { co_return std::nullopt; };
        probes.mac = [](bool) -> QCoro::Task<MacNetwork> {
            MacNetwork mac;
            mac.interface = u"eth0"_s;
            mac.address = test::loopback(200);
            co_return mac;
        };
        health = std::make_unique<HealthCheck>(nullptr, *settings, probes);
        updates.version = u"1.4"_s;
    }

    Probe::System topology() const {
        Probe::System system;
        system.host = test::loopback(1);
        system.household = u"H"_s;
        for (int n = 1; n <= speakers; ++n) {
            const QString id = u"RINCON_%1"_s.arg(n, 2, 10, QLatin1Char('0'));
            system.topology.devices.append({id,
                                            {{u"UUID"_s, id},
                                             {u"ZoneName"_s, n == 1 ? u"Küche"_s : u"Raum %1"_s.arg(n)},
                                             {u"Location"_s, location(n)}}});
        }
        return system;
    }
    void open() {
        ++opened;
        gate->trigger();
    }
    void showAndFinish() {
        window.show(*health, updates);
        ASSERT_TRUE(test::waitUntil([&] { return !health->checking(); }));
    }
    void settle() {
        time.advance(Motion::column + 20ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    HealthView* view() const { return window.view(); }
    // The window shown for a household of one speaker, with no speaker remembered from before,
    // once its height has come to rest on the form's.
    QWidget* showOneSpeaker() {
        settings->setTextMaps(u"healthKnownSpeakers"_s, {});
        health = std::make_unique<HealthCheck>(nullptr, *settings, probes);
        speakers = 1;
        showAndFinish();
        settle();
        QWidget* shown = window.window();
        EXPECT_TRUE(test::waitUntil([&] { return shown->height() == view()->heightForWidth(480); }));
        return shown;
    }

    test::ManualTime time;
    QTemporaryDir dir;
    HealthCheck::Probes probes;
    std::unique_ptr<SettingsStore> settings;
    // Opened by triggering it: a signal with no private tag, which a coroutine can await.
    std::unique_ptr<QAction> gate = std::make_unique<QAction>();
    bool gated = false;
    int opened = 0;
    int checks = 0;
    int speakers = 2;
    std::unique_ptr<HealthCheck> health;
    HealthWindow::Updates updates;
    HealthWindow window;
};

TEST_F(HealthWindowRun, TwoQuickShowsMakeOneWindowAndOneRunningCheck) {
    EXPECT_FALSE(window.window());
    gated = true;
    window.show(*health, updates);
    QWidget* first = window.window();
    ASSERT_TRUE(first);
    window.show(*health, updates);
    EXPECT_EQ(window.window(), first);
    int titled = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        titled += top->isVisible() && top->windowTitle() == L(u"Systemzustand"_s) ? 1 : 0;
    EXPECT_EQ(titled, 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(first->minimumSize(), first->maximumSize()); // not resizable

    // The first check runs, the second was dropped; the view shows it running without a report.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(health->checking());
    EXPECT_TRUE(view()->spinner()->spinning());
    EXPECT_FALSE(view()->checkButton()->isEnabled());
    EXPECT_EQ(view()->headlineText()->text(), L(u"Wird geprüft …"_s));

    open();
    ASSERT_TRUE(test::waitUntil([&] { return !health->checking(); }));
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(view()->spinner()->spinning());
    EXPECT_TRUE(view()->checkButton()->isEnabled());
    EXPECT_EQ(view()->speakerRows().size(), 3); // two listed, one remembered
    EXPECT_EQ(view()->headlineText()->text(), L(u"1 Problem"_s));
    EXPECT_EQ(view()->versionText()->text(), Texts::fill(L(u"Tamber %@"_s), {u"1.4"_s}));
    EXPECT_FALSE(view()->updateButton()->isEnabled());

    // "Prüfen" starts another deep check.
    gated = false;
    QTest::mouseClick(view()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !health->checking(); }));
    EXPECT_EQ(checks, 2);
}

// Opened while the panel's quick check runs, the window still gets its deep check: it follows.
TEST_F(HealthWindowRun, ShownDuringAQuickCheckTheDeepCheckFollows) {
    int deepChecks = 0;
    probes.mac = [&deepChecks](bool deep) -> QCoro::Task<MacNetwork> {
        deepChecks += deep ? 1 : 0;
        co_return MacNetwork{};
    };
    health = std::make_unique<HealthCheck>(nullptr, *settings, probes);
    gated = true;
    auto quick = health->check(false);
    ASSERT_TRUE(health->checking());
    window.show(*health, updates);
    window.show(*health, updates);
    gated = false;
    open();
    test::run(std::move(quick));
    ASSERT_TRUE(test::waitUntil([&] { return deepChecks == 1 && !health->checking(); }));
    EXPECT_EQ(checks, 2) << "the quick one, then one deep one";
}

TEST_F(HealthWindowRun, ClosingKeepsOpenRowsAndThePlaceAndShowingChecksAgain) {
    showAndFinish();
    settle();
    SpeakerHealthRow* kitchen = view()->speakerRow(u"RINCON_01"_s);
    ASSERT_TRUE(kitchen);
    QTest::mouseClick(kitchen->header(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(kitchen->isOpen());
    window.window()->move(window.window()->pos() + QPoint(13, 7));
    const QPoint place = window.window()->pos();
    const int heightOpen = window.window()->height();

    window.window()->close();
    EXPECT_FALSE(window.window()->isVisible());
    showAndFinish();
    settle();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(view()->speakerRow(u"RINCON_01"_s), kitchen);
    EXPECT_TRUE(kitchen->isOpen());
    EXPECT_EQ(window.window()->pos(), place);
    EXPECT_EQ(window.window()->height(), heightOpen);
}

TEST_F(HealthWindowRun, ForgettingARememberedSpeakerRemovesItsRows) {
    showAndFinish();
    settle();
    IssueRow* offline = nullptr;
    for (IssueRow* row : view()->issueRows())
        if (row->forgetLink())
            offline = row;
    ASSERT_TRUE(offline);
    ASSERT_TRUE(view()->speakerRow(u"RINCON_OLD"_s));
    QTest::mouseClick(offline->forgetLink(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view()->speakerRow(u"RINCON_OLD"_s));
    for (IssueRow* row : view()->issueRows())
        EXPECT_FALSE(row->forgetLink());
    EXPECT_FALSE(health->known().contains(u"RINCON_OLD"_s));
    EXPECT_EQ(view()->headlineText()->text(), L(u"Alles in Ordnung"_s));
}

// With the mouse, or from the keyboard alone: Tab from the opened window reaches "Prüfen" first
// and, past the rows, the report button, which Return presses.
TEST_F(HealthWindowRun, ReportButtonStartsTheProblemReport) {
    int reports = 0;
    health->onReport = [&] { ++reports; };
    showAndFinish();
    QTest::mouseClick(view()->reportButton(), Qt::LeftButton);
    EXPECT_EQ(reports, 1);

    QApplication::setActiveWindow(window.window());
    QTest::keyClick(window.window(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view()->checkButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), view()->reportButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(reports, 2);
}

TEST_F(HealthWindowRun, AFormTallerThanTheScreenScrollsInsideIt) {
    // A short report: the window is exactly as high as its content and does not scroll.
    QWidget* shown = showOneSpeaker();
    auto* scroll = shown->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const int room = shown->screen()->availableGeometry().height();
    EXPECT_EQ(shown->width(), 480);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    // The largest household: taller than the screen, so the form scrolls inside the window.
    speakers = 32;
    QTest::mouseClick(view()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !health->checking(); }));
    settle();
    ASSERT_GT(view()->heightForWidth(480), room);
    EXPECT_TRUE(test::waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
    EXPECT_LE(shown->height(), room);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Grown from its first height, it still ends above the screen's bottom.
    EXPECT_TRUE(test::waitUntil([&] {
        return shown->screen()->availableGeometry().contains(shown->frameGeometry());
    })) << "frame "
        << shown->frameGeometry().y() << "+" << shown->frameGeometry().height();
    EXPECT_EQ(view()->width(), 480);
    EXPECT_GE(shown->width(), 480);
}

// A report that brings rows grows the window with the form, on the form's curve: part of the
// way after 20 ms, all of it at the end.
TEST_F(HealthWindowRun, TheWindowsHeightFollowsTheFormAsAReportArrives) {
    QWidget* shown = showOneSpeaker();
    const int before = shown->height();

    speakers = 5;
    QTest::mouseClick(view()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !health->checking(); }));
    time.advance(20ms);
    QCoreApplication::processEvents();
    const int midway = shown->height();
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return shown->height() == view()->heightForWidth(480); }));
    const int after = shown->height();
    EXPECT_GT(after, before + 4 * 20) << "four rows more";
    EXPECT_GT(midway, before + (after - before) / 5);
    EXPECT_LT(midway, after - (after - before) / 5);
}

// The window's content drawn in both schemes: a report with problems, warnings and a quiet
// issue and six speakers (one open, one unreachable, one behind a repeater), and no report. The
// pictures are checked for what a user reads off them: texts that stand out from the window in
// either scheme, and each row's dot in its level's colour, in the report's order.
TEST(HealthWindowPictures, BothSchemesWithAndWithoutReport) {
    test::ManualTime time;
    const QString folder = QStringLiteral(TAMBER_ARTIFACTS_DIR "/health");
    QDir().mkpath(folder);
    const HealthReport report = health_samples::troubled();
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        const QString schemeName = scheme == Scheme::Dark ? u"dark"_s : u"light"_s;
        for (const bool withReport : {true, false}) {
            SCOPED_TRACE((schemeName + (withReport ? u" report"_s : u" none"_s)).toStdString());
            QWidget host;
            host.setPalette(Ink::palette(scheme));
            host.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            auto* view = new HealthView;
            column->addWidget(view);
            view->setUpdates(u"1.4"_s, false);
            if (withReport) {
                view->setReport(report);
                view->setChecking(true);
            }
            host.show();
            time.advance(Motion::column + 20ms);
            if (withReport) {
                SpeakerHealthRow* kitchen = view->speakerRow(u"RINCON_A"_s);
                ASSERT_TRUE(kitchen);
                kitchen->setOpen(true);
                time.advance(Motion::column + 20ms);
            }
            host.resize(480, view->heightForWidth(480));
            host.layout()->activate();
            const QImage image = host.grab().toImage();
            const QString name =
                folder + u"/health-"_s + schemeName + (withReport ? u"-report"_s : u"-none"_s);
            EXPECT_TRUE(image.save(name + u".png"_s));

            // Texts: the strongest ink within a text's box against the window around the form.
            const int ground = image.pixelColor(2, 2).lightness();
            const auto contrast = [&](const QWidget* text) {
                const QRect box(text->mapTo(&host, QPoint(0, 0)), text->size());
                int most = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - ground));
                return most;
            };
            EXPECT_GT(contrast(view->headlineText()), 150);
            EXPECT_GT(contrast(view->reachableValue()), 70);
            EXPECT_GT(contrast(view->versionText()), 150);

            // A dot's colour at its centre: the level's hue, clearly coloured.
            const auto dotShows = [&](const QWidget* owner, QPointF centre, HealthLevel level) {
                const QColor seen = image.pixelColor(owner->mapTo(&host, centre.toPoint()));
                const int want = StatusDot::color(dotLevel(level)).hsvHue();
                const int apart = std::abs(seen.hsvHue() - want);
                return seen.hsvSaturation() > 120 && std::min(apart, 360 - apart) < 25;
            };
            const QWidget* dot = view->summaryDot();
            const QPointF dotCentre = QRectF(dot->rect()).center();
            if (!withReport) {
                // No verdict yet: no dot where it stands, and none of the sections below.
                EXPECT_LT(image.pixelColor(dot->mapTo(&host, dotCentre.toPoint())).hsvSaturation(), 60);
                EXPECT_TRUE(view->speakersSection()->isHidden());
                continue;
            }
            EXPECT_TRUE(dotShows(dot, dotCentre, report.overall()));
            const QList<IssueRow*> issues = view->issueRows();
            ASSERT_EQ(issues.size(), report.issues.size());
            int above = -1;
            for (qsizetype n = 0; n < issues.size(); ++n) {
                const auto* issueDot = issues[n]->findChild<StatusDot*>();
                ASSERT_TRUE(issueDot);
                EXPECT_TRUE(dotShows(issueDot, QRectF(issueDot->rect()).center(), report.issues[n].level))
                    << n;
                const int top = issues[n]->mapTo(&host, QPoint(0, 0)).y();
                EXPECT_GT(top, above);
                above = top;
            }
            const QList<SpeakerHealthRow*> rows = view->speakerRows();
            ASSERT_EQ(rows.size(), report.speakers.size());
            above = view->speakersSection()->mapTo(&host, QPoint(0, 0)).y();
            for (qsizetype n = 0; n < rows.size(); ++n) {
                const HealthSpeaker& shown = report.speakers[n];
                EXPECT_EQ(rows[n]->speaker().id, shown.id);
                const QWidget* header = rows[n]->header();
                EXPECT_TRUE(dotShows(header, QPointF(4, header->height() / 2.0), report.level(shown))) << n;
                const int top = rows[n]->mapTo(&host, QPoint(0, 0)).y();
                EXPECT_GT(top, above);
                above = top;
            }
            // The open row's facts stand under its header, in ink.
            const SpeakerHealthRow* kitchen = view->speakerRow(u"RINCON_A"_s);
            ASSERT_TRUE(kitchen->facts());
            EXPECT_GT(kitchen->facts()->mapTo(&host, QPoint(0, 0)).y(),
                      kitchen->header()->mapTo(&host, QPoint(0, kitchen->header()->height())).y() - 1);
            EXPECT_GT(contrast(kitchen->facts()), 150);
        }
    }
}

} // namespace
