/*
 * Reads and rewrites INI files as lists of lines that keep their own line ends and an optional
 * UTF-8 BOM, so a write changes only the line it touches. Parse sorts each line into header, entry
 * or other, and LookUp and SetEntry walk these with a flag for being inside the wanted section.
 * IniWrite checks the names, reads the file at LinkTarget(path), edits the document and hands the
 * joined text to ReplaceKeepingOwner. IniSnapshot reads a file once so that LookUp can run on its
 * contents many times.
 */
#include "settings/inifile.h"

#include "platform/durablefiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// '\r' counts as blank, so Trim drops a carriage return that is left at either end of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Names are ASCII in practice; other bytes compare as they are.
bool SameName(std::string_view a, std::string_view b)
{
    // Folds only A–Z to lower case: "Path1" matches "PATH1", while bytes outside ASCII must match
    // exactly.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file: its bytes and its own line end ("\n", "\r\n", or none
// for a last line without one), so that untouched lines are written back as
// they came.
struct Line {
    std::string body;
    std::string eol;
};

// A UTF-8 byte-order mark is kept apart from the lines and written back first.
struct Document {
    std::string bom;
    std::vector<Line> lines;
};

Document SplitLines(std::string_view content)
{
    Document doc;
    // A BOM counts only at the very start of the contents.
    if (content.substr(0, kBom.size()) == kBom) {
        doc.bom = kBom;
        content.remove_prefix(kBom.size());
    }
    while (!content.empty()) {
        std::size_t nl = content.find('\n');
        // A last line without '\n' keeps an empty eol, so JoinLines writes it back without one.
        if (nl == std::string_view::npos) {
            doc.lines.push_back({std::string(content), {}});
            break;
        }
        std::size_t end = nl;
        // A '\r' right before '\n' belongs to the line end: "a=1\r\n" gives body "a=1" and eol
        // "\r\n".
        if (end > 0 && content[end - 1] == '\r')
            --end;
        doc.lines.push_back(
            {std::string(content.substr(0, end)), std::string(content.substr(end, nl + 1 - end))});
        content.remove_prefix(nl + 1);
    }
    return doc;
}

std::string JoinLines(const Document &doc)
{
    std::string out = doc.bom;
    for (const Line &line : doc.lines)
        out += line.body + line.eol;
    return out;
}

enum class LineKind { Other, Header, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section of a header, key of an entry
    std::string_view value;  // value of an entry, blanks dropped
    std::size_t valueAt = 0; // where the value's bytes start in the line
};

ParsedLine Parse(std::string_view body)
{
    ParsedLine p;
    std::string_view t = Trim(body);
    // Blank lines and ';' comments are Other, so they never end a section.
    if (t.empty() || t.front() == ';')
        return p;
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        p.kind = LineKind::Header;
        // A header without ']' takes the rest of the line as its name: "[Path1" names Path1, as
        // "[Path1]" does.
        p.name = Trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
        return p;
    }
    // The first '=' of the untrimmed body splits it, so a value may hold more '=' signs and
    // valueAt counts from the start of the stored line.
    std::size_t eq = body.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = LineKind::Entry;
    p.name = Trim(body.substr(0, eq));
    std::size_t at = eq + 1;
    // In "Timer = 5" valueAt lands on '5', at 8, so a rewrite keeps "Timer = " and replaces
    // everything after it.
    while (at < body.size() && IsBlank(body[at]))
        ++at;
    p.valueAt = at;
    p.value = Trim(body.substr(at));
    return p;
}

std::string LookUp(std::string_view content, const std::string &section, const std::string &key)
{
    Document doc = SplitLines(content);
    bool inSection = false;
    for (const Line &line : doc.lines) {
        ParsedLine p = Parse(line.body);
        // A later header with the same name reopens the section; the first matching key in file
        // order wins, cut to kValueRoom bytes.
        if (p.kind == LineKind::Header)
            inSection = SameName(p.name, section);
        else if (inSection && p.kind == LineKind::Entry && SameName(p.name, key))
            return std::string(p.value.substr(0, kValueRoom));
    }
    return {};
}

