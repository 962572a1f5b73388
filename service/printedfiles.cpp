#include "service/printedfiles.h"

#include "platform/contentsum.h"

void PrintedFiles::Remember(const std::string &name, const PrintedPart &part)
{
    parts_[name] = part;
}

bool PrintedFiles::NothingNew(const std::string &name, const FileIdentity &now)
{
    const auto it = parts_.find(name);
    if (it == parts_.end())
        return false;
    PrintedPart &part = it->second;
    if (now.device != part.opened.device || now.inode != part.opened.inode || now.size < part.end) {
        parts_.erase(it);
        return false;
    }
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
        parts_.erase(it);
        return false;
    }
    part.opened = opened;
    return true;
}

const PrintedPart *PrintedFiles::Printed(const std::string &name) const
{
    const auto it = parts_.find(name);
    return it == parts_.end() ? nullptr : &it->second;
}
