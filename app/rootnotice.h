#pragma once

// Running as root works, but nothing the program does needs it: the user is
// told so once per start, in the status line and on standard error, without a
// box that would hold up the window.

#include <QString>

#include <sys/types.h>

// The notice for a program whose effective user is euid; empty unless root.
QString RootNotice(uid_t euid);
