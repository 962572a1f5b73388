/*
 * Builds each pattern's route by copying the global settings table and overlaying the entries that
 * RouteMayOverride allows from the INI section PathN, then reading the route's own Raw, Hold and
 * PDF keys. Reads go through an IniSnapshot, and writes go through IniWrite on the settings' INI
 * path. MoveRoutes reads the whole file once before it writes anything, so when two routes swap
 * numbers each is still read from its old section after that section has been overwritten.
 */
#include "settings/route.h"

#include <algorithm>

namespace {

// Fonts are face "=" size; every other entry a route overrides is a value of
// its own, read with its number.
int ReadKindOf(SettingId id) { return id < kFontTable + kFontCount ? 2 : 1; }

// Any value whose leading integer is non-zero sets the flag: "1" and "2" set it, "0" and "yes" do
// not.
bool Flag(const std::string &value) { return LenientInteger(value) != 0; }

} // namespace

bool RouteMayOverride(SettingId id)
{
    if (id >= kFontTable && id < kFontTable + kFontCount)
        return true;
    return id == Key::Printer || (id >= Key::Codepage && id < kSettingCount);
}

// The key is the part after '=' of the entry's table name: "System=Codepage" gives "Codepage",
// "Font=PICA" gives "PICA".
std::string KeyOf(SettingId id) { return SplitToken(Setting(id).name, 1, '='); }

std::string RouteSection(int number) { return "Path" + std::to_string(number); }

Route RouteFrom(const IniSnapshot &file, int number)
{
    Route route;
    // Starting from a copy of the global entries lets every key the section leaves empty keep its
    // global value. A number out of range returns this copy with number 0.
    std::copy(std::begin(Settings().entries), std::end(Settings().entries), route.entries);
    if (number < 1 || number > kRouteCount)
        return route;
    route.number = number;
    const std::string section = RouteSection(number);
    for (SettingId id = 0; id < kSettingCount; ++id) {
        if (!RouteMayOverride(id))
            continue;
        const std::string value = file.Read(section, KeyOf(id));
        // An empty value counts as absent, so a key written empty hands the entry back to the
        // global setting.
        if (value.empty())
            continue;
        SetEntryValue(route.entries[id], value, ReadKindOf(id));
        route.overridden = true;
    }
    // A hand-written route is held to the dialog's ranges as the global
    // settings are.
    ClampToDialogRanges(route.entries);
    const std::string raw = file.Read(section, kRawKey);
    const std::string hold = file.Read(section, kHoldKey);
    route.raw = Flag(raw);
    route.hold = Flag(hold);
    route.pdfFolder = file.Read(section, kPdfFolderKey);
    route.pdfName = file.Read(section, kPdfNameKey);
    // Raw or Hold written as "0" sets no flag, yet it still marks the route as overridden, because
    // the raw text is tested here.
    route.overridden = route.overridden || !raw.empty() || !hold.empty() || !route.pdfFolder.empty()
                       || !route.pdfName.empty();
    return route;
}

Route RouteOf(int number) { return RouteFrom(IniSnapshot(Settings().iniPath), number); }

QString RoutePdfFolder(const Route &route)
{
    // The route's own folder goes through PdfFolderNamed, so a relative one is taken from the INI
    // file's folder.
    return route.pdfFolder.empty() ? PdfFolder() : PdfFolderNamed(route.pdfFolder);
}

int WriteRouteKey(int number, const std::string &key, const std::string &value)
{
    // An empty value leaves "Key=" in the section, which every read treats as absent.
    return IniWrite(Settings().iniPath, RouteSection(number), key, value);
}

std::vector<std::string> RouteKeys()
{
    std::vector<std::string> keys;
    for (SettingId id = 0; id < kSettingCount; ++id)
        if (RouteMayOverride(id))
            keys.push_back(KeyOf(id));
    for (const char *key : {kRawKey, kHoldKey, kPdfFolderKey, kPdfNameKey})
        keys.emplace_back(key);
    return keys;
}

int MoveRoutes(const int (&from)[kRouteCount])
{
    const IniSnapshot before(Settings().iniPath);
    for (int i = 0; i < kRouteCount; ++i) {
        // A pattern that kept its number keeps its section untouched.
        if (from[i] == i + 1)
            continue;
        for (const std::string &key : RouteKeys()) {
            // Swapping patterns 1 and 2 (from = {2, 1, 3, 4, 5}) writes Path1 from Path2's old
            // values and Path2 from Path1's, both taken from before.
            const std::string now = before.Read(RouteSection(i + 1), key);
            // A new pattern (0) or a number out of range moves empty values, which clear the
            // target section's keys.
            const std::string moved = from[i] >= 1 && from[i] <= kRouteCount
                                          ? before.Read(RouteSection(from[i]), key)
                                          : std::string();
            if (now == moved)
                continue;
            // The first failed write stops the move, and the keys already written stay written.
            if (const int err = WriteRouteKey(i + 1, key, moved); err != 0)
                return err;
        }
    }
    return 0;
}
