#include "consolehost.h"

#include <QThread>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void RaiseClosing(int) { g_interrupted = 1; }

} // namespace

void ConsoleHost::CatchSignals()
{
    struct sigaction action {};
    action.sa_handler = RaiseClosing;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool ConsoleHost::Interrupted() { return g_interrupted != 0; }

void ConsoleHost::Sleep(int ms) { QThread::msleep(ms); }
