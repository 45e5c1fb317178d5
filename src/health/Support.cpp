/*
 * Prepares support reports but never sends anything itself. On construction the crash folder is
 * scanned once, and the newest unseen crash record becomes pendingCrash_, with the last-seen time
 * kept in the settings store. reportProblem and sendCrash go through compose, which reads
 * main-thread facts, gathers system facts and the masked log on a worker thread, and posts the
 * texts back to present on the main thread; composing_ allows only one report at a time. present
 * writes the report file into a private folder and hands the mail to the composer. When the
 * composer does not take it, present reveals the files and may open a mailto: link.
 */
#include "health/Support.h"

#include "core/Clock.h"
#include "core/RenderMode.h"
#include "core/Texts.h"
#include "health/CrashHandler.h"
#include "health/Version.h"
#include "household/Household.h"
#include "household/ReferenceDate.h"
#include "platform/MailComposer.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThreadPool>

#include <algorithm>

#include <unistd.h>

#ifndef TAMBER_SUPPORT_ADDRESS
// Used only when env_.recipient is empty.
#define TAMBER_SUPPORT_ADDRESS "support@quietforge.studio"
#endif

// Its name lies under subsystem, so recentLog keeps this category's lines and shows them as
// "[health]".
Q_LOGGING_CATEGORY(logHealth, "studio.quietforge.tamber.health")

namespace {

// Holds the last-seen crash moment as seconds through ReferenceDate.
const QString lastCrashSeenKey = QStringLiteral("lastCrashSeen");
// A fixed name, so each report replaces the previous file in the same folder.
const QString reportFileName = QStringLiteral("Tamber-Bericht.txt");
const QString subsystem = QStringLiteral("studio.quietforge.tamber");

// When this run began: the report's log holds only what this run wrote.
const QDateTime runStarted = QDateTime::currentDateTimeUtc();

// Reads at most 4096 bytes and cuts at the first NUL, since device-tree strings end in one;
// returns an empty string when the file cannot be opened.
QString readTrimmed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(4096);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes).trimmed();
}

QString hardwareModel() {
    const QString vendor = readTrimmed(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
    const QString product = readTrimmed(QStringLiteral("/sys/class/dmi/id/product_name"));
    // Trimmed so a missing vendor or product leaves no stray space; when both are empty, the
    // device-tree model is tried, and the result may still be empty.
    const QString dmi = (vendor + QLatin1Char(' ') + product).trimmed();
    if (!dmi.isEmpty())
        return dmi;
    return readTrimmed(QStringLiteral("/proc/device-tree/model"));
}

// A folder only this user can enter: made with mode 0700, refused when it is a link or
// belongs to someone else.
bool privateFolder(const QString& path) {
    // mkpath also succeeds when the folder already exists, so the checks below apply to an
    // existing folder too.
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    // Also tightens an existing folder to owner-only; a failure here counts as no folder.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::optional<QDateTime> storedDate(const SettingsStore& settings, const QString& key) {
    const auto seconds = settings.number(key);
    return seconds ? ReferenceDate::fromSeconds(*seconds) : std::nullopt;
}

// When the date cannot be converted, nothing is stored, so the next scan still sees no key and
// runs the first-scan branch again.
void storeDate(SettingsStore& settings, const QString& key, const QDateTime& date) {
    if (const auto seconds = ReferenceDate::toSeconds(date))
        settings.setNumber(key, *seconds);
}

// Includes hidden files. A missing folder yields an empty list, and an unreadable modification
// time becomes nothing, which newestCrash then skips.
QList<Support::CrashFile> listFolder(const QString& folder) {
    QList<Support::CrashFile> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        const QFileInfo info(dir.filePath(name));
        const QDateTime modified = info.lastModified();
        files.append({name, info.absoluteFilePath(),
                      modified.isValid() ? std::optional<QDateTime>(modified.toUTC()) : std::nullopt});
    }
    return files;
}

} // namespace

// One entry per room, duplicates kept so speakerList can count them; a room without a known model
// counts as "unbekannt". A null household leaves the list empty.
Support::Context Support::Context::make(const Household* household,
                                        const std::optional<HealthReport>& report) {
    Context context;
    if (household) {
        const QMap<QString, QString>& models = household->models();
        for (const Room& room : household->allRooms())
            context.speakers.append(models.value(room.id, QStringLiteral("unbekannt")));
    }
    if (report)
        context.health = report->supportSummary();
    return context;
}

