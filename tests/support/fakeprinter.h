#pragma once

// A printer for tests: a list of printers with a current one, and documents
// drawn on a recording canvas, sheet by sheet; each step can be made to fail.

#include "platform/printer.h"
#include "recordingcanvas.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// A recording canvas that runs a hook before each text it draws (to fail, or
// to change the file being printed, in the middle of a job).
class HookCanvas : public RecordingCanvas {
public:
    void TextOut(int x, int y, std::string_view cp852) override;
    std::function<void()> beforeDraw;
};

class FakePrinter : public Printer {
public:
    QStringList Printers() override { return names; }
    // Throws when there is no printer at all.
    int PrinterIndex() override;
    // Refuses a change while a document is open, as the real printer does.
    void SetPrinterIndex(int i) override;
    void Refresh() override;
    void SetTitle(const QString &title) override { title_ = title; }
    QString Title() const override { return title_; }
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing; }
    QString LastPdfFile() const override { return pdfFile; }
    Canvas &GetCanvas() override { return canvas; }
    int PageHeight() override;
    int PageWidth() override { return pageWidth; }

    // The texts drawn on each sheet of the last document, one per TextOut.
    std::vector<std::vector<std::string>> Sheets() const;
    // The y position of each text drawn on each sheet.
    std::vector<std::vector<int>> SheetRows() const;
    // How often call (as in calls) was made.
    int Count(const std::string &call) const;

    QStringList names{QStringLiteral("Fake")};
    int defaultIndex = 0;
    // The current printer; -1 for the default one.
    int index = -1;
    // A document is open.
    bool printing = false;
    HookCanvas canvas;
    int pageHeight = 1000;
    int pageWidth = 0; // no right edge
    bool failBeginDoc = false;
    bool failPageHeight = false;
    bool failNewPage = false;
    bool failEndDoc = false;
    // What LastPdfFile() says: set, the fake stands for a printer writing files.
    QString pdfFile;
    // "Refresh", "BeginDoc", "NewPage", "EndDoc", "Abort", in call order.
    std::vector<std::string> calls;

private:
    QString title_;
    std::vector<std::size_t> sheetStarts_;
};
