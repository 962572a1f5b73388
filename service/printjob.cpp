#include "service/printjob.h"

#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "engine/readers/pcl.h"
#include "platform/canvas.h"
#include "platform/contentsum.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/printer.h"
#include "service/servicehost.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// The page caption with the sheet number put in. Only "%i" and "%%" mean
// anything: the caption carries a file name, and whatever else a percent sign
// in it is followed by is shown as it stands.
QString FormatPageCaption(const QString &format, unsigned page)
{
    QString caption;
    caption.reserve(format.size() + 10);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u'%') {
                caption += u'%';
                ++i;
                continue;
            }
            if (next == u'i') {
                caption += QString::number(page);
                ++i;
                continue;
            }
        }
        caption += c;
    }
    return caption;
}

// Each new sheet shows the next frame of a running job.
void StepTrayImage(ServiceHost &host)
{
    const int next = int(host.TrayImage()) + 1;
    const bool inJob =
        next >= int(TrayImageId::FirstJobFrame) && next <= int(TrayImageId::LastJobFrame);
    host.SetTrayImage(inJob ? TrayImageId(next) : TrayImageId::FirstJobFrame);
}

// Cancels the printer document. A failure to cancel changes nothing for the
// caller: the job has failed already and its file is kept.
// Holds the job between two lines while printing is paused. False when the
// program is closing, whether paused or not.
bool WaitWhilePaused(ServiceHost &host)
{
    if (host.Closing())
        return false;
    while (host.IsPaused() == PauseState::Paused) {
        host.Sleep(10);
        host.ProcessMessages();
        if (host.Closing())
            return false;
    }
    return true;
}

void AbortQuietly(Printer &printer)
{
    try {
        printer.Abort();
    } catch (const std::exception &) {
    }
}

