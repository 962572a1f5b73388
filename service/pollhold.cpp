// Files whose route holds them until the user decides: counted for the
// status line and the tray icon, and let print when the user says so.

#include "service/pollservice.h"

#include "platform/filestatus.h"
#include "platform/names.h"
#include "platform/printresult.h"
#include "platform/timer.h"
#include "service/queuegrid.h"
#include "service/serviceboxes.h"
#include "service/servicehost.h"
#include "settings/settings.h"

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

bool PollService::ReleaseHeld(const std::string &name)
{
    if (RowOf(name) <= 0)
        return false;
    released_.insert(name);
    ForgetHeld(name);
    timer_.Soon(0);
    return true;
}

bool PollService::Held(const std::string &name)
{
    return released_.count(name) == 0 && RouteOf(RouteNumberOf(name)).hold;
}

void PollService::CountHeld()
{
    std::unordered_set<std::string> held;
    // Most setups hold nothing: the rows are looked at only when a route holds.
    bool anyHolds = false;
    for (int number = 1; number <= kRouteCount && !anyHolds; ++number)
        anyHolds = !Setting(SettingId(Key::Path1 + number - 1)).text.empty()
                   && routeGate_.RouteNumbered(number).hold;
    if (anyHolds) {
        for (int row = 1; row < grid_.RowCount(); ++row) {
            std::string name = grid_.Name(row);
            if (released_.count(name) == 0 && routeGate_.RouteFor(name).hold)
                held.insert(std::move(name));
        }
    }
    const bool changed = held.size() != heldFiles_.size();
    heldFiles_ = std::move(held);
    if (changed)
        host_.SetHeldFiles(HeldCount());
}

void PollService::ForgetHeld(const std::string &name)
{
    if (heldFiles_.erase(name) != 0)
        host_.SetHeldFiles(HeldCount());
}

QString PollService::WaitWithHeld() const
{
    const int held = HeldCount();
    // One held file that is the first to wait is named already.
    if (held == 0 || (held == 1 && waitIsHold_))
        return waitText_;
    QString count = HeldText(held);
    if (!waitText_.isEmpty() && !waitIsHold_)
        return waitText_ + u" – "_s + count;
    count[0] = count[0].toUpper();
    return count;
}

void PollService::TakeDecisions(std::vector<std::string> requests, bool everything)
{
    for (const std::string &folder : PatternFolders()) {
        if (!served_.Serves(folder))
            continue;
        // A claim folder is listed whole until the watch has seen it at a
        // listing: a request left before the watch began is found so, and
        // the watch reports every later one. Where it sees nothing, at every
        // tick.
        const std::string claimFolder = folder + kClaimFolder + "/";
        const bool seen = watch_.Sees(claimFolder);
        if (!everything && seen && requestsListed_.count(claimFolder) != 0)
            continue;
        if (seen)
            requestsListed_.insert(claimFolder);
        else
            requestsListed_.erase(claimFolder);
        std::vector<std::string> waiting = WaitingRequests(folder);
        requests.insert(requests.end(), std::make_move_iterator(waiting.begin()),
                        std::make_move_iterator(waiting.end()));
    }
    std::sort(requests.begin(), requests.end());
    requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
    for (const std::string &path : requests) {
        // Only a folder this instance serves is its to decide in; another
        // instance's requests are that one's.
        const std::size_t claim = path.rfind(std::string("/") + kClaimFolder + "/");
        if (claim == std::string::npos || !served_.Serves(path.substr(0, claim + 1)))
            continue;
        DecisionRequest request;
        if (TakeDecisionRequest(path, &request))
            AnswerDecision(request, Decide(request));
    }
}

DecisionAnswer PollService::Decide(const DecisionRequest &request)
{
    using Status = DecisionAnswer::Status;
    const std::string name = request.folder + request.name;
    SyncIndex();
    if (!queued_.Contains(name)) {
        FileStatus st;
        if (LinkStatusOf(name, &st) != 0)
            return {Status::NoSuchFile, HeldLookupText(HeldLookup::Missing, request.name)};
        return {Status::Refused, ShownName(request.name) + u": nie je vo fronte na tlač"_s};
    }
    if (released_.count(name) != 0)
        return {Status::Refused,
                ShownName(request.name) + u": už je uvoľnený, vytlačí sa, keď príde na rad"_s};
    if (!Held(name))
        return {Status::Refused, HeldLookupText(HeldLookup::NotHeld, request.name)};
    if (request.decision == HeldDecision::Release) {
        ReleaseHeld(name);
        return {Status::Done,
                ShownName(request.name)
                    + (host_.IsPaused() == PauseState::Paused
                           ? u": uvoľnený; tlač je pozastavená, vytlačí sa, keď ju obnovíte"_s
                           : u": uvoľnený, Velotyp ho hneď vytlačí"_s)};
    }
    if (const int error = DeleteQueued(name); error != 0)
        return {Status::Refused,
                ShownName(request.name) + u": nedá sa zmazať: "_s
                    + (error == kLocked ? u"práve sa tlačí"_s : UnclaimableCause(error))};
    return {Status::Done, ShownName(request.name) + u": zmazaný, jeho kópia ostala v histórii"_s};
}
