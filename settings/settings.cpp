/*
 * Holds the program's settings table in one static block, which is filled from built-in defaults
 * and then from the INI file and written back key by key. Each entry is named "Section=Key". A
 * read uses one of three kinds: 0 keeps the text, 1 also takes its leading integer, and 2 splits a
 * font into face and size. A write of kind 0 stores the number rather than the text. LoadSettings,
 * SaveSettings and the PDF and history look-ups all use Settings().iniPath, which ChooseIniPath
 * sets. Loading clamps numbers to the dialog's ranges and refuses the patterns that PatternRefusal
 * rejects.
 */
#include "settings/settings.h"

#include "platform/filestatus.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "settings/inifile.h"
#include "settings/patternguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Section and key names keep the room they always had.
constexpr std::size_t kNameRoom = 15;

struct DefaultEntry {
    const char *name;
    const char *text;
};

// The built-in defaults, in table order. A font's default carries its size
// after "=", with the blank the reader skips.
constexpr DefaultEntry kDefaults[kSettingCount] = {
    {"Font=PICA", "Courier New= 12"},
    {"Font=ELITE", "Courier New= 10"},
    {"Font=CONDENS", "Courier New= 7"},
    {"Font=NARROW", "Courier New= 6"},
    {"Font=WIDE", "Courier New= 12"},
    {"Font=HIGH", "Courier New= 24"},
    {"Font=BIG", "Courier New= 24"},
    {"Path=Path1", "*.prn"},
    {"Path=Path2", ""},
    {"Path=Path3", ""},
    {"Path=Path4", ""},
    {"Path=Path5", ""},
    {"System=Printer", ""},
    {"System=Timer", "5"},
    {"System=Minimize", "1"},
    {"System=TrayIcon", "1"},
    {"System=Codepage", "895"},
    {"System=Stretch", "1"},
    {"System=OffsetY", "0"},
    {"System=OffsetX", "0"},
    {"System=LineSize", "80"},
    {"System=Condens17", "1"},
    {"System=Escp", "2"},
    {"System=EscpPins", "0"},
};

SettingsBlock DefaultBlock()
{
    SettingsBlock block;
    for (int i = 0; i < kSettingCount; ++i)
        block.entries[i] = {kDefaults[i].name, kDefaults[i].text, {}, 0};
    return block;
}

std::string Cut(std::string s, std::size_t room)
{
    if (s.size() > room)
        s.resize(room);
    return s;
}

// Only spaces are skipped, such as the one in a default's "= 12".
void SkipLeadingBlanks(std::string &s) { s.erase(0, s.find_first_not_of(' ')); }

} // namespace

// Skips white space, takes one sign, then reads digits up to the first other byte; no digits gives
// 0.
int32_t LenientInteger(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // The value saturates instead of overflowing: "99999999999" gives 2147483647. The negative
    // limit is one larger, so "-99999999999" gives -2147483648.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > limit)
            value = limit;
    }
    return int32_t(negative ? -value : value);
}

SettingsBlock &Settings()
{
    // Filled with the defaults on first use; ResetSettings copies fresh defaults over it.
    static SettingsBlock block = DefaultBlock();
    return block;
}

void ResetSettings() { Settings() = DefaultBlock(); }

// Replaces the file name's extension with .ini, or appends .ini when it has none: "/opt/v/velotyp"
// gives "/opt/v/velotyp.ini". A dot in a folder name, as in "/opt/v.1/velotyp", is not taken as
// the extension.
std::string IniPathFor(const std::string &executablePath)
{
#ifdef _WIN32
    std::size_t nameAt = executablePath.find_last_of("/\\:");
#else
    std::size_t nameAt = executablePath.rfind('/');
#endif
    // nameAt is where the file name starts: past the separator, or 0 when there is none.
    nameAt = nameAt == std::string::npos ? 0 : nameAt + 1;
    std::size_t dot = executablePath.rfind('.');
    if (dot == std::string::npos || dot < nameAt)
        return executablePath + ".ini";
    return executablePath.substr(0, dot) + ".ini";
}

