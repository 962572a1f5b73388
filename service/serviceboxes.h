#pragma once

// The message boxes the poll tick shows about a file: each says what happened
// to it and what the user may do.

#include "platform/messages.h"

#include <QString>

#include <string>

// The file is no printout (why: what it is); it stays where it is, unprinted.
void ShowNotAPrintout(const std::string &name, const QString &why);
// The file's job failed (cause on a line of its own when known): Áno tries it
// again, Nie hands it over unprinted.
MsgAnswer AskRetryAfterFailure(const std::string &name, const QString &cause);
// Why a printed file could not be moved into the hidden folder, from the
// error code of the claim, as a sentence the user can act on.
QString UnclaimableCause(int error);
// The file printed but could not be claimed (error: the claim's error code):
// the user must delete it.
void ShowPrintedNotDeletable(const std::string &name, int error);
