#include "platform/SettingsStore.h"

#include "core/Clock.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Warnings of the settings store while an instance lives.
class SettingsWarnings {
public:
    SettingsWarnings() { previous_ = qInstallMessageHandler(&SettingsWarnings::handle); }
    ~SettingsWarnings() { qInstallMessageHandler(previous_); }
    SettingsWarnings(const SettingsWarnings&) = delete;
    SettingsWarnings& operator=(const SettingsWarnings&) = delete;
    static QStringList& lines() {
        static QStringList seen;
        return seen;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && QByteArrayView(context.category) == "studio.quietforge.tamber.settings")
            lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// Fills the file system of `path` until it takes no more, then frees `spare` bytes again.
bool fillDisk(const QString& path, qint64 spare) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), block.size());
        if (n <= 0)
            break;
        size += n;
    }
    const bool full = errno == ENOSPC && ::ftruncate(fd, std::max<qint64>(0, size - spare)) == 0;
    ::close(fd);
    return full;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/tamber/settings.json"); }
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) const {
        QDir().mkpath(dir.path() + QStringLiteral("/tamber"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(SettingsStoreTest, EveryFormRoundTripsAcrossInstances) {
    const QStringList oneElement{QStringLiteral("192.168.1.20")};
    const QMap<QString, QString> map{{QStringLiteral("RINCON_1"), QStringLiteral("Küche")}};
    const QByteArray data("\x00\x01\xffjson", 7);
    {
        SettingsStore store(path());
        store.setBool(QStringLiteral("onboarded"), true);
        store.setNumber(QStringLiteral("hotkeyCode"), 49);
        store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("Space"));
        store.setTextList(QStringLiteral("knownHosts"), oneElement);
        store.setTextMap(QStringLiteral("groupNames"), map);
        store.setData(QStringLiteral("lastGroups"), data);
        store.setTextList(QStringLiteral("roomOrder"), {});
    }
    SettingsStore again(path());
    EXPECT_EQ(again.boolValue(QStringLiteral("onboarded")), true);
    EXPECT_EQ(again.number(QStringLiteral("hotkeyCode")), 49.0);
    EXPECT_EQ(again.text(QStringLiteral("hotkeyKey")), QStringLiteral("Space"));
    EXPECT_EQ(again.textList(QStringLiteral("knownHosts")), oneElement); // one element stays a list
    EXPECT_EQ(again.textMap(QStringLiteral("groupNames")), map);
    EXPECT_EQ(again.data(QStringLiteral("lastGroups")), data);
    EXPECT_EQ(again.textList(QStringLiteral("roomOrder")), QStringList());
}

TEST_F(SettingsStoreTest, AValueOfAnotherFormReadsAsAbsent) {
    SettingsStore store(path());
    store.setText(QStringLiteral("onboarded"), QStringLiteral("true"));
    store.setTextList(QStringLiteral("mixed"), {QStringLiteral("a")});
    store.setData(QStringLiteral("blob"), QByteArray("x"));
    EXPECT_FALSE(store.boolValue(QStringLiteral("onboarded")));
    EXPECT_FALSE(store.number(QStringLiteral("onboarded")));
    EXPECT_FALSE(store.textList(QStringLiteral("onboarded")));
    EXPECT_FALSE(store.textMap(QStringLiteral("mixed")));
    EXPECT_FALSE(store.textMap(QStringLiteral("blob")));
    EXPECT_FALSE(store.data(QStringLiteral("mixed")));
    EXPECT_FALSE(store.text(QStringLiteral("missing")));

    writeFile(R"({"knownHosts": ["a", 3], "groupNames": {"x": 1}})");
    SettingsStore mixed(path());
    EXPECT_FALSE(mixed.textList(QStringLiteral("knownHosts")));
    EXPECT_FALSE(mixed.textMap(QStringLiteral("groupNames")));
}

TEST_F(SettingsStoreTest, MapsOfTextMapsAreWholeOrAbsent) {
    const QMap<QString, QMap<QString, QString>> memory{
        {QStringLiteral("RINCON_1"),
         {{QStringLiteral("name"), QStringLiteral("Küche")},
          {QStringLiteral("host"), QStringLiteral("10.0.0.2")}}},
        {QStringLiteral("RINCON_2"), {}}};
    {
        SettingsStore store(path());
        store.setTextMaps(QStringLiteral("healthKnownSpeakers"), memory);
    }
    SettingsStore again(path());
    EXPECT_EQ(again.textMaps(QStringLiteral("healthKnownSpeakers")), memory);
    EXPECT_FALSE(again.textMap(QStringLiteral("healthKnownSpeakers")));

    writeFile(R"({"one": {"a": {"x": "y"}, "b": "flat"}, "two": {"a": {"x": 1}}, "three": ["a"],
                 "blob": {"$base64": "eA=="}})");
    SettingsStore mixed(path());
    for (const char* key : {"one", "two", "three", "blob"})
        EXPECT_FALSE(mixed.textMaps(QString::fromLatin1(key))) << key;
}

TEST_F(SettingsStoreTest, ACorruptFileIsKeptAsideAndNeverOverwritten) {
    writeFile("{\"knownHosts\": [\"10.0.0.2\"");
    SettingsStore store(path());
    EXPECT_FALSE(store.textList(QStringLiteral("knownHosts")));
    store.setBool(QStringLiteral("onboarded"), true);
    store.flush();

    const QStringList aside = QDir(dir.path() + QStringLiteral("/tamber"))
                                  .entryList({QStringLiteral("settings.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.path() + QStringLiteral("/tamber/") + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"knownHosts\": [\"10.0.0.2\""));
    EXPECT_EQ(SettingsStore(path()).boolValue(QStringLiteral("onboarded")), true);
}

TEST_F(SettingsStoreTest, AnInterruptedWriteLeavesThePreviousFileWhole) {
    {
        SettingsStore store(path());
        store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("K"));
    }
    const QByteArray before = fileBytes();
    // What a crash in the middle of a write leaves behind: a partial temporary file beside it.
    QFile partial(path() + SettingsStore::temporaryInfix + QStringLiteral("Xa81kq"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write("{\"hotkeyKey\": \"J\", \"onboar");
    partial.close();

    // Not the temporary of a write (the user's own copies among them): kept.
    const QStringList others{QStringLiteral(".bak"),
                             QStringLiteral(".backup"),
                             QStringLiteral(".2024v1"),
                             QStringLiteral(".Xa81kq"),
                             QStringLiteral(".corrupt-20261210-101010-001"),
                             SettingsStore::temporaryInfix + QStringLiteral("Xa81kq~")};
    for (const QString& name : others) {
        QFile other(path() + name);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }

    SettingsStore store(path());
    EXPECT_EQ(store.text(QStringLiteral("hotkeyKey")), QStringLiteral("K"));
    EXPECT_EQ(fileBytes(), before);
    // The temporary is removed at start, so that they cannot pile up.
    const QStringList left = QDir(dir.path() + QStringLiteral("/tamber")).entryList(QDir::Files);
    QSet<QString> expected{QStringLiteral("settings.json")};
    for (const QString& name : others)
        expected.insert(QStringLiteral("settings.json") + name);
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()), expected);
    store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("L"));
    store.flush();
    EXPECT_TRUE(QJsonDocument::fromJson(fileBytes()).isObject());
}

