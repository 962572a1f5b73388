/*
 * Resolves a name given from outside the program to a held file in a watched folder. FindHeldFile
 * takes the base name and refuses an empty one, "." or "..". A bare name is searched for in each
 * Path setting's folder; for a path, the path's folder must be a watched one. WatchedAs fills the
 * HeldFile from the first pattern whose folder is the same folder and whose route takes the name.
 * The file is then checked as a link, then as its target, and its route's hold flag gives Found or
 * NotHeld. HeldLookupText turns each outcome into its Slovak message.
 */
#include "service/heldfiles.h"

#include "platform/filestatus.h"
#include "platform/names.h"
#include "service/folderscan.h"
#include "service/printoutcheck.h"
#include "service/routing.h"
#include "settings/settings.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first pattern whose folder is folder (by identity, however either is
// spelled) and whose mask matches base; false when none is.
bool WatchedAs(const std::string &folder, const std::string &base, HeldFile *file)
{
    // Patterns are tried in setting order, so when two patterns name one folder the lower-numbered
    // pattern decides the route.
    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        const PathPattern parts = AbsolutePattern(pattern);
        if (!SameFile(folder, parts.folder))
            continue;
        const std::string queued = parts.folder + base;
        const int route = RouteNumberOf(queued);
        // A route of 0 means this pattern does not take the queued name; the next pattern may
        // still take it.
        if (route == 0)
            continue;
        file->folder = parts.folder;
        file->queuedName = queued;
        file->route = route;
        return true;
    }
    return false;
}

} // namespace

HeldLookup FindHeldFile(const std::string &name, HeldFile *file)
{
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return HeldLookup::Escapes;
    bool watched = false;
    if (slash == std::string::npos) {
        // A bare name is the file's name in whichever watched folder holds it.
        for (int i = 0; i < kPathCount && !watched; ++i) {
            const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
            if (pattern.empty())
                continue;
            FileStatus st;
            const std::string folder = AbsolutePattern(pattern).folder;
            // The entry must exist, without following a link, before its folder is matched. The
            // loop stops at the first watched folder that both holds the name and takes it.
            watched = LinkStatusOf(folder + base, &st) == 0 && WatchedAs(folder, base, file);
        }
        // One in the current folder only is in no watched folder.
        FileStatus here;
        if (!watched)
            return LinkStatusOf(base, &here) == 0 ? HeldLookup::NotWatched : HeldLookup::Missing;
    } else {
        std::string folder = name.substr(0, slash + 1);
        // A relative folder is put under the current folder, so "sub/a.prn" is looked for in the
        // current folder plus "/sub/", and SameFile compares it by identity.
        if (folder.front() != '/')
            folder = NameBytes(QDir::currentPath()) + "/" + folder;
        if (!WatchedAs(folder, base, file))
            return HeldLookup::NotWatched;
    }
    FileStatus st;
    // The checks run in order: the entry exists, a link is allowed to be followed, and the
    // followed target is a regular file. Only after that does the route's hold flag matter.
    if (LinkStatusOf(file->queuedName, &st) != 0)
        return HeldLookup::Missing;
    if (!LinkMayBeFollowed(file->queuedName))
        return HeldLookup::Escapes;
    if (StatusOf(file->queuedName, &st) != 0 || st.kind != FileKind::Regular)
        return HeldLookup::Missing;
    if (!RouteOf(file->route).hold)
        return HeldLookup::NotHeld;
    return HeldLookup::Found;
}

QString HeldLookupText(HeldLookup lookup, const std::string &name)
{
    const QString shown = ShownName(name);
    switch (lookup) {
    case HeldLookup::Found:
        break;
    case HeldLookup::Escapes:
        return shown + u": názov vedie mimo sledovaného priečinka; uveďte súbor v ňom"_s;
    case HeldLookup::NotWatched:
        return shown
               + u": nie je v sledovanom priečinku, alebo jeho meno nezodpovedá maske"
                 u" (Path1 až Path5 v súbore nastavení)"_s;
    case HeldLookup::Missing:
        return shown + u": taký súbor v sledovaných priečinkoch nie je"_s;
    case HeldLookup::NotHeld:
        return shown + u": nečaká na rozhodnutie, jeho cesta ho tlačí bez čakania (nemá Hold=1)"_s;
    }
    return {};
}
