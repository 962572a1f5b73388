#pragma once

// The poll tick and the queue: scans the five path patterns, appends new files
// to the queue grid, prints the head of the queue and acts on the result.
// The main window owns one and forwards its timer expiries and queue editing
// events to it.

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folderwatch.h"
#include "service/claimkeeper.h"
#include "service/decisionrequest.h"
#include "service/history.h"
#include "service/historyrecorder.h"
#include "service/jobfollower.h"
#include "service/journalprinter.h"
#include "service/printedfiles.h"
#include "service/printoutcheck.h"
#include "service/queuednames.h"
#include "service/recordedprinters.h"
#include "service/retrybackoff.h"
#include "service/routing.h"
#include "service/servedfolders.h"

#include <QString>

#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PageRange;
class Printer;
class QueueGrid;
class ServiceHost;
class TickTimer;

class PollService {
public:
    // clock times the waits after a failed job and the watch on claimed files.
    PollService(ServiceHost &host, QueueGrid &grid, TickTimer &timer, Printer &printer,
                const Clock &clock = {});

    // Stops the poll timer and, for a positive argument, starts it again with
    // the Timer setting.
    void StartPollTimer(int seconds);
    int PollTimerSeconds() const { return pollTimerSeconds_; }
    bool PollTimerRunning() const { return timerId_ != 0; }

    // One poll tick; the timer's expiries call it. A tick that comes while
    // another runs (from its message processing) or while the settings dialog
    // is open does nothing.
    void ScanAndPrint();

    // Whether a tick is running: the window may end its loop only after it.
    bool Busy() const { return busy_; }
    // Raised while the settings dialog is open: the settings a tick reads are
    // being edited.
    void SetSetupOpen(bool open) { setupOpen_ = open; }

    // Marks a tick as running for its lifetime, on every way out.
    class TickScope {
    public:
        explicit TickScope(PollService &service) : busy_(service.busy_) { busy_ = true; }
        ~TickScope() { busy_ = false; }
        TickScope(const TickScope &) = delete;
        TickScope &operator=(const TickScope &) = delete;

    private:
        bool &busy_;
    };

    // Queue editing.
    void DeleteSelected(); // pmniDeleteClick, Ctrl+Del
    // Claims the queued file name as the grid's delete does, with its history
    // record; 0, or the error code (kLocked while its job prints it).
    int DeleteQueued(const std::string &name);
    void DeleteAll(); // pmniDeleteAllClick
    // The context menu at a grid row (-1: outside every cell). Returns whether
    // the menu opens; a data row is selected first.
    bool ContextPopupAt(int row);
    // Lets a file of a route that holds its files print at the next tick, as
    // the user decided; false when it is not queued.
    bool ReleaseHeld(const std::string &name);
    // Whether the file waits for the user's decision.
    bool Held(const std::string &name);
    // How many queued files wait for the user's decision, as last counted.
    int HeldCount() const { return int(heldFiles_.size()); }

    // The file that will be queued as name prints on printer, not the current
    // one: a printout of the history printed again. A printer no longer
    // installed when the file prints leaves it to the current one.
    void PrintOn(const std::string &name, const QString &printer) { recorded_.Set(name, printer); }

    // Prints the queued file name at once, ahead of the queue, only the
    // pages chosen; afterwards it leaves the queue (or stays) as the head of
    // the queue does after its job. Empty when the job ran, else why not;
    // *failed is raised when the printer did not take the job.
    QString PrintNow(const std::string &name, const PageRange &pages, bool *failed = nullptr);