TEST_F(SettingsStoreTest, UnknownKeysOfANewerVersionAreKept) {
    writeFile(R"({"futureFeature": {"nested": [1, 2, {"deep": true}]}, "onboarded": false})");
    SettingsStore store(path());
    store.setBool(QStringLiteral("onboarded"), true);
    store.flush();
    const QJsonObject saved = QJsonDocument::fromJson(fileBytes()).object();
    EXPECT_EQ(saved.value(QStringLiteral("futureFeature"))
                  .toObject()
                  .value(QStringLiteral("nested"))
                  .toArray()
                  .size(),
              3);
    EXPECT_TRUE(saved.value(QStringLiteral("onboarded")).toBool());
}

TEST_F(SettingsStoreTest, AnUnusableFolderRunsWithDefaultsInMemory) {
    writeFile("");
    // A plain file where the folder should be: nothing can be written below it.
    const QString blocked = path() + QStringLiteral("/settings.json");
    SettingsStore store(blocked);
    store.setBool(QStringLiteral("onboarded"), true);
    EXPECT_EQ(store.boolValue(QStringLiteral("onboarded")), true);
    EXPECT_FALSE(QFile::exists(blocked));
}

// A settings file that cannot be read is never replaced, so nothing is saved: the terminal hears
// that once, and the changes hold for the run.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsLeftAsItIsAndSaysSo) {
    ASSERT_TRUE(QDir().mkpath(path())); // a folder: it cannot be read as a file, not even by root
    SettingsWarnings warnings;
    SettingsWarnings::lines().clear();
    SettingsStore store(path());
    store.setBool(QStringLiteral("onboarded"), true);
    store.flush();
    store.setBool(QStringLiteral("onboarded"), false);
    store.flush();
    EXPECT_EQ(store.boolValue(QStringLiteral("onboarded")), false);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    ASSERT_EQ(SettingsWarnings::lines().size(), 1) << SettingsWarnings::lines().join(u'\n').toStdString();
    EXPECT_TRUE(SettingsWarnings::lines().first().contains(QStringLiteral("not saved")))
        << SettingsWarnings::lines().first().toStdString();
}

