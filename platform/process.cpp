/*
 * Reports the process's real and effective user ids, and routes SIGINT and SIGTERM to one handler.
 */
#include "platform/process.h"

#include <csignal>
#include <unistd.h>

unsigned EffectiveUserId() { return ::geteuid(); }

unsigned RealUserId() { return ::getuid(); }

void OnInterruptOrTerminate(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