// A line that puts nothing on a sheet: control characters at most.
bool DrawsNothing(const std::string &line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// Watches the sheets a job starts: false once kBlankSheetRun sheets in a row
// came with fewer than kBytesPerDrawnSheet bytes of the file taken for each.
// Bytes taken, not bytes read: a read brings a whole block, which may hold
// many short sheets.
class SheetGuard {
public:
    bool NewSheet(std::size_t taken)
    {
        std::size_t &runStart = starts_[sheets_ % kBlankSheetRun];
        const bool runaway =
            sheets_ >= kBlankSheetRun
            && taken - runStart < std::size_t(kBlankSheetRun * kBytesPerDrawnSheet);
        runStart = taken;
        ++sheets_;
        return !runaway;
    }

private:
    std::size_t starts_[kBlankSheetRun] = {};
    unsigned sheets_ = 0;
};

// Notes where sheet begins: the line just read, still to be drawn, opens it.
void NoteSheetStart(const TxtDoc &doc, int8_t ending, unsigned sheet,
                    std::vector<SheetStart> *starts)
{
    SheetStart start;
    start.sheet = sheet;
    start.file = doc.opened;
    start.offset = doc.readSum.Bytes();
    start.pending = doc.line;
    if (ending != kUnterminated)
        start.pending += char(ending);
    start.pending += doc.buffer;
    start.modeFlags = doc.modeFlags;
    start.spacingIndex = doc.spacingIndex;
    starts->push_back(std::move(start));
}

// Puts the document where a sheet noted before begins; false, with the
// document as it was, when the file is no longer the one noted.
bool GoToSheet(TxtDoc &doc, const SheetStart &start)
{
    if (start.sheet < 2 || !(doc.opened == start.file))
        return false;
    if (!doc.readSum.AddFirstBytes(doc.fileHandle, start.offset)
        || !SeekFile(doc.fileHandle, start.offset)) {
        doc.readSum.Reset();
        SeekFile(doc.fileHandle, 0);
        return false;
    }
    doc.buffer = start.pending;
    return true;
}

// Bytes of the file the line reader has cut into lines so far.
std::size_t LinesTaken(const TxtDoc &doc)
{
    return std::size_t(doc.readSum.Bytes()) - doc.buffer.size();
}

// The line loop. Returns the result code; failures raised while drawing, while
// starting a sheet or while ending the document escape to the caller.
int PrintLines(ServiceHost &host, Printer &printer, TxtDoc &doc, const QString &pageCaptionFormat,
               unsigned &pages, const SheetResume *resume)
{
    const unsigned first = resume && resume->from ? resume->from->sheet - 1 : 0;
    std::vector<SheetStart> *starts = resume ? resume->starts : nullptr;
    pages = first;
    SheetGuard guard;
    bool newPage = true;
    // The sheet to come is due because the last one filled up, not because a
    // form feed asked for it.
    bool filledUp = false;
    for (;;) {
        const int8_t ending = doc.ReadLine();
        if (ending == kNothingLeft)
            // A read that failed after the open leaves errorCode set: the file
            // was not printed whole.
            return doc.errorCode == 0 ? kPrinted : kPrintFailed;
        if (!WaitWhilePaused(host))
            return kAborted;
        // A report whose page length matches the sheet sends its form feed
        // right after the line that filled the sheet: the break is made
        // already, and the form feed must not make the sheet it is on blank.
        const bool breakMadeAlready =
            newPage && filledUp && ending == kFormFeed && DrawsNothing(doc.line);
        if (newPage && !breakMadeAlready) {
            if (!guard.NewSheet(LinesTaken(doc)))
                return kTooManySheets;
            newPage = false;
            filledUp = false;
            if (starts)
                NoteSheetStart(doc, ending, pages + 1, starts);
            StepTrayImage(host);
            doc.NextLine(1);
            if (pages != first)
                printer.NewPage();
            ++pages;
            host.SetStatusCaption(FormatPageCaption(pageCaptionFormat, pages));
        }
        doc.RenderLine();
        if (ending == kLineFeed) {
            if (!doc.NextLine(0))
                newPage = filledUp = true;
        } else if (ending == kFormFeed) {
            // Every form feed ends its sheet; drawing on at the top of the same
            // sheet would print over what is there.
            newPage = true;
            filledUp = false;
            if (doc.RestIsBlank())
                return kPrinted;
        }
        // After kEndOfFile or kUnterminated the next piece goes on along the
        // same line, right after what was drawn.
        host.ProcessMessages();
    }
}

// Goes past the bytes an earlier job printed when they are still the file's
// first bytes; returns where printing starts.
off_t SkipPrinted(TxtDoc &doc, const PrintedPart &before)
{
    if (before.end <= 0 || before.sum.isEmpty() || doc.opened.size < before.end)
        return 0;
    QByteArray sum;
    if (!SumOfFirstBytes(doc.fileHandle, before.end, &sum) || sum != before.sum)
        return 0;
    if (!doc.readSum.AddFirstBytes(doc.fileHandle, before.end)
        || !SeekFile(doc.fileHandle, before.end)) {
        doc.readSum.Reset();
        SeekFile(doc.fileHandle, 0);
        return 0;
    }
    return before.end;
}

// Whether what was read is no longer what the file holds: the name now names
// another file or none, the file is shorter than what was read, or the bytes
// read differ from the file's. A new time stamp alone, or bytes appended, is
// no change: what was read is still there as it was printed.
bool ChangedSinceOpen(const TxtDoc &doc)
{
    FileIdentity now;
    if (!IdentityOf(doc.fileName, &now) || now.device != doc.opened.device
        || now.inode != doc.opened.inode)
        return true;
    const off_t read = doc.readSum.Bytes();
    if (now.size < read)
        return true;
    if (now == doc.opened)
        return false;
    QByteArray sum;
    return !SumOfFirstBytes(doc.fileHandle, read, &sum) || sum != doc.readSum.Value();
}

// The loop for an ESC/P or PCL file: the reader draws each line itself and
// asks for a sheet before it draws on it.
template <class Reader>
int PrintEscpLines(ServiceHost &host, Printer &printer, TxtDoc &doc,
                   const QString &pageCaptionFormat, unsigned &pages, int &pins)
{
    pages = 0;
    SheetGuard guard;
    bool runaway = false;
    Reader reader(doc);
    if constexpr (requires { reader.Pins(); })
        pins = reader.Pins();
    reader.startSheet = [&] {
        // The reader cannot be stopped from here: the sheet is not started,
        // and the loop ends the job at once.
        if (runaway || !guard.NewSheet(reader.Taken())) {
            runaway = true;
            return;
        }
        StepTrayImage(host);
        if (pages != 0)
            printer.NewPage();
        ++pages;
        host.SetStatusCaption(FormatPageCaption(pageCaptionFormat, pages));
    };
    if constexpr (requires { reader.jobOption; })
        reader.jobOption = [&printer](const std::string &name, const std::string &value) {
            printer.SetJobOption(name, value);
        };
    for (;;) {
        if (!WaitWhilePaused(host))
            return kAborted;
        const bool more = reader.Next();
        if (runaway)
            return kTooManySheets;
        if (!more)
            return doc.errorCode == 0 ? kPrinted : kPrintFailed;
        host.ProcessMessages();
    }
}

} // namespace