TEST_F(SettingsStoreTest, NonFiniteNumbersAreNeverWritten) {
    SettingsStore store(path());
    store.setNumber(QStringLiteral("n"), 1.5);
    store.setNumber(QStringLiteral("n"), std::numeric_limits<double>::infinity());
    store.flush();
    EXPECT_EQ(SettingsStore(path()).number(QStringLiteral("n")), 1.5);
}

// Setters that change nothing write nothing; changes are written together a moment later, or
// at once by flush(), and at the latest when the application is about to quit.
TEST_F(SettingsStoreTest, OnlyChangesAreWrittenTogetherAndFlushedAtQuit) {
    SettingsStore store(path());
    for (int i = 0; i < 100; ++i)
        store.setNumber(QStringLiteral("volume"), i);
    store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("K"));
    EXPECT_FALSE(QFile::exists(path())) << "not written at every change";
    ASSERT_TRUE(store.hasPendingChanges());
    ASSERT_TRUE(test::waitUntil([&] { return !store.hasPendingChanges(); }));
    const QJsonObject saved = QJsonDocument::fromJson(fileBytes()).object();
    EXPECT_EQ(saved.value(QStringLiteral("volume")).toDouble(), 99);
    EXPECT_EQ(saved.value(QStringLiteral("hotkeyKey")).toString(), QStringLiteral("K"));

    // The same values again: nothing to write.
    store.setNumber(QStringLiteral("volume"), 99);
    store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("K"));
    store.setData(QStringLiteral("lastGroups"), "abc");
    store.flush();
    store.setData(QStringLiteral("lastGroups"), "abc");
    store.remove(QStringLiteral("missing"));
    EXPECT_FALSE(store.hasPendingChanges());

    store.setBool(QStringLiteral("onboarded"), true);
    ASSERT_TRUE(store.hasPendingChanges());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_EQ(SettingsStore(path()).boolValue(QStringLiteral("onboarded")), true);
}

// A file far larger than any settings this program writes is not read (that would hold up the
// start): it is kept aside whole and the store starts empty.
TEST_F(SettingsStoreTest, AnOversizedFileIsKeptAsideUnread) {
    QByteArray huge = R"({"onboarded": true, "padding": ")";
    huge += QByteArray(SettingsStore::maxFileSize, 'p') + "\"}";
    writeFile(huge);
    SettingsStore store(path());
    EXPECT_FALSE(store.boolValue(QStringLiteral("onboarded")));
    const QStringList aside = QDir(dir.path() + QStringLiteral("/tamber"))
                                  .entryList({QStringLiteral("settings.json.too-large-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/tamber/") + aside.first()).size(), huge.size());
    store.setBool(QStringLiteral("onboarded"), false);
    store.flush();
    EXPECT_EQ(SettingsStore(path()).boolValue(QStringLiteral("onboarded")), false);

    // A file of exactly the limit is still read.
    writeFile(huge.left(SettingsStore::maxFileSize - 2) + "\"}");
    EXPECT_EQ(SettingsStore(path()).boolValue(QStringLiteral("onboarded")), true);
}

// The entries of a folder, symbolic links among them.
QSet<QString> entries(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    return {names.begin(), names.end()};
}

// `text` with "@" standing for the folder `root`.
QString inRoot(const QTemporaryDir& root, const QString& text) {
    return QString(text).replace(u'@', root.path());
}

// Makes a symbolic link at `where` in `root` that holds `target` ("@" for the folder `root`).
bool makeLink(const QTemporaryDir& root, const QString& where, const QString& target) {
    return ::symlink(QFile::encodeName(inRoot(root, target)).constData(),
                     QFile::encodeName(root.filePath(where)).constData()) == 0;
}

