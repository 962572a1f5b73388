#pragma once

// One running instance per user: a lock file named "WinVelotyp" in the user's
// runtime folder, held until the process ends. A lock left by a crashed
// holder is taken over.

#include <QLockFile>

#include <memory>

enum class InstanceLock { Acquired, HeldElsewhere, Unavailable };

// Tries to take the lock at once. Acquired: *lock holds it. HeldElsewhere:
// another instance runs. Unavailable: the folder cannot hold a lock; the
// program runs without the guard, as it would if the system refused a mutex.
InstanceLock AcquireSingleInstance(std::unique_ptr<QLockFile> *lock);