QString TooManySheetsText()
{
    return QStringLiteral("tlač by podala %1 hárkov za sebou takmer bez ničoho na nich")
        .arg(kBlankSheetRun);
}

int PrintFile(ServiceHost &host, Printer &printer, const std::string &fileName,
              const QString &pageCaptionFormat, PrintedPart *part, SheetResume *resume,
              const SettingEntry *settings)
{
    QString failure;
    if (part)
        part->failure.clear();
    TxtDoc doc;
    printer.Refresh();
    if (settings)
        doc.LoadFromSettings(settings);
    else
        doc.LoadFromSettings();
    printer.SetTitle(ShownName(fileName));
    doc.fileName = fileName;
    if (!doc.OpenDoc()) {
        // A file refused now is usually a producer still writing it; let the
        // window catch up before the poll tick goes on.
        if (doc.errorCode == kLocked)
            host.ProcessMessages();
        return doc.errorCode;
    }
    // The language is told from the file's first bytes, so the new tail of a
    // file printed before is read as its beginning was.
    const PrintLanguage language = LanguageOf(doc);
    const off_t start = part ? SkipPrinted(doc, *part) : 0;
    SheetResume from;
    if (resume && language == PrintLanguage::Own && start == 0) {
        from.starts = resume->starts;
        if (resume->from && GoToSheet(doc, *resume->from))
            from.from = resume->from;
        resume->resumed = from.from != nullptr;
    }

    try {
        printer.BeginDoc();
        doc.BeginDraw(&printer.GetCanvas());
        doc.pageHeight = printer.PageHeight();
        doc.pageWidth = printer.PageWidth();
        if (from.from) {
            doc.modeFlags = from.from->modeFlags;
            doc.spacingIndex = from.from->spacingIndex;
        }
    } catch (...) {
        // A document that was begun must not stay open: the next job could not
        // begin its own.
        if (printer.Printing())
            AbortQuietly(printer);
        throw;
    }

    int result;
    unsigned pages = 0;
    int pins = 0;
    try {
        result =
            language == PrintLanguage::Escp
                ? PrintEscpLines<EscpReader>(host, printer, doc, pageCaptionFormat, pages, pins)
            : language == PrintLanguage::Pcl
                ? PrintEscpLines<PclReader>(host, printer, doc, pageCaptionFormat, pages, pins)
                : PrintLines(host, printer, doc, pageCaptionFormat, pages, &from);
        // A file cut or rewritten under the job would be sent as complete
        // when it is not; it is tried again instead, once it has settled.
        if (result == kPrinted && ChangedSinceOpen(doc))
            result = kChangedWhilePrinting;
        if (result == kPrinted) {
            // What is handed over is known before the printer sees it, so
            // that it can be recorded first.
            if (part) {
                part->opened = doc.opened;
                part->start = start;
                part->end = doc.readSum.Bytes();
                part->sum = doc.readSum.Value();
                part->pages = pages;
                part->escpPins = pins;
            }
            printer.EndDoc();
        }
    } catch (const std::exception &e) {
        result = kPrintFailed;
        failure = QString::fromUtf8(e.what());
    }
    if (result == kPrintFailed && failure.isEmpty() && doc.errorCode >= kErrnoBase)
        failure = QString::fromLocal8Bit(std::strerror(doc.errorCode - kErrnoBase));
    if (result != kPrinted)
        AbortQuietly(printer);

    host.ShowTrayState();
    if (part) {
        part->opened = doc.opened;
        part->start = start;
        part->end = doc.readSum.Bytes();
        part->sum = doc.readSum.Value();
        part->pages = pages;
        part->escpPins = pins;
        part->failure = failure;
    }
    return result;
}
