#include "history.h"

#include "platform/filestatus.h"
#include "platform/names.h"
#include "service/history.h"

#include <QFile>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void Complain(const QString &text)
{
    std::fprintf(stderr, "velotyp-print: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int ListHistory()
{
    for (const HistoryRecord &r : ReadAllHistory()) {
        // The columns stay in place for every record: the job's state is the
        // tenth, a refused file's reason the eleventh, "raw" or "pdf" for a
        // file sent as it is the twelfth.
        HistoryRecord fixed = r;
        fixed.reason.clear();
        fixed.how.clear();
        std::string line = HistoryLine(fixed);
        // The claimed file as a path the caller can use, or nothing once purged.
        const std::string path = r.purged ? std::string() : r.ClaimedPath();
        std::size_t tabs = 0, at = 0;
        while (tabs < 7 && (at = line.find('\t', at)) != std::string::npos) {
            ++tabs;
            ++at;
        }
        const std::size_t end = line.find('\t', at);
        line.replace(at, end - at, EscapeHistoryField(path));
        // What the print server said of its job last; empty without one.
        line += '\t';
        line += JobStateCaption(r.jobState);
        if (!r.reason.empty() || !r.how.empty())
            line += '\t' + EscapeHistoryField(r.reason);
        if (!r.how.empty())
            line += '\t' + EscapeHistoryField(r.how);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 3;
}

std::string ReprintSource(const std::string &id)
{
    const QString shown = ShownName(id);
    HistoryRecord record;
    if (!FindHistoryRecord(id, &record)) {
        Complain(u"záznam %1 v histórii nie je"_s.arg(shown));
        return std::string();
    }
    std::string path = record.purged ? std::string() : record.ClaimedPath();
    FileStatus st;
    // The link itself: a link in the hidden folder may lead anywhere; only its
    // own files print.
    if (path.empty() || LinkStatusOf(path, &st) != 0 || st.kind != FileKind::Regular) {
        Complain(u"súbor záznamu %1 už bol odstránený"_s.arg(shown));
        return std::string();
    }
    return path;
}