// A settings file that is a symbolic link (into a folder of dotfiles, say) stays a link: the
// file at its end is read, gets every change, and is where the temporaries are; also when the
// link is relative, goes on through another link, or points at a file not made yet.
TEST_F(SettingsStoreTest, ASymbolicLinkStaysALinkAndTheFileAtItsEndGetsTheChanges) {
    struct Case {
        const char* name;
        // Each link's place and what it holds, "@" for the test's folder.
        QList<std::pair<QString, QString>> links;
        QString file; // where the settings belong
        bool exists;
    };
    const QString settings = QStringLiteral("tamber/settings.json");
    const Case cases[] = {
        {"absolute",
         {{settings, QStringLiteral("@/dotfiles/tamber.json")}},
         QStringLiteral("dotfiles/tamber.json"),
         true},
        {"relative",
         {{settings, QStringLiteral("../dotfiles/tamber.json")}},
         QStringLiteral("dotfiles/tamber.json"),
         true},
        {"a chain",
         {{settings, QStringLiteral("../dotfiles/current")},
          {QStringLiteral("dotfiles/current"), QStringLiteral("@/dotfiles/v2/tamber.json")}},
         QStringLiteral("dotfiles/v2/tamber.json"),
         true},
        {"to a file not made yet",
         {{settings, QStringLiteral("../dotfiles/new/tamber.json")}},
         QStringLiteral("dotfiles/new/tamber.json"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString path = root.filePath(settings);
        const QString file = root.filePath(c.file);
        const QString stale = file + SettingsStore::temporaryInfix + QStringLiteral("Ab12Cd");
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("tamber"))));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("dotfiles"))));
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            for (const QString& name : {file, stale}) {
                QFile f(name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(R"({"onboarded": false, "futureFeature": 1})");
            }
        }
        for (const auto& [where, target] : c.links)
            ASSERT_TRUE(makeLink(root, where, target)) << where.toStdString();
        {
            SettingsStore store(path);
            EXPECT_EQ(store.boolValue(QStringLiteral("onboarded")),
                      c.exists ? std::optional(false) : std::nullopt);
            store.setBool(QStringLiteral("onboarded"), true);
            store.flush();
            EXPECT_FALSE(store.hasPendingChanges());
        }
        for (const auto& link : c.links)
            EXPECT_TRUE(QFileInfo(root.filePath(link.first)).isSymLink()) << link.first.toStdString();
        EXPECT_EQ(entries(root.filePath(QStringLiteral("tamber"))),
                  QSet<QString>{QStringLiteral("settings.json")});
        EXPECT_EQ(entries(QFileInfo(file).absolutePath()), QSet<QString>{QFileInfo(file).fileName()});
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(written.readAll()).object();
        EXPECT_EQ(saved.value(QStringLiteral("onboarded")), QJsonValue(true));
        EXPECT_EQ(saved.contains(QStringLiteral("futureFeature")), c.exists);
    }
}

