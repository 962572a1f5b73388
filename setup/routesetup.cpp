/*
 * Writes route changes into the INI file. KeepRoutesWithPatterns renumbers the route sections
 * after the patterns change, and EditRoute runs the route dialog and writes each key that changed.
 * Both show a failed write in one message box with the error number.
 */
#include "setup/routesetup.h"

#include "platform/messages.h"
#include "settings/route.h"
#include "setup/routedialog.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

void ShowWriteFailure(int err)
{
    Messages().Show(u"Cesty sa nedajú zapísať do súboru %1.\n(Číslo chyby: %2l)"_s
                        .arg(QString::fromStdString(Settings().iniPath))
                        .arg(unsigned(err)),
                    u"Chyba pri zápise do .INF súboru"_s, MsgButtons::Ok, MsgIcon::Error);
}

} // namespace

// from[i] holds the 1-based old slot whose pattern equals the current pattern i, or 0 when there
// is no such slot. For example, with old Path1 "a" and Path2 "b", removing "a" leaves "b" in
// Path1, and from[0] becomes 2.
void KeepRoutesWithPatterns(const SettingsBlock &before)
{
    int from[kRouteCount] = {};
    bool taken[kRouteCount] = {};
    for (int i = 0; i < kRouteCount; ++i) {
        const std::string &pattern = Setting(SettingId(Key::Path1 + i)).text;
        for (int j = 0; j < kRouteCount && !pattern.empty(); ++j) {
            // taken makes duplicate patterns claim old slots in order instead of sharing one
            // route.
            if (!taken[j] && before.entries[Key::Path1 + j].text == pattern) {
                taken[j] = true;
                from[i] = j + 1;
                break;
            }
        }
    }
    if (const int err = MoveRoutes(from); err != 0)
        ShowWriteFailure(err);
}

bool EditRoute(QWidget *owner, int number, const QStringList &printers)
{
    RouteDialog dialog(owner, number, printers);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const IniSnapshot before(Settings().iniPath);
    bool wrote = false;
    for (const auto &[key, value] : dialog.Values()) {
        // Keys equal to the file's value are skipped, so only changed keys are written. A failure
        // stops at that key, and the return value tells whether earlier keys were already written.
        if (before.Read(RouteSection(number), key) == value)
            continue;
        if (const int err = WriteRouteKey(number, key, value); err != 0) {
            ShowWriteFailure(err);
            return wrote;
        }
        wrote = true;
    }
    return wrote;
}
