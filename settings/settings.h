#pragma once

// The settings table: 24 fixed entries with built-in default texts, mirrored in
// an INI file beside the executable. Every other layer reads a setting straight
// from its entry, for example Setting(Key::Timer).number.

#include "settings/inifile.h"
#include "settings/styleslot.h"

#include <QString>

#include <cstdint>
#include <string>

// One row of the table. Values are bytes, taken as they stand in the file.
struct SettingEntry {
    std::string name;   // section "=" key, for example "Font=PICA"; fixed
    std::string text;   // the text value (at most kValueRoom bytes)
    std::string text2;  // the second field of a value: a font's size as text
    int32_t number = 0; // the numeric value
};

// Positions in the table: the font table (one entry per style slot, in slot
// order), the path table and the system table, in this order.
// The entries are named by their INI keys, in a namespace of their own so that
// Key::Printer does not hide the printer class. The font entries' keys are the
// style slots themselves.
namespace Key {
using enum Slot::StyleSlot;
enum : int {
    Path1 = kSlotCount,
    Path2,
    Path3,
    Path4,
    Path5,
    Printer,
    Timer,
    Minimize,
    TrayIcon,
    Codepage,
    Stretch,
    OffsetY,
    OffsetX,
    LineSize,
    Condens17,
    Escp,
    EscpPins,
};
} // namespace Key
// A position in the table: a style slot or one of the keys above.
using SettingId = int;
inline constexpr int kSettingCount = 24;
inline constexpr int kFontTable = 0;
inline constexpr int kFontCount = kSlotCount;
inline constexpr int kPathTable = Key::Path1;
inline constexpr int kPathCount = 5;
inline constexpr int kSystemTable = Key::Printer;
inline constexpr int kSystemCount = 12;

// The INI path followed by the 24 entries: copied aside and put back whole to
// undo a cancelled settings dialog.
struct SettingsBlock {
    std::string iniPath;
    SettingEntry entries[kSettingCount];
    // The PDF printer's folder when the INI file names none; empty: beside the
    // INI file. Chosen with the INI path, so it goes with it.
    QString defaultPdfFolder;
    // Which INI file is in use and why, said once at start-up; empty when the
    // path was given and not chosen.
    QString iniNote;
};

// The program's settings block, holding the built-in defaults until
// LoadSettings() runs.
SettingsBlock &Settings();
inline SettingEntry &Setting(SettingId id) { return Settings().entries[id]; }
// The font entry of a type style: its position in the font table is the slot
// number (0 PICA ... 6 BIG).
inline SettingEntry &FontSetting(int slot) { return Setting(SettingId(kFontTable + slot)); }
// Puts the built-in default texts back and every number to 0 (program start).
void ResetSettings();

// The INI path for an executable: its path with the extension replaced by
// ".ini" (appended when the file name has none).
std::string IniPathFor(const std::string &executablePath);

// Where a program keeps its INI file: at besideIni, beside the executable,
// while that folder can be written (a build, a copy in a user folder). An
// installed program, in a folder the user cannot write, uses velotyp.ini in
// the user's configuration folder instead; empty or relative values of
// XDG_CONFIG_HOME count as unset. Without any usable folder it stays beside.
struct UserFolders {
    std::string configHome; // XDG_CONFIG_HOME
    std::string home;       // HOME
};
std::string IniPathWhere(const std::string &besideIni, bool folderWritable,
                         const UserFolders &user);
// Whether the program may keep its files in folder: the user can write it,
// and it is not a system folder under /usr, which even root leaves alone
// (sources in /usr/src and /usr/local/src excepted).
bool FolderWritable(const std::string &folder);
// Sets the INI path by that rule from the environment. With the INI file in
// the user's configuration folder the PDF printer writes by default into the
// user's documents folder (XDG_DOCUMENTS_DIR) under "Velotyp".
void ChooseIniPath(const std::string &besideIni);
// The sentence ChooseIniPath leaves in iniNote: ini in use, chosen instead of
// besideIni when they differ; besideExists: an INI file lies beside the
// program, and is named as ignored.
QString IniChoiceNote(const std::string &ini, const std::string &besideIni, bool besideExists);

// Field n (from 0) of s split at sep; empty when there is no such field.
std::string SplitToken(const std::string &s, int n, char sep);

// The number a value starts with: optional white space, an optional sign, then
// decimal digits up to the first other byte; no digits give 0. Values beyond
// 32 bits stop at the nearest limit.
int32_t LenientInteger(const std::string &s);

// Read kinds: 0 text only, 1 text and number from text, 2 text and number
// from text2. Only a kind 2 value is split into face "=" size; the others keep
// every "=" in text. Write kinds: 1 text, 2 text "=" text2 (blanks before the
// size dropped), anything else number. WriteEntry returns 1, or 0 after a
// failure has been shown.
bool ReadEntry(SettingEntry &entry, int kind);
// Sets entry from a value as read from the file (cut to kValueRoom), by the
// read kind: what ReadEntry does with a value it found.
void SetEntryValue(SettingEntry &entry, const std::string &value, int kind);
int WriteEntry(SettingEntry &entry, int kind);
// Reads all 22 entries, then keeps every number within what the settings
// dialog allows (ClampToDialogRanges), so that no hand-written value can make
// the program print blank pages or never print.
int LoadSettings();
// Writes 21 entries, all but Printer; stops at the first write that fails,
// whose box is then the only one shown.
int SaveSettings();

// The ranges the settings dialog keeps values in. A font size of 0 stands
// for the style's default size.
inline constexpr int32_t kMarginMax = 99; // tenths of a centimetre
inline constexpr int32_t kLineSizeMin = 75;
inline constexpr int32_t kLineSizeMax = 80;
inline constexpr int32_t kFontSizeMax = 100; // points
inline constexpr int32_t kTimerMin = 1;      // seconds
inline constexpr int32_t kTimerMax = 999;
// Brings the numbers of the font sizes, margins, LineSize and Timer into those
// ranges; a negative font size becomes 0, the style's default.
void ClampToDialogRanges();
// The same for a table of kSettingCount entries other than the program's.
void ClampToDialogRanges(SettingEntry *entries);

// The folder the built-in printer "PDF" writes into: the INI file's System
// PdfFolder (a relative one counts from the INI file's folder), else "pdf"
// beside the INI file (in the documents folder when ChooseIniPath moved the INI
// file to the user's configuration folder). Read anew at every call.
QString PdfFolder();
// The folder a PdfFolder value names, by the same rule; for an empty one the
// default folder, whatever System PdfFolder says.
QString PdfFolderNamed(const std::string &configured);

// How long, and up to how many megabytes, files that left the queue are kept
// in the hidden folders beside the print files: the INI file's System
// HistoryDays (default 7; 0 keeps none once checked) and HistoryMB (default
// 200). Read anew at every call.
int HistoryDays();
int HistoryMB();
