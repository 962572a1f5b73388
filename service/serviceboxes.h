#pragma once

// What the poll tick tells the user about a file: each says what happened to
// it and what the user may do. They reach the user through the host, which
// shows them without holding up the tick where it has a window.

#include "service/servicehost.h"

#include <QString>

#include <string>

// The file is no printout (why: what it is); it stays where it is, unprinted.
void ShowNotAPrintout(ServiceHost &host, const std::string &name, const QString &why);
// The file's job failed (cause on a line of its own when known): the cause is
// reported, and the user asked whether to print it again or put it aside.
RetryAnswer AskRetryAfterFailure(ServiceHost &host, const std::string &name, const QString &cause);
// Why a printed file could not be moved into the hidden folder, from the
// error code of the claim, as a sentence the user can act on.
QString UnclaimableCause(int error);
// The file printed but could not be claimed (error: the claim's error code):
// the user must delete it.
void ShowPrintedNotDeletable(ServiceHost &host, const std::string &name, int error);
// Files in folder cannot be claimed once printed (error: what the claim
// would give), so none of them is printed until that changes.
void ShowFolderNotClaimable(ServiceHost &host, const std::string &folder, int error);
// The keys of these causes, for ClearProblem once they are gone.
QString FolderNotClaimableKey(const std::string &folder);
QString NotAPrintoutKey(const std::string &name);
QString PrintFailureKey();
QString NotDeletableKey(const std::string &name);