    // Runs at each step of a job between its hand-over and its history
    // record; for tests that stop the process there.
    void SetStepHook(const JobStepHook &hook)
    {
        journal_.SetStepHook(hook);
        claims_.SetStepHook(hook);
    }

private:
    // Scans a pattern's folder whole, or, where the folder watch sees every
    // change there and the pattern was scanned whole before, only the names
    // it reported (arrivals: paths the watch saw made, moved in or written).
    void ScanPattern(const std::string &pattern, const std::vector<std::string> &arrivals);
    // The folders the watch reports on: the patterns' folders and the hidden
    // folders of their claimed files.
    std::vector<std::string> WatchedFolders() const;
    struct NewRow {
        std::string name;
        long long bytes;
    };
    void AppendRow(const std::string &name, long long bytes);
    void AppendRows(const std::vector<NewRow> &rows);
    void RemoveRow(int row);
    // pages, when given, chooses the sheets sent; nothingChosen is raised
    // when none of the file's pages was among them (nothing printed). The
    // job's print result goes to *result when given.
    void PrintHead(int row, const PageRange *pages = nullptr, bool *nothingChosen = nullptr,
                   int *result = nullptr);
    void PrintFirstReady();
    void FindOwnFiles();
    // Never a printout, whatever it holds: one of the program's own files, or a
    // link to a file of another owner.
    bool NeverPrinted(const std::string &name) const;
    bool PassedOver(const std::string &name);
    void RejectNotPrintout(int row, const QString &why);
    // Whether the folder of the queued name can take the file out of the
    // queue once printed; reports the folder once when it cannot.
    bool MayClaimFrom(const std::string &name);
    // What happens to a file that leaves the queue after its job, printed or
    // handed over with "Nie" (part: what of it counts as printed).
    void LeaveQueue(const std::string &name, const PrintedPart &part, HistoryResult why);
    // Claims a failed file unprinted, as the user asked; true when its row
    // left the queue.
    bool PutAside(const std::string &name);
    // Claimed files: new bytes back into the queue, old claims purged.
    // everything: every claimed file under watch is looked at.
    void LookAfterClaims(bool everything);
    // Finishes, once per folder, the job an earlier run left in flight there,
    // and takes in the printed files it could not claim, before the folder is
    // scanned.
    void FinishOpenJob(const std::string &folder);
    // Asks the print server how the jobs it accepted ended: a failed one is
    // reported and its kept printout queued again, once.
    void FollowJobs();
    bool MatchesAPattern(const std::string &full) const;
    std::vector<std::string> PatternFolders() const;
    // A change seen in a watched folder: a tick soon, at most one per
    // kEarlyTickMs, so a closed file prints once it has settled.
    void EarlyTick();
    // Rebuilds the index of queued names when the grid changed behind the
    // service's back; returns whether it did.
    bool SyncIndex();
    int RowOf(const std::string &name) const;
    // DeleteQueued of a row.
    int ClaimQueued(int row);
    // Acts on the decisions velotyp-print left for held files (requests: the
    // ones the folder watch saw; with everything, every one waiting in the
    // folders this instance serves).
    void TakeDecisions(std::vector<std::string> requests, bool everything);
    DecisionAnswer Decide(const DecisionRequest &request);
    // Counts the queued files their routes hold, and tells the host when the
    // number changed.
    void CountHeld();
    // A file that no longer waits for the user's decision.
    void ForgetHeld(const std::string &name);
    // The status line's reason to wait, with how many files are held.
    QString WaitWithHeld() const;

    ServiceHost &host_;
    QueueGrid &grid_;
    TickTimer &timer_;
    Printer &printer_;
    // Jobs are handed to the printer through it, so that each is recorded
    // before the printer sees it.
    JournalPrinter journal_{printer_};
    int timerId_ = 0;
    int pollTimerSeconds_ = 0;
    bool busy_ = false;
    bool setupOpen_ = false;
    Clock clock_;
    // The names in rows 1 and on, kept in step with every row added or removed,
    // so that finding whether a file is queued costs no search of the rows.
    QueuedNames queued_;
    // The file the running job prints; it cannot be deleted from the queue.
    std::string printing_;
    HistoryRecorder history_;
    ClaimKeeper claims_;
    JobFollower follower_;
    // Copies queued again after their job failed, and when: a record of
    // that name written since is the copy's, and it is not queued again when
    // its job fails too.
    std::unordered_map<std::string, std::time_t> requeued_;
    PrintedFiles printedFiles_;
    RetryBackoff backoff_;
    FolderWatch watch_{[this] { EarlyTick(); }};
    ServedFolders served_;
    // Folders whose job left in flight by an earlier run has been finished.
    std::unordered_set<std::string> openJobsFinished_;
    // Patterns scanned whole since the watch began to see their folders; the
    // others are scanned whole at the next tick.
    std::unordered_set<std::string> scannedWhole_;
    // When everything is scanned and looked at again, for what the watch may
    // have missed.
    double nextRescan_ = 0;
    bool earlyTickPending_ = false;
    bool iniNoteDue_ = true;
    // The program's own files, looked up at every tick.
    OwnFiles own_;
    // Files that are no printouts, as they were when they left the queue:
    // they come back only once they change.
    std::unordered_map<std::string, FileIdentity> notPrintouts_;
    RecordedPrinters recorded_;
    // Folders reported as unable to take their printed files (with '/').
    std::unordered_set<std::string> unclaimable_;
    // Why the first waiting file waits; empty when none does.
    QString waitText_;
    // Where this tick's printout was written, for a printer that writes files.
    QString outputText_;
    // Routes whose printer cannot take their files now.
    RouteGate routeGate_{printer_};
    // Held files the user let print.
    std::unordered_set<std::string> released_;
    // Queued files held for the user's decision and not released, as the
    // last tick found them.
    std::unordered_set<std::string> heldFiles_;
    // Whether waitText_ is the first held file's.
    bool waitIsHold_ = false;
    // Claim folders listed for requests since the watch saw them: the watch
    // reports every new request there.
    std::unordered_set<std::string> requestsListed_;
};
