#pragma once

// Fakes for the seams of the print service: the window's service host, the
// queue grid and the poll timer. The printer, the message boxes and the files
// come from the test-support library.

#include "fakemessages.h"
#include "fakeprinter.h"
#include "platform/timer.h"
#include "printto.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "tempdir.h"
#include "writer.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class FakeHost : public ServiceHost {
public:
    PauseState IsPaused() override { return paused; }
    void SetPaused(PauseState value) override;
    bool Closing() override { return closing; }
    TrayImageId TrayImage() override { return tray; }
    void SetTrayImage(TrayImageId image) override;
    void ShowTrayState() override;
    void SetStatusCaption(const QString &caption) override { captions.push_back(caption); }
    void SetWaitHint(const QString &text) override { hint = text; }
    void SetHeldFiles(int files) override { held = files; }
    void ClearProblem(const QString &key) override { cleared.push_back(key); }
    void ProcessMessages() override;
    void Sleep(int ms) override { sleeps.push_back(ms); }

    QString Caption() const { return captions.empty() ? QString() : captions.back(); }

    PauseState paused = PauseState::Running;
    bool closing = false;
    TrayImageId tray = TrayImageId::Paused;
    std::vector<int> trayImages; // every image set, in order
    std::vector<QString> captions;
    QString hint;
    int held = 0;                 // files waiting for the user's decision, as last told
    std::vector<QString> cleared; // every ClearProblem key, in order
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
    void DeleteRow(int row) override;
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
    void Soon(int delayMs) override { soon.push_back(delayMs); }

    bool refuse = false;
    int nextId = 7;
    std::vector<int> intervals;
    std::vector<int> stopped;
    std::vector<int> soon;
};
