#include "service/historypurge.h"

#include "platform/files.h"
#include "service/claim.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Only claimed files are purged: their names begin with the time of the claim,
// "yyyyMMdd-HHmmss-"; whatever else lies in the folder is left alone.
bool ClaimedName(const char *name)
{
    for (int i = 0; i < 16; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 15;
        if (dash ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    return name[16] != '\0';
}

} // namespace

std::vector<HistoryPurge::Claimed> HistoryPurge::List(const std::string &folder)
{
    std::vector<Claimed> files;
    const std::string hidden = folder + kClaimFolder;
    DIR *dir = opendir(hidden.c_str());
    if (!dir)
        return files;
    while (const dirent *entry = readdir(dir)) {
        if (!ClaimedName(entry->d_name))
            continue;
        const std::string path = hidden + "/" + entry->d_name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A rename stamps the change time: the moment of the claim.
        files.push_back({path, st.st_ctim.tv_sec, static_cast<long long>(st.st_size)});
    }
    closedir(dir);
    std::sort(files.begin(), files.end(), [](const Claimed &a, const Claimed &b) {
        return a.claimed != b.claimed ? a.claimed < b.claimed : a.path < b.path;
    });
    return files;
}

std::vector<std::string> HistoryPurge::Tick(const std::vector<std::string> &folders, int days,
                                            long long mb,
                                            const std::function<bool(const std::string &)> &keep,
                                            std::time_t now)
{
    std::vector<std::string> deleted;
    const std::time_t oldest = now - std::time_t(std::max(days, 0)) * 86400;
    const long long limit = std::max(mb, 0LL) * 1024 * 1024;
    for (const std::string &folder : folders) {
        const std::vector<Claimed> files = List(folder);
        long long total = 0;
        for (const Claimed &file : files)
            total += file.bytes;
        for (const Claimed &file : files) {
            if (int(deleted.size()) >= kPerTick)
                return deleted;
            const bool tooOld = days <= 0 || file.claimed < oldest;
            if (!tooOld && total <= limit)
                break;
            if (keep(file.path))
                continue;
            if (DeleteFileAt(file.path) == 0) {
                deleted.push_back(file.path);
                total -= file.bytes;
            }
        }
    }
    return deleted;
}
