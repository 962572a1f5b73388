#pragma once

// The running process as the system sees it: whose it is, and the signals
// that ask it to end.

// The user the process runs as (effective id), and the user who started it.
unsigned EffectiveUserId();
unsigned RealUserId();

// Calls handler, from the signal's context, when an interrupt (Ctrl+C) or a
// termination request arrives; the handler may only set a flag.
void OnInterruptOrTerminate(void (*handler)(int));
