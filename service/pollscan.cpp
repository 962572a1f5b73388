// Finding the files to queue: the patterns' folders scanned, the program's
// own files and files found to be no printouts passed over.

#include "service/pollservice.h"

#include "platform/filestatus.h"
#include "platform/names.h"
#include "platform/printer.h"
#include "platform/programfolder.h"
#include "service/folderscan.h"
#include "service/queuegrid.h"
#include "service/serviceboxes.h"
#include "service/servicehost.h"
#include "service/statusline.h"
#include "settings/patternguard.h"
#include "settings/settings.h"

namespace {

// How long a scan goes on before the rows it found join the grid and the
// window handles its messages: short enough to answer the user at once, long
// enough that a folder of a hundred thousand files is not slowed by repainting.
constexpr double kScanSliceSeconds = 0.025;
} // namespace

void PollService::ScanPattern(const std::string &pattern, const std::vector<std::string> &arrivals)
{
    host_.SetStatusCaption(ScanningCaption(pattern));
    // A pattern on a system folder or taking the whole home folder, and the PDF
    // printer's own folder, hold no printouts.
    const PathPattern parts = AbsolutePattern(pattern);
    if (!PatternRefusal(pattern).empty() || own_.IsOwnFolder(parts.folder))
        return;
    if (!served_.MayPoll(parts.folder)) {
        if (waitText_.isEmpty())
            waitText_ = served_.WhyNot(parts.folder);
        return;
    }
    FinishOpenJob(parts.folder);
    // New files wait in rows, already counted as queued, until the slice
    // ends; they join the grid before the window runs, so nothing it does
    // sees a file queued without its row.
    std::vector<NewRow> rows;
    double sliceStart = clock_();
    const auto endOfSlice = [&] {
        if (clock_() - sliceStart < kScanSliceSeconds)
            return;
        AppendRows(rows);
        rows.clear();
        host_.ProcessMessages();
        sliceStart = clock_();
    };
    std::vector<FoundName> found;
    const FileMask mask(parts.mask);
    if (scannedWhole_.count(pattern) != 0) {
        for (const std::string &path : arrivals) {
            if (path.size() <= parts.folder.size()
                || path.compare(0, parts.folder.size(), parts.folder) != 0)
                continue;
            std::string name = path.substr(parts.folder.size());
            if (name.find('/') == std::string::npos && name.front() != '.' && mask.Matches(name))
                found.push_back({std::move(name), EntryKind::Unknown});
        }
        SortIgnoringCase(&found, endOfSlice);
    } else {
        if (!ScanFolder(parts.folder, mask, &found, endOfSlice))
            return;
        if (watch_.Sees(parts.folder))
            scannedWhole_.insert(pattern);
    }
    for (const FoundName &file : found) {
        const std::string full = parts.folder + file.name;
        if (!queued_.Contains(full)) {
            // Links followed: only regular files, or links to them, are print files.
            FileStatus st;
            bool take =
                StatusOf(full, &st) == 0 && st.kind == FileKind::Regular && !PassedOver(full);
            if (take && printedFiles_.Knows(full)) {
                FileIdentity now;
                take = !(IdentityOf(full, &now) && printedFiles_.NothingNew(full, now));
            }
            if (take) {
                rows.push_back({full, st.identity.size});
                queued_.Insert(full);
            }
        }
        endOfSlice();
    }
    AppendRows(rows);
    host_.ProcessMessages();
}

void PollService::FindOwnFiles()
{
    own_ = OwnFiles();
    if (const std::string self = ProgramPath(); !self.empty()) {
        own_.Add(self);
        const std::string folder = self.substr(0, self.rfind('/') + 1);
        own_.Add(folder + "velotyp");
        own_.Add(folder + "velotyp-print");
    }
    own_.Add(Settings().iniPath);
    own_.AddFolder(NameBytes(PdfFolder()));
}

bool PollService::NeverPrinted(const std::string &name) const
{
    return !LinkMayBeFollowed(name) || own_.IsOwnFile(name);
}

bool PollService::PassedOver(const std::string &name)
{
    if (NeverPrinted(name))
        return true;
    const auto rejected = notPrintouts_.find(name);
    if (rejected == notPrintouts_.end())
        return false;
    FileIdentity now;
    if (IdentityOf(name, &now) && now == rejected->second)
        return true;
    notPrintouts_.erase(rejected);
    host_.ClearProblem(NotAPrintoutKey(name));
    return false;
}

void PollService::RejectNotPrintout(int row, const QString &why)
{
    const std::string name = grid_.Name(row);
    FileIdentity identity;
    if (IdentityOf(name, &identity)) {
        notPrintouts_[name] = identity;
        history_.RecordRefused(name, identity, why.toStdString());
    }
    RemoveRow(row);
    ShowNotAPrintout(host_, name, why);
}

void PollService::FinishOpenJob(const std::string &folder)
{
    if (!openJobsFinished_.insert(folder).second)
        return;
    printedFiles_.Load(folder);
    JobIntent unclaimed;
    const auto findJob = [this](const std::string &mark) { return printer_.FindMarkedJob(mark); };
    if (claims_.FinishOpenJob(folder, &unclaimed, findJob) == 0)
        return;
    // Printed but not claimable: it stays out of the queue while unchanged,
    // as it would have had the run gone on.
    PrintedPart printed;
    printed.opened = unclaimed.opened;
    printed.end = unclaimed.end;
    printed.sum = unclaimed.sum;
    FileIdentity now;
    if (IdentityOf(unclaimed.queuedName, &now) && now.size == unclaimed.end)
        printed.opened = now;
    printedFiles_.Remember(unclaimed.queuedName, printed);
}
