#pragma once

// One server per folder: the instance that polls a folder holds an advisory
// lock on a file in the folder's hidden claim folder. The kernel drops the
// lock with the last descriptor, so it dies with its process; users and
// runtime folders do not matter, only the file.

#include <string>

// The lock file's name in the claim folder.
inline constexpr char kFolderLockName[] = ".lock";

struct FolderLock {
    int fd = -1;            // held: the descriptor that holds the lock
    bool elsewhere = false; // another instance holds it, or the claim folder is another user's
    long holder = 0;        // the holding process, 0 when unknown
};

// Takes the lock in claimFolder (made when missing). Neither held nor
// elsewhere when the folder cannot be made or the lock file cannot be written
// for another reason (a read-only folder): nothing can be claimed there then.
FolderLock LockClaimFolder(const std::string &claimFolder);
void ReleaseFolderLock(int fd);
