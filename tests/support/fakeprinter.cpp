/*
 * Simulates a printer for tests. BeginDoc opens a document and clears the canvas. NewPage records
 * where each sheet's drawing ops begin. EndDoc or Abort closes the document. Each of these calls,
 * and Refresh, is appended to calls for Count to tally, and the fail flags make the matching step
 * throw PlatformError. Sheets and SheetRows cut the single op list of the canvas at the recorded
 * sheet starts.
 */
#include "fakeprinter.h"

#include "platform/platformerror.h"

#include <algorithm>

void HookCanvas::TextOut(int x, int y, std::string_view cp852)
{
    // The hook runs before the text is recorded, so a hook that throws leaves that text off the
    // canvas.
    if (beforeDraw)
        beforeDraw();
    RecordingCanvas::TextOut(x, y, cp852);
}

int FakePrinter::PrinterIndex()
{
    if (names.isEmpty())
        throw PlatformError("no printer");
    // An index of -1 means the default printer: with index -1 and defaultIndex 0, the result is 0.
    return index < 0 ? defaultIndex : index;
}

void FakePrinter::SetPrinterIndex(int i)
{
    if (printing)
        throw PlatformError("Počas tlače nemožno zmeniť tlačiareň.");
    if (names.isEmpty() || i >= names.size())
        throw PlatformError("no such printer");
    index = i;
}

void FakePrinter::Refresh() { calls.push_back("Refresh"); }

void FakePrinter::BeginDoc()
{
    calls.push_back("BeginDoc");
    // The call is logged before the failure check, so Count("BeginDoc") includes an attempt that
    // threw.
    if (failBeginDoc)
        throw PlatformError("Tlačiareň nie je dostupná.");
    if (printing)
        throw PlatformError("a document is open already");
    printing = true;
    canvas.ops.clear();
    // The first sheet starts at op 0, and each NewPage appends the op count at that moment.
    sheetStarts_ = {0};
}

void FakePrinter::NewPage()
{
    calls.push_back("NewPage");
    if (failNewPage)
        throw PlatformError("cannot start a sheet");
    if (!printing)
        throw PlatformError("no document is open");
    sheetStarts_.push_back(canvas.ops.size());
}

void FakePrinter::EndDoc()
{
    calls.push_back("EndDoc");
    // A failing EndDoc throws before printing is cleared, so the document still counts as open.
    if (failEndDoc)
        throw PlatformError("Tlačový server úlohu neprijal.");
    printing = false;
}

void FakePrinter::Abort()
{
    calls.push_back("Abort");
    printing = false;
}

int FakePrinter::PageHeight()
{
    if (failPageHeight)
        throw PlatformError("the printer went away");
    return pageHeight;
}

std::vector<std::vector<std::string>> FakePrinter::Sheets() const
{
    std::vector<std::vector<std::string>> sheets;
    for (std::size_t s = 0; s < sheetStarts_.size(); ++s) {
        // Each sheet runs up to the next sheet's start, the last one to the end of the ops.
        // Example: starts {0, 3} with 5 ops give sheets [0, 3) and [3, 5).
        const std::size_t end =
            s + 1 < sheetStarts_.size() ? sheetStarts_[s + 1] : canvas.ops.size();
        sheets.emplace_back();
        for (std::size_t i = sheetStarts_[s]; i < end; ++i)
            sheets.back().push_back(canvas.ops[i].text);
    }
    return sheets;
}

std::vector<std::vector<int>> FakePrinter::SheetRows() const
{
    std::vector<std::vector<int>> sheets;
    for (std::size_t s = 0; s < sheetStarts_.size(); ++s) {
        const std::size_t end =
            s + 1 < sheetStarts_.size() ? sheetStarts_[s + 1] : canvas.ops.size();
        sheets.emplace_back();
        for (std::size_t i = sheetStarts_[s]; i < end; ++i)
            sheets.back().push_back(canvas.ops[i].y);
    }
    return sheets;
}

int FakePrinter::Count(const std::string &call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}
