/*
 * Tests the text table and its lookups. It covers the English-or-German choice from preferred
 * languages, L() giving English for exact German keys once render mode is on, the table's size,
 * order and placeholder agreement, and filling %@ placeholders. A scan of every source file under
 * src then checks that each literal handed to L(), directly or through a wrapper function, is in
 * the table. The scan runs on regular expressions over the source text. lookupWrappers finds
 * functions that pass a QString parameter to L(), Wrapper::reaches decides which files may call
 * each one, and literalText joins the matched literals into the text that is looked up.
 */
#include "core/Texts.h"
#include "core/RenderMode.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The system language is worked out once, from the environment, so German must be in place
// before main runs: under an English one the render-mode check below could not fail.
const bool germanSystem = [] {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ::setenv("LANGUAGE", "de_DE", 1);
    return true;
}();
} // namespace

using namespace Qt::StringLiterals;

// Only the first entry decides: "de" or "de-…" gives German. Anything else, including "en-DE", an
// empty list or upper-case "DE", gives English.
TEST(Language, FirstPreferredLanguageDecides) {
    struct Case {
        QStringList languages;
        bool english;
    };
    const Case cases[] = {
        {{u"de-DE"_s, u"en-US"_s}, false},
        {{u"de"_s}, false},
        {{u"de-CH"_s}, false},
        {{u"en-GB"_s, u"de-DE"_s}, true},
        {{u"fr-FR"_s}, true},
        {{u"en-DE"_s}, true},
        {{}, true},
        {{u"DE"_s}, true}, // the test is case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(Language::englishFor(c.languages), c.english) << c.languages.join(u',').toStdString();
}

TEST(L, TranslatesWholeTextsOnceRenderModeIsOn) {
    ASSERT_TRUE(germanSystem);
    // system() returning false means the environment set above gave a German system language.
    ASSERT_FALSE(Language::system()) << "this test runs under a German system language";
    // Render mode shows English whatever the system language.
    RenderMode::setActive();
    struct Case {
        QString german;
        QString shown;
    };
    // Keys match exactly: another ellipsis, a lower-case first letter or a leading space is not
    // found. An unknown text such as a room name comes back unchanged.
    const Case cases[] = {
        {u"Stumm"_s, u"Mute"_s},
        {u"Suche …"_s, u"Searching …"_s},
        {u"Suche ..."_s, u"Suche ..."_s}, // three ASCII dots are another text
        {u"Laut und leise mit der Tastatur,\nsolange Sonos spielt."_s,
         u"Louder and quieter from the keyboard,\nwhile Sonos plays."_s},
        {u"Speaker nicht erreichbar. Ein aktives VPN blockiert oft das lokale Netz."_s,
         u"Speakers unreachable. An active VPN often blocks the local network."_s},
        {u"Wohnzimmer"_s, u"Wohnzimmer"_s}, // data, not a key
        {u"stumm"_s, u"stumm"_s},           // no case folding
        {u" Stumm"_s, u" Stumm"_s},         // no trimming
    };
    for (const auto& c : cases)
        EXPECT_EQ(L(c.german), c.shown) << c.german.toStdString();
}

TEST(Texts, TableHoldsEveryPairOnceInOrderAndSpeaksOfThisComputer) {
    const auto pairs = Texts::pairs();
    // There are 161 pairs, and english() holding 161 entries means no German key was lost to a
    // duplicate.
    ASSERT_EQ(pairs.size(), 161u);
    EXPECT_EQ(QString::fromUtf16(pairs.front().german), u"Weiter"_s);
    EXPECT_EQ(QString::fromUtf16(pairs.back().german), u"„%@“ liegt in einem anderen Netz"_s);
    EXPECT_EQ(Texts::english().size(), 161) << "a German text appears twice";

    // Each pair must hold the same %@ and %d placeholders in the same order in both languages, and
    // neither side may mention Mac or macOS.
    static const QRegularExpression placeholder(u"%@|%d"_s);
    static const QRegularExpression otherSystem(u"\\bMac\\b|macOS"_s);
    for (const Texts::Pair& pair : pairs) {
        const QString german = QString::fromUtf16(pair.german);
        const QString english = QString::fromUtf16(pair.english);
        QStringList inGerman, inEnglish;
        for (const auto& m : placeholder.globalMatch(german))
            inGerman.append(m.captured());
        for (const auto& m : placeholder.globalMatch(english))
            inEnglish.append(m.captured());
        EXPECT_EQ(inGerman, inEnglish) << german.toStdString();
        EXPECT_FALSE(otherSystem.match(german).hasMatch()) << german.toStdString();
        EXPECT_FALSE(otherSystem.match(english).hasMatch()) << english.toStdString();
    }
}

TEST(Texts, FillPutsValuesIntoPlaceholdersInOrder) {
    RenderMode::setActive();
    // Values are filled in order: an extra value is ignored, a missing one leaves its %@ in place,
    // and a filled value's own %@ is not filled again.
    EXPECT_EQ(Texts::fill(L(u"%@ von %@ Lautsprechern"_s), {u"3"_s, u"4"_s}), u"3 of 4 speakers"_s);
    EXPECT_EQ(Texts::fill(u"„%@“ antwortet nicht"_s, {u"Bad"_s, u"surplus"_s}), u"„Bad“ antwortet nicht"_s);
    EXPECT_EQ(Texts::fill(u"%@ von %@"_s, {u"1"_s}), u"1 von %@"_s);
    EXPECT_EQ(Texts::fill(u"%@"_s, {u"a %@ b"_s}), u"a %@ b"_s) << "a value is not searched again";
}

namespace {

// The text of a run of C++ string literals ("a" "b", u"a"_s), with its escapes undone.
QString literalText(const QString& run) {
    // Matches each literal with an optional u or u8 prefix; group 1 is the body between the
    // quotes, escaped quotes included.
    static const QRegularExpression literal(uR"re(u?8?"((?:[^"\\]|\\.)*)")re"_s);
    QString out;
    for (const auto& m : literal.globalMatch(run)) {
        const QString body = m.captured(1);
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] != u'\\' || i + 1 == body.size()) {
                out += body[i];
                continue;
            }
            const QChar escaped = body[++i];
            out += escaped == u'n' ? QChar(u'\n') : escaped == u't' ? QChar(u'\t') : escaped;
        }
    }
    return out;
}

struct Source {
    QString path; // from "src/" on
    QString text;
};

// Reads every .cpp and .h file under TAMBER_SOURCE_DIR/src and keeps each path from "src/" on,
// e.g. ".../src/app/Panel.h" becomes "src/app/Panel.h". A file that fails to open is reported as a
// failure but is still added.
QList<Source> programSources() {
    QList<Source> sources;
    QDirIterator files(QStringLiteral(TAMBER_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            ADD_FAILURE() << path.toStdString();
        sources.append({path.mid(path.lastIndexOf(u"/src/"_s) + 1), QString::fromUtf8(file.readAll())});
    }
    return sources;
}

// Functions that hand one of their text parameters to L() unchanged, such as
//   QString text(const QString& german, ...) { return Texts::fill(L(german), ...); }
// The literals their callers pass are looked up as well: in the file that defines one, and for
// a header, in every file that includes it.
struct Wrapper {
    QString name;
    QString path;
    // A wrapper reaches its own file, and for a header, every file that includes the header's path
    // after "src/". For example, "src/x/Shared.h" is reached by #include "x/Shared.h".
    bool reaches(const Source& source) const {
        return source.path == path ||
               (path.endsWith(u".h"_s) && source.text.contains(u"#include \""_s + path.mid(4) + u'"'));
    }
};

QList<Wrapper> lookupWrappers(const QList<Source>& sources) {
    // Matches a name and a first parameter of type QString, optionally const and &. The rest of
    // the list may hold no ; { ) other than {} defaults, and an optional const may follow. A
    // brace-free body must then call L() with that same parameter, checked through backreference
    // \2. Only the first parameter is considered.
    static const QRegularExpression definition(
        uR"re(\b(\w+)\s*\(\s*(?:const\s+)?QString\s*&?\s*(\w+)(?:[^;{)]|\{\})*\)\s*(?:const\s*)?\{[^{}]*?\bL\(\s*\2\s*\))re"_s);
    QList<Wrapper> wrappers;
    for (const Source& source : sources)
        for (const auto& m : definition.globalMatch(source.text))
            if (m.captured(1) != u"L"_s)
                wrappers.append({m.captured(1), source.path});
    return wrappers;
}

} // namespace

TEST(Texts, FindsLookupsThroughWrappersWhereTheyAreSeen) {
    // plain returns its parameter without L(), so it is no wrapper. title takes its QString by
    // value and still matches. Other.cpp includes Example.h, but text is defined in Example.cpp,
    // so it does not reach there.
    const QList<Source> sources{
        {u"src/x/Example.cpp"_s, u"QString text(const QString& german, const QStringList& a = {}) {\n"
                                 u"    return Texts::fill(L(german), a);\n}\n"
                                 u"QString plain(const QString& s) { return s; }\n"_s},
        {u"src/x/Shared.h"_s, u"inline QString title(QString t) { return L(t); }\n"_s},
        {u"src/y/User.cpp"_s, u"#include \"x/Shared.h\"\n"_s},
        {u"src/y/Other.cpp"_s, u"#include \"x/Example.h\"\n"_s},
    };
    const QList<Wrapper> wrappers = lookupWrappers(sources);
    ASSERT_EQ(wrappers.size(), 2);
    EXPECT_EQ(wrappers[0].name, u"text"_s);
    EXPECT_EQ(wrappers[1].name, u"title"_s);
    EXPECT_TRUE(wrappers[0].reaches(sources[0]));
    EXPECT_FALSE(wrappers[0].reaches(sources[3]));
    EXPECT_TRUE(wrappers[1].reaches(sources[2]));
    EXPECT_FALSE(wrappers[1].reaches(sources[3]));
}

// Every fixed text handed to L() anywhere in the program, directly or through a function that
// hands its text parameter to L(), has its English form in the table.
TEST(Texts, EveryLookedUpTextOfTheProgramIsInTheTable) {
    const QList<Source> sources = programSources();
    const QList<Wrapper> wrappers = lookupWrappers(sources);
    QSet<QString> missing;
    int found = 0;
    for (const Source& source : sources) {
        // For each file, the callees are L plus the escaped names of the wrappers that reach it,
        // joined into one alternation.
        QStringList callees{u"L"_s};
        for (const Wrapper& wrapper : wrappers)
            if (wrapper.reaches(source))
                callees.append(QRegularExpression::escape(wrapper.name));
        // A call is a callee name and "(", optionally QStringLiteral(, QString::fromUtf8( or
        // QLatin1String(, then one or more adjacent literals. A call whose argument is a variable
        // or an expression is not matched, so it is not checked.
        const QRegularExpression call(
            uR"re(\b(?:)re"_s + callees.join(u'|') +
            uR"re()\(\s*(?:QStringLiteral\(|QString::fromUtf8\(|QLatin1String\()?\s*((?:u?8?"(?:[^"\\]|\\.)*"\s*)+))re"_s);
        for (const auto& m : call.globalMatch(source.text)) {
            ++found;
            const QString text = literalText(m.captured(1));
            if (!Texts::english().contains(text))
                missing.insert(u"  \""_s + text + u"\"  (in "_s + source.path + u")"_s);
        }
    }
    // Without this check, a pattern that stopped matching would find nothing missing and pass.
    EXPECT_GT(found, 0) << "no L() call found: the pattern no longer matches the code";
    // Sorted so the failure message lists the missing texts in a stable order.
    QStringList lines(missing.cbegin(), missing.cend());
    lines.sort();
    EXPECT_TRUE(missing.isEmpty()) << "texts looked up without an English form in core/Texts.cpp:\n"
                                   << lines.join(u'\n').toStdString();
}
