// Files whose route holds them until the user decides: counted for the
// status line and the tray icon, and let print when the user says so.

#include "service/pollservice.h"

#include "platform/timer.h"
#include "service/queuegrid.h"
#include "service/servicehost.h"
#include "settings/settings.h"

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