bool HasLineBreak(const std::string &s)
{
    // The explicit length 3 brings the NUL byte into the set; a plain literal would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// Names that could not be found again, or a value that would become more than
// one line, would corrupt the file.
bool Writable(const std::string &section, const std::string &key, const std::string &value)
{
    // The names must be non-empty once trimmed. A ']' in the section or an '=' in the key would
    // split the line differently when read back, and a key opening with '[' or ';' would read as a
    // header or a comment.
    std::string_view s = Trim(section), k = Trim(key);
    if (s.empty() || k.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    return section.find(']') == std::string::npos && key.find('=') == std::string::npos
           && k.front() != '[' && k.front() != ';';
}

void SetEntry(Document &doc, const std::string &section, const std::string &key,
              const std::string &value)
{
    // New lines take the first line end the file has, or "\n" when it has none, so a CRLF file
    // stays CRLF.
    std::string eol = "\n";
    for (const Line &line : doc.lines) {
        if (!line.eol.empty()) {
            eol = line.eol;
            break;
        }
    }

    std::vector<Line> &lines = doc.lines;
    // lines.size() stands for "no header yet"; header keeps the first header of the section only.
    std::size_t header = lines.size();
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine p = Parse(lines[i].body);
        if (p.kind == LineKind::Header) {
            inSection = SameName(p.name, section);
            if (inSection && header == lines.size())
                header = i;
        } else if (inSection && p.kind == LineKind::Entry && SameName(p.name, key)) {
            // The first matching entry in any copy of the section is replaced and the rest of the
            // file stays as it is.
            lines[i].body = lines[i].body.substr(0, p.valueAt) + value;
            return;
        }
    }

    Line entry{key + "=" + value, eol};
    // Without a header, the section and the entry are appended at the end, after a line end is
    // given to a last line that lacks one.
    if (header == lines.size()) {
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = eol;
        lines.push_back({"[" + section + "]", eol});
        lines.push_back(entry);
        return;
    }
    // A new key goes after the last line of its section that is not blank.
    std::size_t at = header + 1;
    // Comments count as lines here and only blank lines are passed over: with the header at 0, an
    // entry at 1, a blank at 2 and a header at 3, at is 2, so the key goes in before the blank.
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        ParsedLine p = Parse(lines[i].body);
        if (p.kind == LineKind::Header)
            break;
        if (!Trim(lines[i].body).empty())
            at = i + 1;
    }
    // at is at least header + 1, so this line exists; when it was the file's last line it may lack
    // a line end.
    if (lines[at - 1].eol.empty())
        lines[at - 1].eol = eol;
    lines.insert(lines.begin() + std::ptrdiff_t(at), entry);
}

} // namespace

std::string IniRead(const std::string &path, const std::string &section, const std::string &key)
{
    return IniSnapshot(path).Read(section, key);
}

int IniWrite(const std::string &path, const std::string &section, const std::string &key,
             const std::string &value)
{
    // Names or a value that Writable rejects give EINVAL before the file is touched.
    if (!Writable(section, key, value))
        return EINVAL;
    std::string target = LinkTarget(path);
    std::string content;
    FileStatus info;
    int err = ReadRegularFile(target, &content, &info);
    // A missing file is an empty document: the section and key are created, and
    // ReplaceKeepingOwner gets no old status.
    if (err != 0 && err != ENOENT)
        return err;
    Document doc = SplitLines(content);
    // Section and key are stored trimmed, the value as given.
    SetEntry(doc, std::string(Trim(section)), std::string(Trim(key)), value);
    return ReplaceKeepingOwner(target, JoinLines(doc), err == 0 ? &info : nullptr);
}

IniSnapshot::IniSnapshot(const std::string &path) : path_(path)
{
    // An unreadable file leaves the content empty, so every Read then returns "".
    if (ReadRegularFile(path, &content_) != 0)
        content_.clear();
}

std::string IniSnapshot::Read(const std::string &section, const std::string &key) const
{
    return LookUp(content_, section, key);
}
