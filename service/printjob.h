#pragma once

#include "platform/printresult.h"

#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class Printer;
class ServiceHost;

// What a job printed of its file: the file as it was opened, and its bytes
// [start, end); sum is the checksum of the bytes [0, end). Handed in with end
// and sum of an earlier job, the job prints only what follows them, provided
// those bytes are still the file's first.
struct PrintedPart {
    FileIdentity opened;
    off_t start = 0;
    off_t end = 0;
    QByteArray sum;
    unsigned pages = 0; // sheets the job printed
    int escpPins = 0;   // an ESC/P file: the pins it was read for (9, 24); else 0
    // Why a job that returned kPrintFailed failed, as the print server or the
    // system put it; empty when nothing more is known.
    QString failure;
};

// Where a sheet of a file in the own control codes begins: what is needed to
// draw that sheet and the ones after it without reading the file from its
// beginning. The ESC/P and PCL readers carry too much state to start midway.
struct SheetStart {
    unsigned sheet = 0;  // from 1
    FileIdentity file;   // the file as it was when the sheet was found
    off_t offset = 0;    // bytes read into the line buffer by then
    std::string pending; // what the buffer held, the sheet's first line first
    uint8_t modeFlags = 0;
    uint8_t spacingIndex = 0;
};

// Sheet starts a job finds (starts, when given) or begins at (from, when
// given and still valid for the file; resumed then tells whether it did).
struct SheetResume {
    std::vector<SheetStart> *starts = nullptr;
    const SheetStart *from = nullptr;
    bool resumed = false;
};

// The result of a job whose file was cut, rewritten or replaced while it
// printed: nothing reached the printer and the file is tried again, like a
// file in use.
inline constexpr int kChangedWhilePrinting = kLocked;

// The result of a job stopped before it fed paper with nothing on it: it
// started kBlankSheetRun sheets in a row while reading fewer than
// kBytesPerDrawnSheet bytes for each (form feeds, line feeds, noise). The
// printer document was aborted; nothing was printed.
inline constexpr int kTooManySheets = 6;
inline constexpr unsigned kBlankSheetRun = 100;
inline constexpr off_t kBytesPerDrawnSheet = 8;
// What such a job would have done, in one line.
QString TooManySheetsText();

// Prints one file on the printer's current printer and returns its print
// result code. pageCaptionFormat holds one "%i" for the sheet number; "%%"
// stands for a percent sign. A failure while the printer document is being begun is not
// turned into a result: it reaches the caller as PlatformError.
// When part is given it may say what an earlier job printed, and it receives
// what this one printed once the file was opened.
// With resume, the job notes where its sheets begin, or begins at a sheet
// noted before; its sheets are then numbered from that one. settings, a table
// in table order, stands for the settings table (a route's settings).
int PrintFile(ServiceHost &host, Printer &printer, const std::string &fileName,
              const QString &pageCaptionFormat, PrintedPart *part = nullptr,
              SheetResume *resume = nullptr, const struct SettingEntry *settings = nullptr);
