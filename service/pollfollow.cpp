// The jobs a print server accepted, followed until they end: a job that
// failed is reported and its kept printout printed again, once.

#include "service/pollservice.h"

#include "platform/names.h"
#include "service/reprint.h"
#include "service/servicehost.h"

using namespace Qt::Literals::StringLiterals;

void PollService::FollowJobs()
{
    for (const JobFollower::Ended &ended : follower_.Follow()) {
        const HistoryRecord &r = ended.record;
        const QString shown = ShownName(r.queuedName);
        const QString key = u"job:"_s + QString::number(r.jobId);
        if (r.jobState == JobState::Canceled) {
            host_.ReportProblem(
                key, u"Tlačová úloha %1 súboru \"%2\" bola zrušená."_s.arg(r.jobId).arg(shown),
                QString());
            continue;
        }
        QString text = u"Tlačiareň %1 nevytlačila súbor \"%2\" (úloha %3)."_s
                           .arg(QString::fromStdString(r.printer), shown)
                           .arg(r.jobId);
        std::string copy;
        if (ended.requeue && requeued_.count(r.queuedName) == 0
            && CopyBackForReprint(r, &copy) == 0) {
            FileIdentity st;
            if (!queued_.Contains(copy) && IdentityOf(copy, &st))
                AppendRow(copy, st.size);
            // It waits out the pause after a failed job like any other.
            backoff_.Failed(copy);
            requeued_.insert(copy);
            text += u" Vytlačím ho znova ako \"%1\"."_s.arg(ShownName(copy));
        }
        host_.ReportProblem(key, text, u"Velotyp"_s);
    }
}
