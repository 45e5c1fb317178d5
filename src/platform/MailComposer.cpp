/*
 * Gives the problem report a desktop mail composer and file manager through freedesktop tools.
 * compose looks up xdg-email and builds its arguments: each file becomes one --attach pair, and
 * the recipient comes last. It then runs the tool without blocking and reports exactly one
 * Delivery through done when the process ends or fails to start. revealFiles asks the session
 * bus's file manager to show the files, and falls back to openUrl on the first file's folder.
 */
#include "platform/MailComposer.h"

#include "platform/ToolRunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

void DesktopMailComposer::compose(const Mail& mail, QObject* context, std::function<void(Delivery)> done) {
    const QString program = ToolRunner::find(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        done(Delivery::refused);
        return;
    }
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject,
                          QStringLiteral("--body"), mail.body};
    for (const QString& file : mail.files)
        arguments << QStringLiteral("--attach") << file;
    arguments << mail.recipient;
    // The process has no parent; finish frees it with deleteLater once an outcome is known.
    auto* process = new QProcess();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A guarded pointer, so done is skipped when context is destroyed before the tool ends.
    QPointer<QObject> receiver(context);
    const Delivery success = mail.files.isEmpty() ? Delivery::taken : Delivery::attachmentsUncertain;
    auto finish = [process, receiver, success, done = std::move(done)](bool ok) {
        process->deleteLater();
        if (receiver)
            done(ok ? success : Delivery::refused);
    };
    // A nonzero exit code or a crash counts as refused.
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    // Only a failed start is handled here, because Qt emits no finished signal in that case; other
    // errors still end in finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start(program, arguments);
}

void DesktopMailComposer::openUrl(const QUrl& url) {
    const QString program = ToolRunner::find(QStringLiteral("xdg-open"));
    if (!program.isEmpty())
        QProcess::startDetached(program, {url.toString(QUrl::FullyEncoded)});
}

void DesktopMailComposer::revealFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    // A plain call without introspection: the file manager may not run at all.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, which is left empty here.
    call << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The call blocks for up to 2000 ms; no reply, an error reply, or no bus leads to the
    // fallback.
    if (bus.isConnected() && bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage)
        return;
    // Only the folder of the first path is opened, so the files are shown but not selected.
    openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}
