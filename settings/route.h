#pragma once

// Routes: each pattern may print on its own printer with settings of its own.
// A route is the global settings table with the overrides of the INI file's
// section [PathN] for pattern N, under the global key names; a key absent
// there, or empty, takes the global value. Besides, a route may pass its files
// on unchanged (Raw), hold them until the user decides (Hold), and give the
// built-in printer "PDF" a folder and a file-name template of its own.

#include "settings/inifile.h"
#include "settings/settings.h"

#include <QString>

#include <string>
#include <vector>

inline constexpr int kRouteCount = kPathCount;

struct Route {
    int number = 0; // 1 … kRouteCount; 0 is the global settings alone
    // The settings in effect for the route's files, in table order.
    SettingEntry entries[kSettingCount];
    bool raw = false;
    bool hold = false;
    std::string pdfFolder; // as written; empty: the global PDF folder
    std::string pdfName;   // file-name template; empty: the job's title
    // Whether the section set any value at all.
    bool overridden = false;

    const SettingEntry &operator[](SettingId id) const { return entries[id]; }
};

// The keys of a route section besides those of the settings table.
inline constexpr const char *kRawKey = "Raw";
inline constexpr const char *kHoldKey = "Hold";
inline constexpr const char *kPdfFolderKey = "PdfFolder";
inline constexpr const char *kPdfNameKey = "PdfName";

// Whether a route may override the entry: the fonts and the settings that
// describe a producer's files and their printer, not the program's own
// (patterns, poll interval, window).
bool RouteMayOverride(SettingId id);
// The INI key of an entry ("PICA", "Codepage").
std::string KeyOf(SettingId id);
// "Path1" … "Path5".
std::string RouteSection(int number);

// The route of pattern number, from the settings table in memory and the INI
// file in use, read anew. A number out of 1 … kRouteCount gives the global
// settings alone.
Route RouteOf(int number);
// The same from a file read once.
Route RouteFrom(const IniSnapshot &file, int number);

// The folder the route's PDF files go to.
QString RoutePdfFolder(const Route &route);

// Writes one key of the route's section; an empty value gives the key back to
// the global setting. Returns 0 or the errno of the failure.
int WriteRouteKey(int number, const std::string &key, const std::string &value);

// Every key a route section may hold.
std::vector<std::string> RouteKeys();

// Keeps each route with its pattern when the patterns moved: from[i] is the
// number (1 … kRouteCount) the pattern now numbered i + 1 had before, 0 for
// a new one. Writes only keys whose value changes, so a file without routes
// stays as it is. Returns 0 or the errno of the first failed write.
int MoveRoutes(const int (&from)[kRouteCount]);
