#include "session_end.h"

#include "config_image.h"
#include "main_window.h"
#include "profile.h"
#include "serial_link.h"
#include "settings_file.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <exception>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

// The signals arrive on whatever thread the system picks, at any point of
// the program. Their handler only writes a byte into a pipe, which is safe
// there; the event loop reads it on the window's thread and ends the
// session from there.
namespace {
constexpr int EndSignals[] = {SIGTERM, SIGHUP};
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(EndSignals)];

void onEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Returns the read end of the pipe, or -1 when there is none; the signals
// then keep their default, which ends the program without saving.
int catchEndSignals() {
    if (pipe(signalPipe) != 0)
        return -1;
    for (const int fd : signalPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
        sigaction(EndSignals[i], nullptr, &previousActions[i]);
        // A signal ignored from the start (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction(EndSignals[i], &action, nullptr);
    }
    return signalPipe[0];
}

void releaseEndSignals() {
    if (signalPipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(EndSignals); ++i)
        sigaction(EndSignals[i], &previousActions[i], nullptr);
    for (int& fd : signalPipe) {
        close(fd);
        fd = -1;
    }
}

void drainSignalPipe() {
    char bytes[16];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}
} // namespace
#endif

SessionEnd::SessionEnd(TForm1& form) : form_(&form) {
#ifdef Q_OS_UNIX
    if (const int fd = catchEndSignals(); fd >= 0) {
        signalNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
            drainSignalPipe();
            end();
        });
    }
#endif
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::end);
#endif
}

SessionEnd::~SessionEnd() {
#ifdef Q_OS_UNIX
    delete signalNotifier_;
    releaseEndSignals();
#endif
}

void SessionEnd::end() {
    if (ended_)
        return;
    ended_ = true;
    int status = 0;
    // A window that is closed already has saved.
    if (form_ && form_->isVisible()) {
        // As the window's close, except that a port that fails to close does
        // not keep the edits from being saved: nobody can close again.
        try {
            if (form_->Com232Port->PortOpen())
                form_->Com232Port->setPortOpen(false);
        } catch (const std::exception&) {
        }
        try {
            saveSettingsFile(form_->settingsFile(), ConfigImage, form_->settingsForm());
        } catch (const std::exception&) {
            status = 1;
        }
    }
    // exit(), not quit(): it also ends the loop of a message box that is
    // open now, and it closes no window, so the window's own close neither
    // saves again nor shows anything.
    QCoreApplication::exit(status);
}
