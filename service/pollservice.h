#pragma once

// The poll tick and the queue: scans the five path patterns, appends new files
// to the queue grid, prints the head of the queue and acts on the result.
// The main window owns one and forwards its timer expiries and queue editing
// events to it.

#include "platform/files.h"
#include "platform/folderwatch.h"
#include "service/claimwatch.h"
#include "service/history.h"
#include "service/historypurge.h"
#include "service/printedfiles.h"
#include "service/printoutcheck.h"
#include "service/queuednames.h"
#include "service/retrybackoff.h"

#include <QString>

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Printer;
class QueueGrid;
class ServiceHost;
class TickTimer;

// Program-wide flags: a tick is running; the settings dialog is open.
extern bool g_busy;
extern bool g_setupOpen;

class PollService {
public:
    // Seconds on a monotonic clock, for the waits after a failed job and the
    // watch on claimed files; tests turn it.
    using Clock = std::function<double()>;
    PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer,
                Clock clock = {});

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
    struct NewRow {
        std::string name;
        long long bytes;
    };
    void AppendRow(const std::string &name, long long bytes);
    void AppendRows(const std::vector<NewRow> &rows);
    void RemoveRow(int row);
    void PrintHead(int row);
    void PrintFirstReady();
    void FindOwnFiles();
    // Never a printout, whatever it holds: one of the program's own files, or a
    // link to a file of another owner.
    bool NeverPrinted(const std::string &name) const;
    bool PassedOver(const std::string &name);
    void RejectNotPrintout(int row);
    // What happens to a file that leaves the queue after its job, printed or
    // handed over with "Nie" (part: what of it counts as printed).
    void LeaveQueue(const std::string &name, const PrintedPart &part, HistoryResult why);
    // Claims a failed file unprinted, as the user asked; true when its row
    // left the queue.
    bool PutAside(const std::string &name);
    // Claims a file that leaves the queue and watches it for writers; returns
    // 0 or the error code a delete would have given. expected: only that file.
    int Claim(const std::string &name, const FileIdentity *expected, off_t end,
              const QByteArray &sum, HistoryResult why, unsigned pages);
    // Appends the history record of a file that has just been claimed.
    void RecordHistory(const ClaimRecord &claim, HistoryResult why, unsigned pages);
    // Claimed files: new bytes back into the queue, old claims purged.
    void LookAfterClaims();
    bool MatchesAPattern(const std::string &full) const;
    std::vector<std::string> PatternFolders() const;
    // A change seen in a watched folder: a tick soon, at most one per
    // kEarlyTickMs, so a closed file prints once it has settled.
    void EarlyTick();
    void SyncIndex();
    int RowOf(const std::string &name) const;

    ServiceHost &host_;
    QueueGrid &grid_;
    TickTimer &timer_;
    Printer &printer_;
    int timerId_ = 0;
    int pollTimerSeconds_ = 0;
    Clock clock_;
    // The names in rows 1 and on, kept in step with every row added or removed,
    // so that finding whether a file is queued costs no search of the rows.
    QueuedNames queued_;
    // The file the running job prints; it cannot be deleted from the queue.
    std::string printing_;
    ClaimWatch claims_;
    // Files queued again because they changed after printing; their next
    // record says so.
    std::unordered_set<std::string> cameBack_;
    PrintedFiles printedFiles_;
    RetryBackoff backoff_;
    HistoryPurge purge_;
    FolderWatch watch_{[this] { EarlyTick(); }};
    bool earlyTickPending_ = false;
    // The program's own files, looked up at every tick.
    OwnFiles own_;
    // Files that are no printouts, as they were when they left the queue:
    // they come back only once they change.
    std::unordered_map<std::string, FileIdentity> notPrintouts_;
    // Why the first waiting file waits; empty when none does.
    QString waitText_;
    // Where this tick's printout was written, for a printer that writes files.
    QString outputText_;
};