// A file that does not parse at the end of a link is kept aside beside itself; the link stays
// and the next write makes a new file where it points.
TEST_F(SettingsStoreTest, ACorruptFileAtTheEndOfALinkIsKeptAsideWhereItIs) {
    const QString dotfiles = dir.filePath(QStringLiteral("dotfiles"));
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("tamber"))));
    QFile broken(dotfiles + QStringLiteral("/tamber.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"onboarded\": tru");
    broken.close();
    ASSERT_EQ(::symlink("../dotfiles/tamber.json", QFile::encodeName(path()).constData()), 0);

    SettingsStore store(path());
    EXPECT_FALSE(store.contains(QStringLiteral("onboarded")));
    store.setBool(QStringLiteral("onboarded"), true);
    store.flush();

    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(entries(dir.filePath(QStringLiteral("tamber"))),
              QSet<QString>{QStringLiteral("settings.json")});
    const QStringList aside =
        QDir(dotfiles).entryList({QStringLiteral("tamber.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dotfiles + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"onboarded\": tru"));
    EXPECT_EQ(SettingsStore(dotfiles + QStringLiteral("/tamber.json")).boolValue(QStringLiteral("onboarded")),
              true);
}

// Links that go round in a circle lead to no file. The store starts without settings, says once
// on the terminal that it cannot save them and why, leaves every link as it is, and keeps the
// changes pending, tried again by itself. Once the links lead to a file, the next try keeps
// what that file holds and puts the run's changes on top of it.
TEST_F(SettingsStoreTest, LinksThatGoRoundKeepTheChangesUntilTheyLeadToAFile) {
    struct Case {
        const char* name;
        // Each link's place and what it holds, "@" for the test's folder.
        QList<std::pair<QString, QString>> links;
    };
    const QString settings = QStringLiteral("tamber/settings.json");
    const QString dotfile = QStringLiteral("dotfiles/tamber.json");
    const Case cases[] = {
        {"to itself", {{settings, QStringLiteral("settings.json")}}},
        {"to each other",
         {{settings, QStringLiteral("../dotfiles/tamber.json")},
          {dotfile, QStringLiteral("@/tamber/settings.json")}}},
        {"on to one that points at itself",
         {{settings, QStringLiteral("../dotfiles/tamber.json")}, {dotfile, QStringLiteral("tamber.json")}}},
    };
    Clock::useManual();
    const auto realClock = qScopeGuard([] { Clock::useReal(); });
    SettingsWarnings warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWarnings::lines().clear();
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("tamber"))));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("dotfiles"))));
        QMap<QString, QString> held; // each link's place and the target it holds
        for (const auto& [where, target] : c.links) {
            held.insert(where, inRoot(root, target));
            ASSERT_TRUE(makeLink(root, where, target)) << where.toStdString();
        }
        const auto linksAsMade = [&] {
            for (auto it = held.cbegin(); it != held.cend(); ++it) {
                QByteArray text(4096, '\0');
                const ssize_t length = ::readlink(QFile::encodeName(root.filePath(it.key())).constData(),
                                                  text.data(), text.size());
                EXPECT_EQ(QFile::decodeName(text.left(std::max<ssize_t>(length, 0))), it.value())
                    << it.key().toStdString();
            }
            EXPECT_EQ(entries(root.filePath(QStringLiteral("tamber"))),
                      QSet<QString>{QStringLiteral("settings.json")});
        };

        auto store = std::make_unique<SettingsStore>(root.filePath(settings));
        EXPECT_FALSE(store->contains(QStringLiteral("onboarded")));
        store->setBool(QStringLiteral("onboarded"), true);
        store->setText(QStringLiteral("hotkeyKey"), QStringLiteral("L"));
        store->setNumber(QStringLiteral("volume"), 40);
        store->remove(QStringLiteral("volume"));
        store->flush();
        for (const auto wait : {1s, 2s}) {
            EXPECT_TRUE(store->hasPendingChanges());
            EXPECT_EQ(Clock::pendingCount(), 1) << "a try is due";
            Clock::advance(wait);
        }
        store->flush(); // as at exit
        EXPECT_TRUE(store->hasPendingChanges());
        linksAsMade();
        ASSERT_EQ(SettingsWarnings::lines().size(), 1) << SettingsWarnings::lines().join(u'\n').toStdString();
        const QString warning = SettingsWarnings::lines().first();
        EXPECT_TRUE(warning.contains(QStringLiteral("cannot be saved"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QString::fromLocal8Bit(std::strerror(ELOOP)))) << warning.toStdString();

        // The user points the last link at a file with settings of its own.
        const QString mended = c.links.last().first;
        ASSERT_TRUE(QFile::remove(root.filePath(mended)));
        QFile file(root.filePath(dotfile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"hotkeyKey": "K", "volume": 12, "futureFeature": 1})");
        file.close();
        if (mended != dotfile) {
            held[mended] = root.filePath(dotfile);
            ASSERT_TRUE(makeLink(root, mended, root.filePath(dotfile)));
        } else {
            held.remove(mended);
        }
        Clock::advance(SettingsStore::longestRetry);
        EXPECT_FALSE(store->hasPendingChanges()) << "tried again by itself";
        store.reset();
        linksAsMade();
        EXPECT_EQ(SettingsWarnings::lines().size(), 1) << SettingsWarnings::lines().join(u'\n').toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_TRUE(saved == QJsonObject({{QStringLiteral("onboarded"), true},
                                          {QStringLiteral("hotkeyKey"), QStringLiteral("L")},
                                          {QStringLiteral("futureFeature"), 1}}))
            << QJsonDocument(saved).toJson(QJsonDocument::Compact).toStdString();
    }
}

