#pragma once

// Print result codes: what PrintFile returns, what a document's errorCode holds
// after a failed open or read, and what the file operations report. They stay
// plain integers: the poll tick acts on them, and velotyp-print passes 0, 1, 2
// and 5 on as its exit status.

inline constexpr int kPrinted = 0;
// A failure while a line was drawn, a sheet was started or the printer
// document was ended; the printer document was aborted.
inline constexpr int kPrintFailed = 1;
// The main window is closing and the printer document was aborted.
inline constexpr int kAborted = 2;
// The file or its folder does not exist; shares its code with kAborted, and the
// poll tick drops the row for either.
inline constexpr int kMissing = kAborted;
// Opening the file was refused: access denied, or the file is in use.
inline constexpr int kLocked = 5;
// Any other failure of the system is kErrnoBase + errno, clear of the codes above.
inline constexpr int kErrnoBase = 1000;
