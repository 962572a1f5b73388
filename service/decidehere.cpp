/*
 * Decides one held file in this process by handing it to a PollService built only for that call. A
 * one-file queue grid and a timer that never fires replace the window and the poll loop, so the
 * service's own delete and print paths run once, synchronously, for that file. Discard turns the
 * delete's error code into an answer, and release turns PrintNow's refusal text and failure flag
 * into one.
 */
#include "service/decidehere.h"

#include "platform/names.h"
#include "platform/printresult.h"
#include "platform/timer.h"
#include "service/pagerange.h"
#include "service/pollservice.h"
#include "service/queuegrid.h"
#include "service/serviceboxes.h"

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A queue of the one file decided, so that it goes the way of a queued file
// with its journal, claim and history record.
class OneFileQueue : public QueueGrid {
public:
    // Row 0 holds an empty name and row 1 the queued name; sizes, widths and selection are left
    // empty or ignored.
    explicit OneFileQueue(const std::string &name) : names_{"", name} {}
    int RowCount() const override { return int(names_.size()); }
    void SetRowCount(int rows) override { names_.resize(std::size_t(rows)); }
    int FixedRows() const override { return 0; }
    void SetFixedRows(int) override {}
    std::string Name(int row) const override { return names_.at(std::size_t(row)); }
    QString Size(int) const override { return {}; }
    void SetRow(int row, const std::string &name, const QString &) override
    {
        names_.at(std::size_t(row)) = name;
    }
    void DeleteRow(int row) override { names_.erase(names_.begin() + row); }
    int SelectedRow() const override { return -1; }
    void SetSelectedRow(int) override {}
    int TextWidth(const QString &) const override { return 0; }
    int ClientWidth() const override { return 0; }
    void SetColumnWidth(int, int) override {}

private:
    std::vector<std::string> names_;
};

// No poll ticks: the one job is run by hand.
class NoTicks : public TickTimer {
public:
    int Start(int) override { return 0; }
    void Stop(int) override {}
    void Soon(int) override {}
};

} // namespace

DecisionAnswer DecideHere(ServiceHost &host, Printer &printer, const HeldFile &file,
                          HeldDecision decision)
{
    using Status = DecisionAnswer::Status;
    OneFileQueue queue(file.queuedName);
    NoTicks timer;
    PollService service(host, queue, timer, printer);
    // With no '/' in the name, rfind gives npos and npos + 1 wraps to 0, so the whole name is
    // shown.
    const std::size_t slash = file.queuedName.rfind('/');
    const QString shown = ShownName(file.queuedName.substr(slash + 1));
    if (decision == HeldDecision::Discard) {
        const int error = service.DeleteQueued(file.queuedName);
        // Only kMissing becomes NoSuchFile; any other nonzero error is a refusal that carries its
        // cause.
        if (error == kMissing)
            return {Status::NoSuchFile, HeldLookupText(HeldLookup::Missing, file.queuedName)};
        if (error != 0)
            return {Status::Refused, shown + u": nedá sa zmazať: "_s + UnclaimableCause(error)};
        return {Status::Done, shown + u": zmazaný, jeho kópia ostala v histórii"_s};
    }
    bool failed = false;
    const QString refusal = service.PrintNow(file.queuedName, PageRange(), &failed);
    // An empty refusal means the file was printed; otherwise failed picks PrintFailed over
    // Refused.
    if (refusal.isEmpty())
        return {Status::Done, shown + u": vytlačený"_s};
    return {failed ? Status::PrintFailed : Status::Refused, shown + u": nevytlačený: "_s + refusal};
}
