/*
 * Carries a signal out of its handler, where very few calls are allowed, into Qt's event loop. The
 * handler writes one byte to a socket pair; the notifier at the other end reads it and runs the
 * callback.
 */
#include "ui/linux/quit_on_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The session ending, Ctrl+C, a closing terminal.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// At file scope because a signal handler is given no object to work on.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> close, QObject* parent)
    : QObject(parent), m_close(std::move(close))
{
    // The pair must exist before the handlers go in, since onSignal writes to it.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] auto read = ::read(g_pipe[0], &byte, 1);
        m_close();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}