// The two yes/no facts stay unknown here; compose fills them from keysHeld and firewallOn.
Support::SystemFacts Support::SystemFacts::current() {
    SystemFacts facts;
    facts.version = Version::shortVersion();
    facts.build = Version::build();
    facts.os = QSysInfo::prettyProductName() + QStringLiteral(" (Linux ") + QSysInfo::kernelVersion() +
               QLatin1Char(')');
    facts.hardware = hardwareModel();
    facts.language = QLocale::system().uiLanguages().value(0, QStringLiteral("?"));
    return facts;
}

Support::Support(SettingsStore& settings, QObject* parent) : Support(settings, Environment{}, parent) {}

Support::Support(SettingsStore& settings, Environment environment, QObject* parent)
    : QObject(parent), settings_(settings), env_(std::move(environment)) {
    // In render mode no folder is read and no settings key is written, so no crash is ever
    // pending.
    if (RenderMode::active())
        return;
    const QString folder = env_.crashFolder.isEmpty() ? CrashHandler::defaultFolder() : env_.crashFolder;
    // Scanned once: a crash written after construction is only found at the next start.
    pendingCrash_ = newestCrash(env_.listing ? env_.listing() : listFolder(folder), settings_);
}

Support::~Support() = default;

// Keeps files whose names start with "Tamber", that have a modification time, and whose text after
// the last dot is "ips" or "crash". They are sorted newest first, with listing order kept on equal
// times. Example: with seen 10:00 and files at 09:50 and 10:05, the 10:05 path is returned; a time
// equal to seen is not.
std::optional<QString> Support::newestCrash(const QList<CrashFile>& files, SettingsStore& settings) {
    QList<CrashFile> crashes;
    for (const CrashFile& file : files) {
        if (!file.name.startsWith(QLatin1String("Tamber")) || !file.modified)
            continue;
        const QString extension = file.name.section(QLatin1Char('.'), -1);
        // The contains check is needed because section returns the whole name when there is no
        // dot.
        if (!file.name.contains(QLatin1Char('.')) ||
            (extension != QLatin1String("ips") && extension != QLatin1String("crash")))
            continue;
        crashes.append(file);
    }
    std::stable_sort(crashes.begin(), crashes.end(),
                     [](const CrashFile& a, const CrashFile& b) { return *a.modified > *b.modified; });
    const std::optional<QDateTime> seen = storedDate(settings, lastCrashSeenKey);
    if (!seen) {
        // The first scan marks what is there as seen: old crashes are not offered.
        storeDate(settings, lastCrashSeenKey, crashes.isEmpty() ? Clock::now() : *crashes.first().modified);
        return std::nullopt;
    }
    if (!crashes.isEmpty() && *crashes.first().modified > *seen)
        return crashes.first().path;
    return std::nullopt;
}

void Support::dismissCrash() {
    // Stores now, not the crash's own time, so every record written before this moment counts as
    // seen.
    storeDate(settings_, lastCrashSeenKey, Clock::now());
    pendingCrash_.reset();
    emit pendingCrashChanged();
}

// A request made while another report is being composed is dropped without notice.
void Support::reportProblem(const Context& context) {
    compose(QStringLiteral("Tamber: Problem"),
            L(QStringLiteral("Was ist passiert, und was hast du erwartet?")), context, {});
}

void Support::sendCrash(const Context& context) {
    if (!pendingCrash_)
        return;
    const bool started = compose(QStringLiteral("Tamber: Absturz"),
                                 L(QStringLiteral("Was hast du gerade gemacht, als Tamber abgestürzt ist?")),
                                 context, {*pendingCrash_});
    // A dropped request leaves the crash pending.
    if (started)
        dismissCrash();
}

