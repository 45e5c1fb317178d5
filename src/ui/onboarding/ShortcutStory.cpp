/*
 * Turns the clock into the shortcut illustration's key presses and the opening of its panel, and
 * splits a shortcut label into key caps. Time is measured from the page's entry plus the lead-in
 * and folded into one cycle. Each key follows its chord's rise and fall, and the panel waits until
 * the last key of a chord has gone down.
 */
#include "ui/onboarding/ShortcutStory.h"

#include "ui/onboarding/StageClock.h"

#include <algorithm>
#include <array>
#include <cmath>

double ShortcutStory::start = 0;

QStringList ShortcutStory::keys(const QString& label) {
    static const std::array<QString, 4> words{QStringLiteral("Ctrl+"), QStringLiteral("Alt+"),
                                              QStringLiteral("Shift+"), QStringLiteral("Super+")};
    static const QString glyphs = QStringLiteral("⌃⌥⇧⌘");
    QStringList out;
    qsizetype at = 0;
    // Example: "Ctrl+Shift+K" gives Ctrl, Shift and K; "⌘K" gives ⌘ and K.
    while (at < label.size()) {
        if (glyphs.contains(label.at(at))) {
            out.append(QString(label.at(at)));
            ++at;
            continue;
        }
        const auto word = std::find_if(words.begin(), words.end(), [&](const QString& w) {
            return QStringView(label).sliced(at).startsWith(w);
        });
        // The first character that is neither a glyph nor a known prefix ends the run of
        // modifiers.
        if (word == words.end())
            break;
        // chopped(1) drops the trailing plus, so the cap reads "Ctrl".
        out.append(word->chopped(1));
        at += word->size();
    }
    if (at < label.size())
        out.append(label.sliced(at));
    return out;
}

double ShortcutStory::panel() const {
    if (!active)
        return 1;
    const double u = t - start - leadIn;
    if (u < 0)
        return 0;
    const double phase = std::fmod(u, cycle);
    // With three keys last is 0.22, so the panel starts opening 0.72 s into the cycle and starts
    // closing at 3.12 s.
    const double last = keyDelay * (count - 1);
    if (phase < openChord + last)
        return 0;
    if (phase < closeChord + last)
        return StageClock::rise((phase - (openChord + last)) / opening);
    return StageClock::fall((phase - (closeChord + last)) / closing);
}

double ShortcutStory::chord(double begin, int index, double phase) const {
    const double down = begin + keyDelay * index;
    // All keys of a chord lift together, hold seconds after the last key went down, so earlier
    // keys stay down longer. With three keys, key 0 goes down at 0.5, lifts at 1.0 and is fully up
    // at 1.15.
    const double up = begin + keyDelay * (count - 1) + hold;
    if (phase < down || phase > up + travelUp)
        return 0;
    if (phase < up)
        return StageClock::rise((phase - down) / travelDown);
    return StageClock::fall((phase - up) / travelUp);
}

double ShortcutStory::key(int index) const {
    const double u = t - start - leadIn;
    if (!active || u < 0)
        return 0;
    const double phase = std::fmod(u, cycle);
    return std::max(chord(openChord, index, phase), chord(closeChord, index, phase));
}