// A settings folder that cannot be reached at start (a symbolic link to a drive not mounted yet
// or a folder not synced yet, links that go round in a circle) hides the settings behind it.
// The store says once why it cannot save them, makes no folder at the link's far end, and keeps
// the changes pending; once the folder is reached, the file there keeps every key this run did
// not change. A folder that is simply missing is made by the write, silently, and a file that
// appeared there meanwhile is read first all the same.
TEST_F(SettingsStoreTest, AFolderBehindLinksThatLeadNowhereKeepsItsSettingsOnceItIsThere) {
    struct Case {
        const char* name;
        // Each link's place and what it holds, "@" for the test's folder.
        QList<std::pair<QString, QString>> links;
        QString settings; // the settings path the program uses
        QString folder;   // where the user's settings folder turns up
        // Makes the links lead to `folder` once it is there.
        QList<std::pair<QString, QString>> mended;
        QStringList warned; // what the one warning names; none expected when empty
    };
    const Case cases[] = {
        {"a link to a folder not there yet",
         {{QStringLiteral("config/tamber"), QStringLiteral("@/drive/tamber")}},
         QStringLiteral("config/tamber/settings.json"),
         QStringLiteral("drive/tamber"),
         {},
         {QStringLiteral("@/config/tamber is a symbolic link to @/drive/tamber, where there is no folder")}},
        {"a folder above behind a relative link to nothing",
         {{QStringLiteral("config"), QStringLiteral("sync/config")}},
         QStringLiteral("config/tamber/settings.json"),
         QStringLiteral("sync/config/tamber"),
         {},
         {QStringLiteral("@/config/tamber lies behind the symbolic link @/config to sync/config, where there "
                         "is no folder")}},
        {"links that go round, mended",
         {{QStringLiteral("config/tamber"), QStringLiteral("@/config/other")},
          {QStringLiteral("config/other"), QStringLiteral("tamber")}},
         QStringLiteral("config/tamber/settings.json"),
         QStringLiteral("dotfiles/tamber"),
         {{QStringLiteral("config/other"), QStringLiteral("@/dotfiles/tamber")}},
         {QStringLiteral("@/config/tamber is a symbolic link that goes round in a circle"),
          QString::fromLocal8Bit(std::strerror(ELOOP))}},
        {"no folder yet and no link",
         {},
         QStringLiteral("config/tamber/settings.json"),
         QStringLiteral("config/tamber"),
         {},
         {}},
    };
    Clock::useManual();
    const auto realClock = qScopeGuard([] { Clock::useReal(); });
    SettingsWarnings warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsWarnings::lines().clear();
        QTemporaryDir root;
        const auto makeLinks = [&](const QList<std::pair<QString, QString>>& links) {
            for (const auto& [where, target] : links) {
                QFile::remove(root.filePath(where));
                ASSERT_TRUE(makeLink(root, where, target)) << where.toStdString();
            }
        };
        if (c.links.isEmpty() || c.links.first().first != QStringLiteral("config")) {
            ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("config"))));
        }
        makeLinks(c.links);

        auto store = std::make_unique<SettingsStore>(root.filePath(c.settings));
        EXPECT_FALSE(store->contains(QStringLiteral("counter")));
        store->setNumber(QStringLiteral("counter"), 4);
        store->setNumber(QStringLiteral("gone"), 1);
        store->remove(QStringLiteral("gone"));
        if (!c.links.isEmpty()) {
            store->flush();
            for (const auto wait : {1s, 2s}) {
                EXPECT_TRUE(store->hasPendingChanges());
                Clock::advance(wait);
            }
            store->flush(); // as at exit
            EXPECT_TRUE(store->hasPendingChanges());
            EXPECT_FALSE(QFileInfo::exists(root.filePath(c.folder))) << "no folder made beyond a link";
        }

        // The user's folder turns up, with settings of its own.
        ASSERT_TRUE(QDir().mkpath(root.filePath(c.folder)));
        QFile file(root.filePath(c.folder + QStringLiteral("/settings.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"counter": 3, "keep": "yes", "gone": 7})");
        file.close();
        makeLinks(c.mended);
        Clock::advance(SettingsStore::longestRetry);
        store->flush();
        EXPECT_FALSE(store->hasPendingChanges());
        EXPECT_EQ(store->text(QStringLiteral("keep")), QStringLiteral("yes"));
        store.reset();

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_TRUE(saved == QJsonObject({{QStringLiteral("counter"), 4},
                                          {QStringLiteral("keep"), QStringLiteral("yes")}}))
            << QJsonDocument(saved).toJson(QJsonDocument::Compact).toStdString();
        for (const auto& [where, target] : c.links + c.mended)
            EXPECT_TRUE(QFileInfo(root.filePath(where)).isSymLink()) << where.toStdString();
        const QStringList& lines = SettingsWarnings::lines();
        ASSERT_EQ(lines.size(), c.warned.isEmpty() ? 0 : 1) << lines.join(u'\n').toStdString();
        for (const QString& part : c.warned)
            EXPECT_TRUE(lines.first().contains(inRoot(root, part))) << lines.first().toStdString();
        if (!c.warned.isEmpty()) {
            EXPECT_TRUE(lines.first().contains(QStringLiteral("cannot be saved")))
                << lines.first().toStdString();
        }
    }
}

} // namespace