// Everything the worker needs is copied into the lambda, so no member is read off the main thread.
// The worker's results come back through a queued call to the application object, and the QPointer
// drops them if this Support is gone. composing_ is cleared only after present, so a second
// request fails until then.
bool Support::compose(const QString& subject, const QString& intro, const Context& context,
                      const QStringList& attachments) {
    if (composing_)
        return false;
    composing_ = true;
    QPointer<Support> self(this);
    auto facts = env_.facts ? env_.facts : std::function<SystemFacts()>(&SystemFacts::current);
    auto log = env_.log ? env_.log : std::function<QString()>([] { return recentLog(); });
    // Read here on the main thread before the work leaves it; a missing function means unknown.
    const std::optional<bool> keys = keysHeld ? keysHeld() : std::nullopt;
    const std::optional<bool> firewall = firewallOn ? firewallOn() : std::nullopt;
    auto work = [self, facts, keys, firewall, log, context, subject, intro, attachments] {
        SystemFacts known = facts();
        if (keys)
            known.accessibilityTrusted = keys;
        if (firewall)
            known.firewallOn = firewall;
        const QString info = systemInfo(context, known);
        const QString text = log();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, subject, intro, info, text, attachments] {
                if (!self)
                    return;
                self->present(subject, intro, info, text, attachments);
                self->composing_ = false;
            },
            Qt::QueuedConnection);
    };
    // A custom gather may run the work at once, but present still waits for the event loop because
    // of the queued call.
    if (env_.gather)
        env_.gather(std::move(work));
    else
        QThreadPool::globalInstance()->start(std::move(work));
    return true;
}

void Support::present(const QString& subject, const QString& intro, const QString& info, const QString& log,
                      const QStringList& attachments) {
    QStringList files;
    const QString folder = reportFolder();
    const QString path = folder + QLatin1Char('/') + reportFileName;
    QSaveFile file(path);
    // Short-circuits in this order: no private folder means no file is opened. QSaveFile writes to
    // a temporary file and replaces the old file only on commit.
    const bool written = privateFolder(folder) && file.open(QIODevice::WriteOnly) &&
                         file.write(reportFileText(info, log).toUtf8()) >= 0 && file.commit();
    // A report that could not be written is not attached: an older file of that name
    // would go out in its place.
    if (written)
        files.append(path);
    else
        qCWarning(logHealth) << "Cannot write the problem report to" << path << ":" << file.errorString();
    // The crash attachments follow the report file, or stand alone when it could not be written.
    files.append(attachments);

    const MailComposer::Mail mail{env_.recipient.isEmpty() ? QStringLiteral(TAMBER_SUPPORT_ADDRESS)
                                                           : env_.recipient,
                                  subject, mailBody(intro, info), files};
    QPointer<Support> self(this);
    if (written)
        qCInfo(logHealth) << "The problem report is in" << path;
    // "taken" ends here. "refused" first opens a mailto: link with the same recipient, subject and
    // body. Every other outcome only reveals the files.
    composer().compose(mail, this, [self, mail, path, written](MailComposer::Delivery delivery) {
        if (delivery == MailComposer::Delivery::taken || !self)
            return;
        // The attachments may not have gone with a mail: the files are shown, so that the
        // user can add them by hand.
        if (delivery == MailComposer::Delivery::refused)
            self->composer().openUrl(mailtoUrl(mail.recipient, mail.subject, mail.body));
        self->composer().revealFiles(mail.files);
        if (written)
            qCWarning(logHealth) << "The mail may go without its attachments; the problem report is in"
                                 << path;
    });
}

// The injected folder first, then a "tamber" folder in the runtime directory, then one in the
// generic cache directory.
QString Support::reportFolder() const {
    if (!env_.reportFolder.isEmpty())
        return env_.reportFolder;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/tamber");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tamber");
}

MailComposer& Support::composer() {
    static DesktopMailComposer desktop;
    return env_.composer ? *env_.composer : desktop;
}

// Counts models in first-seen order and then sorts the entries. Example: {"Era 100", "Sub", "Era
// 100"} gives "2× Era 100" and "1× Sub", joined as "1× Sub, 2× Era 100" because '1' comes before
// '2'.
QString Support::speakerList(const QStringList& models) {
    QStringList distinct;
    QList<int> counts;
    for (const QString& model : models) {
        const qsizetype at = distinct.indexOf(model);
        if (at < 0) {
            distinct.append(model);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    QStringList entries;
    for (qsizetype i = 0; i < distinct.size(); ++i)
        entries.append(QString::number(counts[i]) + QStringLiteral("\u00D7 ") + distinct[i]);
    // By code point: "10× Sub" before "2× Era 100".
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        // Compares whole code points, unlike QString's comparison of UTF-16 units, so characters
        // outside the basic plane sort by their real value.
        const QList<uint> ua = a.toUcs4();
        const QList<uint> ub = b.toUcs4();
        return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
    });
    return entries.join(QStringLiteral(", "));
}

