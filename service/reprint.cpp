#include "service/reprint.h"

#include "platform/durablefiles.h"
#include "platform/printresult.h"
#include "service/claim.h"

namespace {

std::string Basename(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "NAME-n.EXT" for "NAME.EXT"; the first candidate is the name itself.
std::string Candidate(const std::string &name, int n)
{
    if (n == 0)
        return name;
    const std::size_t dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

int CopyBackForReprint(const HistoryRecord &record, std::string *copy)
{
    const std::string source = record.ClaimedPath();
    if (source.empty() || record.purged)
        return kMissing;
    // The folder the file was queued from is the hidden folder's parent.
    const std::string folder =
        record.folder.substr(0, record.folder.size() - (sizeof kClaimFolder - 1));
    // Only a regular file inside the hidden folder, never through a link.
    const std::string name = Basename(record.queuedName);
    return CopyUnderFreeName(
        source, folder, [&](int n) { return Candidate(name, n); }, copy);
}
