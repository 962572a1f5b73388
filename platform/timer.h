#pragma once

// A repeating window timer (SetTimer/KillTimer). Expiries arrive on the user
// interface thread through the owner's event loop.

class TickTimer {
public:
    virtual ~TickTimer() = default;
    // Starts a timer with the interval in milliseconds; returns its id, 0 when
    // the system refused it.
    virtual int Start(int intervalMs) = 0;
    virtual void Stop(int id) = 0;
    // One extra expiry after delayMs, without changing the running timer: the
    // next tick at once when more work waits.
    virtual void Soon(int delayMs) = 0;
};
