#pragma once

// The poll tick and the queue: scans the five path patterns, appends new files
// to the queue grid, prints the head of the queue and acts on the result.
// The main window owns one and forwards its timer expiries and queue editing
// events to it.

#include <QString>

#include <string>
#include <unordered_set>

class Printer;
class QueueGrid;
class ServiceHost;
class TickTimer;

// Program-wide flags: a tick is running; the settings dialog is open.
extern bool g_busy;
extern bool g_setupOpen;

class PollService {
public:
    PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer);

    // Stops the poll timer and, for a positive argument, starts it again with
    // the Timer setting.
    void StartPollTimer(int seconds);
    int PollTimerSeconds() const { return pollTimerSeconds_; }
    bool PollTimerRunning() const { return timerId_ != 0; }

    // One poll tick; the timer's expiries call it.
    void ScanAndPrint();

    // Queue editing.
    void DeleteSelected(); // pmniDeleteClick, Ctrl+Del
    void DeleteAll();      // pmniDeleteAllClick
    // The context menu at a grid row (-1: outside every cell). Returns whether
    // the menu opens; a data row is selected first.
    bool ContextPopupAt(int row);

private:
    void ScanPattern(const std::string &pattern);
    void AppendRow(const std::string &name, long long bytes);
    void RemoveRow(int row);
    void PrintHead();
    void SyncIndex();
    int RowOf(const std::string &name) const;

    ServiceHost &host_;
    QueueGrid &grid_;
    TickTimer &timer_;
    Printer &printer_;
    int timerId_ = 0;
    int pollTimerSeconds_ = 0;
    // The names in rows 1 and on, kept in step with every row added or removed,
    // so that finding whether a file is queued costs no search of the rows.
    std::unordered_set<std::string> queued_;
    // The file the running job prints; it cannot be deleted from the queue.
    std::string printing_;
};