// A writable program folder keeps the file beside the program. Otherwise configHome is used when
// absolute, then home plus "/.config", and the beside path when neither is absolute: home
// "/home/u" gives "/home/u/.config/velotyp/velotyp.ini".
std::string IniPathWhere(const std::string &besideIni, bool folderWritable, const UserFolders &user)
{
    if (folderWritable)
        return besideIni;
    std::string config = user.configHome;
    if (config.empty() || config[0] != '/') {
        if (user.home.empty() || user.home[0] != '/')
            return besideIni;
        config = user.home + (user.home.back() == '/' ? "" : "/") + ".config";
    }
    if (config.back() != '/')
        config += '/';
    return config + "velotyp/velotyp.ini";
}

bool FolderWritable(const std::string &folder)
{
    // Sources, and builds from them, may live in /usr/src.
    const bool sources = folder.starts_with("/usr/src/") || folder.starts_with("/usr/local/src/");
    // /usr and everything below it count as read-only whatever the permissions say, except the
    // source trees named above.
    if ((folder == "/usr" || folder.starts_with("/usr/")) && !sources)
        return false;
    // An empty name is never writable; otherwise AccessDenied must return 0 for writing into and
    // entering the folder.
    return !folder.empty() && AccessDenied(folder, Access::WriteAndEnter) == 0;
}

QString IniChoiceNote(const std::string &ini, const std::string &besideIni, bool besideExists)
{
    const QString used = u"Nastavenia zo súboru "_s + ShownName(ini);
    // Notes only where the file lies; otherwise it says the program folder is not writable and,
    // when a file exists beside the program, that it is not used.
    if (ini == besideIni)
        return used + u" (vedľa programu)."_s;
    return used + u" (do priečinka programu nemôžete zapisovať"_s
           + (besideExists ? u"; súbor "_s + ShownName(besideIni) + u" sa nepoužije)."_s : u")."_s);
}

void ChooseIniPath(const std::string &besideIni)
{
    const std::size_t slash = besideIni.rfind('/');
    // The folder of the beside path: "/v.ini" gives "/" because the slash is at 0, and a bare name
    // gives ".".
    const std::string folder =
        slash == std::string::npos ? std::string(".") : besideIni.substr(0, slash ? slash : 1);
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    const std::string ini = IniPathWhere(besideIni, FolderWritable(folder),
                                         {configHome ? configHome : "", home ? home : ""});
    Settings().iniPath = ini;
    Settings().iniNote = IniChoiceNote(ini, besideIni, QFileInfo::exists(ShownName(besideIni)));
    // The old choice is cleared first. Only an INI file away from the program gets the documents
    // folder's Velotyp subfolder; otherwise PdfFolderNamed falls back to "pdf" beside the INI
    // file.
    Settings().defaultPdfFolder.clear();
    if (ini != besideIni) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty())
            Settings().defaultPdfFolder = QDir(documents).filePath(u"Velotyp"_s);
    }
}

