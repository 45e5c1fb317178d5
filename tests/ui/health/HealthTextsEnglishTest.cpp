// The health window's summary and row texts in English (render mode looks every text up in
// English): the placeholders are filled after the lookup.
#include "HealthSamples.h"

#include "core/RenderMode.h"
#include "support/QtPrinters.h"
#include "ui/health/ComputerRows.h"
#include "ui/health/HealthView.h"
#include "ui/health/SpeakerHealthRow.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Issue ids are their positions as text; the first problems entries are problems and the rest
// warnings, with titles and details left empty.
HealthReport withIssues(int problems, int warnings) {
    HealthReport report;
    for (int n = 0; n < problems + warnings; ++n) {
        HealthIssue issue;
        issue.id = QString::number(n);
        issue.level = n < problems ? HealthLevel::problem : HealthLevel::warning;
        report.issues.append(issue);
    }
    return report;
}

TEST(HealthTextsEnglish, SummaryAndRows) {
    RenderMode::setActive();
    const std::pair<std::optional<HealthReport>, QString> headlines[] = {
        {std::nullopt, u"Checking …"_s},    {withIssues(2, 3), u"2 problems"_s},
        {withIssues(1, 5), u"1 problem"_s}, {withIssues(0, 12), u"12 notes"_s},
        {withIssues(0, 1), u"1 note"_s},    {withIssues(0, 0), u"All good"_s},
    };
    // Problems are counted before warnings: 2 problems with 3 warnings reads only 2 problems,
    // warnings alone read as notes, and a count of one takes the singular.
    for (const auto& [report, text] : headlines)
        EXPECT_EQ(HealthView::headline(report), text);
    EXPECT_EQ(HealthView::reachable(std::nullopt), u"\u2013"_s);
    HealthReport report = health_samples::troubled();
    // The office and cellar samples are unreachable, leaving 4 of the 6.
    EXPECT_EQ(HealthView::reachable(report), u"4 of 6 speakers"_s);
    EXPECT_EQ(HealthView::versionLabel(u"1.4"_s), u"Tamber 1.4"_s);

    // Bath sits at 2412 MHz behind a repeater. Its 2,4 GHz keeps the comma in English, and its 50
    // ms behind a repeater rates Good rather than Very good.
    HealthSpeaker bath = report.speakers[0];
    EXPECT_EQ(SpeakerHealthRow::linkLabel(bath), u"Wi-Fi · 2,4 GHz · Channel 1 · via repeater"_s);
    EXPECT_EQ(SpeakerHealthRow::qualityLabel(bath), u"Good"_s);
    EXPECT_EQ(ComputerRows::connection(report.mac), u"Wi-Fi “Zuhause”"_s);
}

} // namespace