namespace {

// The store on a real, nearly full and then full file system: a small tmpfs mounted in a mount
// namespace of the test's own. Each test runs itself again in there.
constexpr const char* smallDiskVariable = "TAMBER_TEST_SMALL_DISK";

// In the test's own run: runs the current test again on a small disk of its own and takes on
// its outcome, leaving `root` empty. In that second run: sets `root` to the small disk.
void onSmallDisk(std::optional<QString>& root) {
    const QByteArray smallDisk = qgetenv(smallDiskVariable);
    if (!smallDisk.isEmpty()) {
        root = QString::fromLocal8Bit(smallDisk);
        return;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(smallDiskVariable), mountPoint.path());
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\" 2>/dev/null || exit 77; exec \"$@\"");
    inner.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script, mountPoint.path(),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    if (!inner.waitForStarted())
        GTEST_SKIP() << "unshare is not available: cannot make a small file system for this test";
    ASSERT_TRUE(inner.waitForFinished(60000));
    const QByteArray output = inner.readAll();
    if (inner.exitCode() == 77 || output.contains("unshare failed"))
        GTEST_SKIP() << "this machine allows no private mount namespace with a tmpfs:\n"
                     << output.constData();
    EXPECT_EQ(inner.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(SettingsStoreDiskTest, AFailedWriteKeepsTheWholePreviousFileAndIsTriedAgain) {
    std::optional<QString> smallDisk;
    onSmallDisk(smallDisk);
    if (!smallDisk)
        return;
    // The store's own retries wait on the clock: here they come only where the test says.
    Clock::useManual();

    const QString root = *smallDisk;
    const QString path = root + QStringLiteral("/tamber/settings.json");
    const QString filler = root + QStringLiteral("/filler");
    const auto fileBytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto leftBeside = [&] {
        return QDir(root + QStringLiteral("/tamber")).entryList(QDir::Files | QDir::Hidden);
    };
    SettingsWarnings warnings;
    SettingsWarnings::lines().clear();

    auto store = std::make_unique<SettingsStore>(path);
    store->setText(QStringLiteral("hotkeyKey"), QStringLiteral("K"));
    store->flush();
    const QByteArray before = fileBytes();
    ASSERT_TRUE(QJsonDocument::fromJson(before).isObject());

    // Some space left, but less than the new document needs: the disk takes part of it.
    ASSERT_TRUE(fillDisk(filler, 4096));
    const QString large(3 * 4096, u'x');
    store->setText(QStringLiteral("notes"), large);
    store->flush();
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(leftBeside(), QStringList{QStringLiteral("settings.json")});
    EXPECT_TRUE(store->hasPendingChanges());

    // No space at all, and a small change: nothing may reach the file either.
    ASSERT_TRUE(fillDisk(filler + QStringLiteral("2"), 0));
    store->setBool(QStringLiteral("onboarded"), true);
    store->flush();
    store->flush();
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(leftBeside(), QStringList{QStringLiteral("settings.json")});
    EXPECT_TRUE(store->hasPendingChanges());
    EXPECT_EQ(SettingsWarnings::lines().size(), 1) << SettingsWarnings::lines().join(u'\n').toStdString();

    // Space again: the next change writes everything that was pending.
    ASSERT_TRUE(QFile::remove(filler) && QFile::remove(filler + QStringLiteral("2")));
    store->setNumber(QStringLiteral("volume"), 12);
    ASSERT_TRUE(test::waitUntil([&] { return !store->hasPendingChanges(); }));
    SettingsStore again(path);
    EXPECT_EQ(again.text(QStringLiteral("notes")), large);
    EXPECT_EQ(again.boolValue(QStringLiteral("onboarded")), true);
    EXPECT_EQ(again.number(QStringLiteral("volume")), 12.0);

    // At exit: a change made while the disk was full is written by the last flush.
    ASSERT_TRUE(fillDisk(filler, 0));
    store->setText(QStringLiteral("hotkeyKey"), QStringLiteral("L"));
    store->flush();
    ASSERT_TRUE(QFile::remove(filler));
    store.reset();
    EXPECT_EQ(SettingsStore(path).text(QStringLiteral("hotkeyKey")), QStringLiteral("L"));
    Clock::useReal();
}

// A failed write is tried again by itself, with no further change: after 1 s, then 2, 4 … s,
// at most a minute apart, so that a full disk is not hammered. Each round frees the disk after
// a number of failed tries and finds the write exactly where the next try is due.
TEST(SettingsStoreDiskTest, AFailedWriteIsTriedAgainByItselfLessAndLessOften) {
    std::optional<QString> smallDisk;
    onSmallDisk(smallDisk);
    if (!smallDisk)
        return;
    Clock::useManual();
    const QString path = *smallDisk + QStringLiteral("/tamber/settings.json");
    const QString filler = *smallDisk + QStringLiteral("/filler");
    SettingsWarnings warnings;
    SettingsWarnings::lines().clear();
    SettingsStore store(path);
    store.setNumber(QStringLiteral("volume"), 0);
    store.flush();

    const QList<std::chrono::seconds> waits{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
    for (qsizetype failed = 0; failed < waits.size(); ++failed) {
        SCOPED_TRACE(failed);
        ASSERT_TRUE(fillDisk(filler, 0));
        store.setNumber(QStringLiteral("volume"), double(failed + 1));
        store.flush();
        for (qsizetype i = 0; i < failed; ++i)
            Clock::advance(waits[i]);
        ASSERT_TRUE(store.hasPendingChanges());
        ASSERT_TRUE(QFile::remove(filler));
        Clock::advance(waits[failed] - 1ms);
        EXPECT_TRUE(store.hasPendingChanges()) << "no try before " << waits[failed].count() << " s";
        Clock::advance(1ms);
        EXPECT_FALSE(store.hasPendingChanges()) << "a try after " << waits[failed].count() << " s";
        EXPECT_EQ(SettingsStore(path).number(QStringLiteral("volume")), double(failed + 1));
    }
    // Nothing further is due once the write succeeded.
    EXPECT_EQ(Clock::pendingCount(), 0);
    EXPECT_EQ(SettingsWarnings::lines().size(), 1) << SettingsWarnings::lines().join(u'\n').toStdString();
    Clock::useReal();
}

// A link to a file on another file system (a small disk here, the machine's own for the link):
// the temporary file is made beside that file, where a rename can bring it into place.
TEST(SettingsStoreDiskTest, ALinkToAnotherFileSystemIsWrittenThere) {
    std::optional<QString> smallDisk;
    onSmallDisk(smallDisk);
    if (!smallDisk)
        return;
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("tamber/settings.json"));
    const QString file = *smallDisk + QStringLiteral("/dotfiles/tamber.json");
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("tamber"))));
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()), 0);
    for (const double volume : {12.0, 13.0}) {
        SettingsStore store(path);
        store.setNumber(QStringLiteral("volume"), volume);
        store.flush();
        EXPECT_FALSE(store.hasPendingChanges()) << volume;
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(SettingsStore(file).number(QStringLiteral("volume")), 13.0);
}

// The store never writes a file it would refuse to read at the next start.
TEST_F(SettingsStoreTest, AChangeBeyondTheReadLimitIsRefused) {
    SettingsWarnings warnings;
    SettingsWarnings::lines().clear();
    SettingsStore store(path());
    store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("K"));
    // Fits as stored text, but not once written out with its indentation and escapes.
    const QString tooLarge(SettingsStore::maxFileSize / 6, u'\x01');
    store.setText(QStringLiteral("notes"), tooLarge);
    store.setText(QStringLiteral("hotkeyKey"), QStringLiteral("L"));
    store.flush();
    EXPECT_FALSE(store.text(QStringLiteral("notes")));
    EXPECT_LE(QFileInfo(path()).size(), SettingsStore::maxFileSize);
    SettingsStore again(path());
    EXPECT_EQ(again.text(QStringLiteral("hotkeyKey")), QStringLiteral("L"));
    ASSERT_EQ(SettingsWarnings::lines().size(), 1);
    EXPECT_TRUE(SettingsWarnings::lines().first().contains(QStringLiteral("notes")))
        << SettingsWarnings::lines().first().toStdString();
}

} // namespace
