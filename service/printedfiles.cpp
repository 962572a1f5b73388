/*
 * Remembers, for each file that could not be claimed, the part already printed, and mirrors that
 * into a tab-separated file in its folder's hidden folder. Load rebuilds the map at startup and
 * drops lines whose file was since replaced or cut. Remember and Forget, which NothingNew also
 * calls, rewrite the folder's file from the map through Save. A counter raised on every insert
 * decides which lines survive the per-folder cap.
 */
#include "service/printedfiles.h"

#include "platform/contentsum.h"
#include "platform/durablefiles.h"
#include "platform/files.h"
#include "service/claim.h"
#include "service/historyformat.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kFileName[] = ".printed";
// The name, then device, inode, size, modification (seconds, nanoseconds),
// the printed part's start and end, its checksum and its pages.
constexpr int kFields = 10;

// A line without tabs, even an empty one, gives one field.
std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(UnescapeHistoryField(line.substr(start, tab - start)));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Only a whole non-negative decimal passes; more than 19 characters is refused before strtoll.
bool Number(const std::string &text, long long *value)
{
    if (text.empty() || text.size() > 19)
        return false;
    char *end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && *value >= 0;
}

} // namespace

std::string PrintedFilesPath(const std::string &hiddenFolder)
{
    return hiddenFolder + "/" + kFileName;
}

void PrintedFiles::Load(const std::string &folder)
{
    const std::string text = ReadFileNoFollow(PrintedFilesPath(folder + kClaimFolder));
    bool dropped = false;
    std::string last;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            break; // a torn last line
        const std::vector<std::string> f = Split(text.substr(start, feed - start));
        start = feed + 1;
        long long n[kFields] = {};
        // Field 8 is the hex checksum and is not parsed. The name must be non-empty and free of
        // slashes, so it names a file directly in folder.
        bool whole = f.size() == kFields && !f[0].empty() && f[0].find('/') == std::string::npos;
        for (int i = 1; whole && i < kFields; ++i)
            whole = i == 8 || Number(f[i], &n[i]);
        if (!whole)
            continue;
        const std::string name = folder + f[0];
        PrintedPart part;
        part.opened.device = dev_t(n[1]);
        part.opened.inode = ino_t(n[2]);
        part.opened.size = off_t(n[3]);
        part.opened.modified.tv_sec = time_t(n[4]);
        part.opened.modified.tv_nsec = long(n[5]);
        part.start = off_t(n[6]);
        part.end = off_t(n[7]);
        part.sum = QByteArray::fromHex(QByteArray::fromStdString(f[8]));
        part.pages = unsigned(n[9]);
        // Only the file printed then: one removed or replaced since is a new
        // printout, and its line goes.
        FileIdentity now;
        if (!IdentityOf(name, &now) || now.device != part.opened.device
            || now.inode != part.opened.inode || now.size < part.end) {
            dropped = true;
            continue;
        }
        // On a duplicate name the first line wins. Orders follow the file's line order, so a later
        // Save writes the lines back in that order.
        if (parts_.count(name) == 0)
            parts_[name] = Kept{part, nextOrder_++};
        // Any surviving name will do, because Save takes only the folder from it.
        last = name;
    }
    // The disk file is rewritten only when a changed file was dropped. A malformed or torn line
    // alone leaves the file as it is.
    if (dropped) {
        if (!last.empty())
            Save(last);
        else
            DeleteFileAt(PrintedFilesPath(folder + kClaimFolder));
    }
}

void PrintedFiles::Remember(const std::string &name, const PrintedPart &part)
{
    // Replacing an entry gives it a new order, so it counts as remembered last and survives the
    // cap.
    parts_[name] = Kept{part, nextOrder_++};
    Save(name);
}

bool PrintedFiles::NothingNew(const std::string &name, const FileIdentity &now)
{
    const auto it = parts_.find(name);
    if (it == parts_.end())
        return false;
    PrintedPart &part = it->second.part;
    if (now.device != part.opened.device || now.inode != part.opened.inode || now.size < part.end) {
        Forget(name);
        return false;
    }
    // The file grew, so the entry stays and Printed can hand its end and sum to the job that
    // prints the tail.
    if (now.size > part.end)
        return false;
    if (now == part.opened)
        return true;
    // Same size, new time stamp: unchanged only when the bytes are the same.
    int error = 0;
    FileIdentity opened;
    const int fd = OpenPrintFile(name, &error, &opened);
    if (fd < 0)
        return true; // looked at again at the next scan
    QByteArray sum;
    const bool same = SumOfFirstBytes(fd, part.end, &sum) && sum == part.sum;
    CloseFile(fd);
    if (!same) {
        Forget(name);
        return false;
    }
    // With the new time stamp stored, the next call returns at the equality check without reading
    // the file. This update lives in memory only.
    part.opened = opened;
    return true;
}

const PrintedPart *PrintedFiles::Printed(const std::string &name) const
{
    const auto it = parts_.find(name);
    // The pointer points into the map and stays usable until that name is forgotten.
    return it == parts_.end() ? nullptr : &it->second.part;
}

void PrintedFiles::Forget(const std::string &name)
{
    if (parts_.erase(name) != 0)
        Save(name);
}

void PrintedFiles::Save(const std::string &name) const
{
    const std::string folder = QueuedFolderOf(name);
    std::vector<std::pair<unsigned long long, std::string>> lines;
    for (const auto &[path, kept] : parts_) {
        // Only names directly inside folder count.
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0
            || path.find('/', folder.size()) != std::string::npos)
            continue;
        const PrintedPart &p = kept.part;
        const auto field = [](long long value) { return '\t' + std::to_string(value); };
        std::string line = EscapeHistoryField(path.substr(folder.size()));
        line += field(p.opened.device) + field(p.opened.inode) + field(p.opened.size)
                + field(p.opened.modified.tv_sec) + field(p.opened.modified.tv_nsec)
                + field(p.start) + field(p.end) + '\t' + p.sum.toHex().toStdString()
                + field(p.pages) + '\n';
        lines.emplace_back(kept.order, std::move(line));
    }
    // The ones remembered last are kept.
    std::sort(lines.begin(), lines.end());
    // Orders are unique, so the sort orders the lines by order alone. With 1002 lines, the 2
    // oldest are left out of the file but stay in memory.
    if (lines.size() > kMaxPerFolder)
        lines.erase(lines.begin(), lines.end() - kMaxPerFolder);
    const std::string hidden = ClaimFolderOf(name);
    const std::string path = PrintedFilesPath(hidden);
    if (lines.empty()) {
        // The folder is synced only when the delete succeeded.
        if (DeleteFileAt(path) == 0)
            SyncFolder(hidden);
        return;
    }
    std::string text;
    for (const auto &line : lines)
        text += line.second;
    // Where the hidden folder cannot be made, the memory stays in this run.
    if (MakeFolder(hidden, 0700) == 0)
        ReplaceThroughTemporary(path, path + ".new", text);
}