// Returns field n, counted from 0, between sep bytes: SplitToken("System=Timer", 1, '=') is
// "Timer", field 2 of it is "", and field 1 of "a=b=c" is "b".
std::string SplitToken(const std::string &s, int n, char sep)
{
    if (n < 0)
        return {};
    std::size_t pos = 0;
    for (int i = 0; i < n && pos < s.size(); ++i) {
        std::size_t next = s.find(sep, pos);
        pos = next == std::string::npos ? s.size() : next + 1;
    }
    std::size_t end = s.find(sep, pos);
    return s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

namespace {

// Reads from loading, the INI file parsed once for all entries, when it is the
// file in use; else from the file itself.
bool ReadEntryFrom(SettingEntry &entry, int kind, const IniSnapshot *loading)
{
    const std::string section = Cut(SplitToken(entry.name, 0, '='), kNameRoom);
    const std::string key = Cut(SplitToken(entry.name, 1, '='), kNameRoom);
    const std::string &path = Settings().iniPath;

    // The snapshot is used only while its path is still the INI path in use; otherwise each entry
    // reads the file anew.
    std::string value = loading && loading->Path() == path ? loading->Read(section, key)
                                                           : IniRead(path, section, key);
    // An empty or missing value makes the entry reparse its own current text, which on a first
    // load is the built-in default.
    const bool found = !value.empty();
    SetEntryValue(entry, found ? value : entry.text, kind);
    return found;
}

} // namespace

void SetEntryValue(SettingEntry &entry, const std::string &read, int kind)
{
    // text2 is set for every kind. Kind 1 takes the number from the whole text and kind 2 from the
    // size: "Courier New= 12" gives face "Courier New", text2 " 12" and number 12. Kind 0 leaves
    // the number as it was.
    const std::string value = Cut(read, kValueRoom);
    entry.text2 = SplitToken(value, 1, '=');
    // Only a font value is face "=" size; a path or a printer name keeps every
    // "=" it has, so what is written reads back the same.
    entry.text = kind == 2 ? SplitToken(value, 0, '=') : value;

    if (kind == 1)
        entry.number = LenientInteger(entry.text);
    else if (kind == 2)
        entry.number = LenientInteger(entry.text2);
}

bool ReadEntry(SettingEntry &entry, int kind) { return ReadEntryFrom(entry, kind, nullptr); }

int WriteEntry(SettingEntry &entry, int kind)
{
    const std::string section = Cut(SplitToken(entry.name, 0, '='), kNameRoom);
    const std::string key = Cut(SplitToken(entry.name, 1, '='), kNameRoom);

    std::string value;
    if (kind == 1) {
        value = entry.text;
    } else if (kind == 2) {
        // The size is stored without the blank a built-in default has after "=".
        std::string size = entry.text2;
        SkipLeadingBlanks(size);
        value = entry.text + "=" + size;
    } else {
        // Kind 0 writes the number, not the text, and SaveSettings writes the system entries this
        // way.
        value = std::to_string(entry.number);
    }

    // The user's configuration folder may not hold a folder of ours yet.
    const QString folder = QFileInfo(ShownName(Settings().iniPath)).absolutePath();
    if (!Settings().iniPath.empty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
    const int err = IniWrite(Settings().iniPath, section, key, value);
    // 1 means written; 0 means the write failed and an error box has already been shown.
    if (err == 0)
        return 1;
    const QString text = QString::fromLocal8Bit(key) + u" = "_s + QString::fromLocal8Bit(value)
                         + u"\n(Číslo chyby: "_s + QString::number(unsigned(err)) + u"l)"_s;
    Messages().Show(text, u"Chyba pri zápise do .INF súboru"_s, MsgButtons::Ok, MsgIcon::Error);
    return 0;
}

int LoadSettings()
{
    // One snapshot serves every entry; a file that cannot be read makes each entry fall back to
    // its own text.
    const IniSnapshot file(Settings().iniPath);
    SettingEntry *entries = Settings().entries;
    for (int i = kFontTable; i < kFontTable + kFontCount; ++i)
        ReadEntryFrom(entries[i], 2, &file);
    for (int i = kPathTable; i < kPathTable + kPathCount; ++i) {
        const std::string before = entries[i].text;
        // Only a pattern read from the file is checked; a refused one gets back the text it had
        // before this load.
        const bool found = ReadEntryFrom(entries[i], 0, &file);
        const std::string refusal = found ? PatternRefusal(entries[i].text) : std::string();
        if (!refusal.empty()) {
            Messages().Show(u"Cesta \""_s + QString::fromStdString(entries[i].text)
                                + u"\" zo súboru "_s + ShownName(file.Path()) + u" sa nepoužije: "_s
                                + QString::fromStdString(refusal) + u'.',
                            u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
            entries[i].text = before;
        }
    }
    for (int i = kSystemTable; i < kSystemTable + kSystemCount; ++i)
        ReadEntryFrom(entries[i], 1, &file);
    // Clamping follows all reads, so an out-of-range value in the file is shown and saved as its
    // clamped value.
    ClampToDialogRanges();
    return 1;
}

namespace {

// A system entry keeps its text in step with its number, so that what the
// dialog shows and what a save writes is the value in use.
void ClampSystem(SettingEntry *entries, SettingId id, int32_t low, int32_t high)
{
    SettingEntry &entry = entries[id];
    // A number inside the range keeps its text as read, "05" included; only a clamped one gets new
    // text.
    const int32_t kept = std::clamp(entry.number, low, high);
    if (kept != entry.number) {
        entry.number = kept;
        entry.text = std::to_string(kept);
    }
}

} // namespace

void ClampToDialogRanges() { ClampToDialogRanges(Settings().entries); }

void ClampToDialogRanges(SettingEntry *entries)
{
    for (int slot = 0; slot < kFontCount; ++slot) {
        SettingEntry &font = entries[kFontTable + slot];
        // A font size is held to 0 … kFontSizeMax, and a clamped size replaces text2 with no
        // leading blank.
        const int32_t kept = std::clamp(font.number, 0, kFontSizeMax);
        if (kept != font.number) {
            font.number = kept;
            font.text2 = std::to_string(kept);
        }
    }
    ClampSystem(entries, Key::OffsetY, 0, kMarginMax);
    ClampSystem(entries, Key::OffsetX, 0, kMarginMax);
    ClampSystem(entries, Key::LineSize, kLineSizeMin, kLineSizeMax);
    ClampSystem(entries, Key::Timer, kTimerMin, kTimerMax);
    // Pins other than 9 and 24 mean nothing to a printer: they decide per file.
    const int32_t pins = entries[Key::EscpPins].number;
    // Any other pins value is forced to 0 along with its text: 12 becomes "0".
    if (pins != 9 && pins != 24)
        ClampSystem(entries, Key::EscpPins, 0, 0);
}

int SaveSettings()
{
    SettingEntry *entries = Settings().entries;
    // A folder that is read-only or full refuses every write alike: one box
    // says so, twenty more would only have to be clicked away.
    for (int i = kFontTable; i < kFontTable + kFontCount; ++i)
        if (!WriteEntry(entries[i], 2))
            return 1;
    // Patterns are written as their text (kind 1), so an '=' inside a pattern survives.
    for (int i = kPathTable; i < kPathTable + kPathCount; ++i)
        if (!WriteEntry(entries[i], 1))
            return 1;
    // Printer is written on its own when another printer is picked.
    for (int i = Key::Timer; i < kSystemTable + kSystemCount; ++i)
        if (!WriteEntry(entries[i], 0))
            return 1;
    // Every path returns 1. A failed write shows only in WriteEntry's box, and the entries after
    // it are not written.
    return 1;
}

namespace {

QString IniFolder()
{
    const std::string &ini = Settings().iniPath;
    // With no INI path chosen, the program's folder is the base.
    if (!ini.empty())
        return QFileInfo(ShownName(ini)).absolutePath();
    return ProgramFolder();
}

} // namespace

QString PdfFolder()
{
    const std::string &ini = Settings().iniPath;
    // The global PDF folder is read from the file on each call, not from the table.
    return PdfFolderNamed(ini.empty() ? std::string() : IniRead(ini, "System", "PdfFolder"));
}

QString PdfFolderNamed(const std::string &configured)
{
    const QString base = IniFolder();
    if (configured.empty()) {
        const QString &chosen = Settings().defaultPdfFolder;
        // An empty setting gives the documents folder chosen at start, or "pdf" under the INI
        // folder. A relative setting is resolved from the INI folder, "out/../pdf2" becoming that
        // folder's "pdf2", and an absolute one stays as it is.
        return chosen.isEmpty() ? QDir(base).filePath(u"pdf"_s) : chosen;
    }
    return QDir::cleanPath(QDir(base).filePath(ShownName(configured)));
}

namespace {

int SystemNumber(const char *key, int fallback)
{
    const std::string &ini = Settings().iniPath;
    const std::string value = ini.empty() ? std::string() : IniRead(ini, "System", key);
    // A value without any digit, whether missing, empty or "none", gives the fallback. With a
    // digit anywhere, the leading integer is read, so "x7" gives 0, and a negative value becomes
    // 0.
    if (value.find_first_of("0123456789") == std::string::npos)
        return fallback;
    return std::max(0, LenientInteger(value));
}

} // namespace

int HistoryDays() { return SystemNumber("HistoryDays", 7); }

int HistoryMB() { return SystemNumber("HistoryMB", 200); }
