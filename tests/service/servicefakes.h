#pragma once

// Fakes for the seams of the print service: a printer over a recording canvas,
// the window's service host, the queue grid, the poll timer and the message
// boxes; and small helpers for real files in a temporary folder.

#include "platform/messages.h"
#include "platform/printer.h"
#include "platform/timer.h"
#include "recordingcanvas.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"

#include <QString>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

// Readable QStrings in test failures.
void PrintTo(const QString &text, std::ostream *out);

// A recording canvas that runs a hook before each text it draws (to fail, or
// to change the file being printed, in the middle of a job).
class HookCanvas : public RecordingCanvas {
public:
    void TextOut(int x, int y, std::string_view cp852) override;
    std::function<void()> beforeDraw;
};

class FakePrinter : public Printer {
public:
    QStringList Printers() override;
    int PrinterIndex() override { return 0; }
    void SetPrinterIndex(int) override {}
    void Refresh() override;
    void SetTitle(const QString &title) override { title_ = title; }
    QString Title() const override { return title_; }
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }
    Canvas &GetCanvas() override { return canvas; }
    int PageHeight() override;

    // The texts drawn on each sheet of the last document, one per TextOut.
    std::vector<std::vector<std::string>> Sheets() const;
    // The y position of each text drawn on each sheet.
    std::vector<std::vector<int>> SheetRows() const;

    HookCanvas canvas;
    int pageHeight = 1000;
    bool failBeginDoc = false;
    bool failPageHeight = false;
    bool failNewPage = false;
    bool failEndDoc = false;
    // "Refresh", "BeginDoc", "NewPage", "EndDoc", "Abort", in call order.
    std::vector<std::string> calls;

private:
    QString title_;
    bool printing_ = false;
    std::vector<std::size_t> sheetStarts_;
};

class FakeHost : public ServiceHost {
public:
    int IsPaused() override { return paused; }
    void SetPaused(int value) override;
    bool Closing() override { return closing; }
    int TrayImage() override { return tray; }
    void SetTrayImage(int index) override;
    void ShowTrayState() override;
    void SetStatusCaption(const QString &caption) override { captions.push_back(caption); }
    void ProcessMessages() override;
    void Sleep(int ms) override { sleeps.push_back(ms); }

    QString Caption() const { return captions.empty() ? QString() : captions.back(); }

    int paused = 0;
    bool closing = false;
    int tray = 1;
    std::vector<int> trayImages; // every image set, in order
    std::vector<QString> captions;
    std::vector<int> sleeps;
    int processed = 0;
    // Runs inside the n-th ProcessMessages (counted from 1): the window's
    // handlers that would run nested there.
    std::function<void(int n)> onProcess;
};

class FakeGrid : public QueueGrid {
public:
    FakeGrid();
    int RowCount() const override { return int(rows.size()); }
    void SetRowCount(int count) override;
    int FixedRows() const override { return fixedRows; }
    void SetFixedRows(int count) override { fixedRows = count; }
    std::string Name(int row) const override { return rows.at(row).name; }
    QString Size(int row) const override { return rows.at(row).size; }
    void SetRow(int row, const std::string &name, const QString &size) override;
    int SelectedRow() const override { return selected; }
    void SetSelectedRow(int row) override { selected = row; }
    int TextWidth(const QString &text) const override { return 7 * int(text.size()); }
    int ClientWidth() const override { return 421; }
    void SetColumnWidth(int column, int width) override { widths.at(column) = width; }

    // Column 0 of rows 1 and on.
    std::vector<std::string> Names() const;

    struct Row {
        std::string name;
        QString size;
    };
    std::vector<Row> rows;
    int fixedRows = 0;
    int selected = -1;
    std::vector<int> widths{380, 42};
};

class FakeTimer : public TickTimer {
public:
    int Start(int intervalMs) override;
    void Stop(int id) override { stopped.push_back(id); }

    bool refuse = false;
    int nextId = 7;
    std::vector<int> intervals;
    std::vector<int> stopped;
};

class FakeMessages : public MessageBoxes {
public:
    FakeMessages() { SetMessages(this); }
    ~FakeMessages() override { SetMessages(nullptr); }
    MsgAnswer Show(const QString &text, const QString &caption, MsgButtons buttons,
                   MsgIcon icon) override;
    void Beep() override { ++beeps; }

    struct Box {
        QString text;
        QString caption;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Box> shown;
    // Answers given in turn; Ok, or No to a question, when none is left.
    std::deque<MsgAnswer> answers;
    int beeps = 0;
};

// A temporary folder, removed with what is in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes a file and dates it a minute back, so the poll tick takes it as
// finished.
void WriteFile(const std::string &path, const std::string &contents);
void AgeFile(const std::string &path, int secondsAgo = 60);
std::string ReadWholeFile(const std::string &path);
bool Exists(const std::string &path);

// Another process that holds a file open for writing until it is destroyed.
class Writer {
public:
    explicit Writer(const std::string &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
};
