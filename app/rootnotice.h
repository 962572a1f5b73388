#pragma once

// Running as root works, but nothing the program does needs it: the user is
// told so once per start.

#include <sys/types.h>

// Shows the notice when euid is root's; otherwise does nothing.
void TellWhenRunAsRoot(uid_t euid);
