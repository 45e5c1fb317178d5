#include "platform/QuitSignals.h"

#include "core/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

// A closed terminal (SIGHUP) ends the program like any other request to stop: with the flush
// of its settings, not in the middle of a write.
constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t handledCount = std::size(handled);

// What each signal did before; only the ones whose handling was taken over are given it back.
struct sigaction before[handledCount] = {};
bool takenOver[handledCount] = {};

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qCWarning(logApp)
            << "Cannot make the signal pipe; SIGINT, SIGTERM and SIGHUP end the program at once";
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal ignored at start stays ignored: `nohup` ignores SIGHUP so that the program
    // outlives its terminal, and a shell ignores SIGINT for a program it starts in the background.
    for (std::size_t i = 0; i < handledCount; ++i) {
        struct sigaction current {};
        if (::sigaction(handled[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            qCInfo(logApp) << "Signal" << handled[i] << "was ignored at start and stays ignored";
            continue;
        }
        takenOver[i] = ::sigaction(handled[i], &action, &before[i]) == 0;
    }
}

QuitSignals::~QuitSignals() {
    if (pipeEnds[0] < 0)
        return;
    for (std::size_t i = 0; i < handledCount; ++i) {
        if (takenOver[i])
            ::sigaction(handled[i], &before[i], nullptr);
        takenOver[i] = false;
    }
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::readPipe() {
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        qCInfo(logApp) << "Signal" << int(byte) << "received; quitting";
        emit requested(int(byte));
    }
}
