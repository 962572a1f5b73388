/*
 * The signal handler only sets a sig_atomic_t flag that Interrupted polls; Sleep blocks the
 * calling thread for ms milliseconds.
 */
#include "consolehost.h"

#include "platform/process.h"

#include <QThread>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void RaiseClosing(int) { g_interrupted = 1; }

} // namespace

void ConsoleHost::CatchSignals() { OnInterruptOrTerminate(RaiseClosing); }

bool ConsoleHost::Interrupted() { return g_interrupted != 0; }

void ConsoleHost::Sleep(int ms) { QThread::msleep(ms); }