// Two header lines (version and build, then OS, hardware and language), a speaker line, a line for
// accessibility and firewall, and the health summary only when one was given.
QString Support::systemInfo(const Context& context, const SystemFacts& facts) {
    QString text = QStringLiteral("Tamber ") + facts.version + QStringLiteral(" (") + facts.build +
                   QStringLiteral(")\n");
    text += facts.os + QStringLiteral(", ") + facts.hardware + QStringLiteral(", ") + facts.language;
    text += QStringLiteral("\nSpeaker: ") +
            (context.speakers.isEmpty() ? QStringLiteral("keine gefunden") : speakerList(context.speakers));
    // Three ways: "?" when unknown, otherwise the given yes or no word.
    const auto state = [](std::optional<bool> value, const QString& yes, const QString& no) {
        return value ? (*value ? yes : no) : QStringLiteral("?");
    };
    text += QStringLiteral("\nBedienungshilfen: ") +
            state(facts.accessibilityTrusted, QStringLiteral("ja"), QStringLiteral("nein")) +
            QStringLiteral(", Firewall: ") +
            state(facts.firewallOn, QStringLiteral("an"), QStringLiteral("aus"));
    if (context.health)
        text += QStringLiteral("\n\n--- Systemzustand ---\n") + *context.health;
    return text;
}

QString Support::recentLog(const QLocale& locale) {
    const QFileInfo file(Log::filePath());
    // An existing but unreadable log gives "(nicht lesbar)" without trying to read it.
    if (file.exists() && !file.isReadable())
        return recentLog(std::nullopt, locale);
    // The later of 30 minutes ago and this run's start. Example: a run started 10 minutes ago
    // contributes only those 10 minutes.
    const QDateTime since = std::max(Clock::now().addSecs(-logSeconds), runStarted);
    return recentLog(Log::readSince(since), locale);
}

QString Support::recentLog(const std::optional<QList<Log::Entry>>& entries, const QLocale& locale) {
    if (!entries)
        return QStringLiteral("(nicht lesbar)");
    QStringList lines;
    const QString prefix = subsystem + QLatin1Char('.');
    for (const Log::Entry& entry : *entries) {
        // Keeps the subsystem itself, shown with empty brackets "[]", and its child categories;
        // "studio.quietforge.tamberx" fails both tests.
        if (entry.category != subsystem && !entry.category.startsWith(prefix))
            continue;
        const QString category =
            entry.category.startsWith(prefix) ? entry.category.mid(prefix.size()) : QString();
        lines.append(locale.toString(entry.time.toLocalTime().time(), QStringLiteral("HH:mm:ss")) +
                     QStringLiteral(" [") + category + QStringLiteral("] ") + entry.message);
    }
    if (lines.isEmpty())
        return QStringLiteral("(leer)");
    // Keeps the newest logLines lines: with 620 lines, the first 120 go. Masking runs on the
    // joined text afterwards.
    if (lines.size() > logLines)
        lines = lines.mid(lines.size() - logLines);
    return redact(lines.join(QLatin1Char('\n')));
}

QString Support::redact(QString text) {
    // Any four dot-joined groups of 1 to 3 digits become "<ip>", including version numbers of that
    // shape.
    static const QRegularExpression address(QStringLiteral("\\b\\d{1,3}(\\.\\d{1,3}){3}\\b"));
    static const QRegularExpression trackUri(QStringLiteral("(TrackURI=)\\S+"));
    text.replace(address, QStringLiteral("<ip>"));
    // Keeps "TrackURI=" through the capture and masks everything up to the next whitespace.
    // Addresses are masked first, which does not change the result.
    text.replace(trackUri, QStringLiteral("\\1<uri>"));
    return text;
}

QString Support::reportFileText(const QString& info, const QString& log) {
    // The heading's 30 minutes match logSeconds, which is 1800.
    return info + QStringLiteral("\n\n--- Log (letzte 30 Minuten) ---\n") + log;
}

QString Support::mailBody(const QString& intro, const QString& info) {
    // Three empty lines leave room for the user's answer. The body carries no log; the log goes
    // only into the report file.
    return intro + QStringLiteral("\n\n\n\n") + info;
}

QUrl Support::mailtoUrl(const QString& address, const QString& subject, const QString& body) {
    // Each value encoded on its own, so that "&", "=", "+", "#" and line feeds stay data.
    const QByteArray text = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                            "?subject=" + QUrl::toPercentEncoding(subject) +
                            "&body=" + QUrl::toPercentEncoding(body);
    // In strict mode a malformed text gives an invalid URL rather than a repaired one.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}
