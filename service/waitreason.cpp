/*
 * Decides why a queued file must wait, with checks of rising cost: its status, its age against the
 * settling time, an open for reading, and then the open the print job itself uses, which is closed
 * again at once. WaitText turns a reason into its Slovak status text.
 */
#include "service/waitreason.h"

#include "platform/files.h"
#include "platform/filestatus.h"
#include "platform/names.h"
#include "service/settle.h"

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

WaitReason WhyWaiting(const std::string &path)
{
    FileStatus st;
    // A missing file, or anything but a regular file, is None, so the print job meets it and
    // reports it.
    if (StatusOf(path, &st) != 0 || st.kind != FileKind::Regular)
        return WaitReason::None;
    if (ModifiedWithinSettleTime(st.identity.modified))
        return WaitReason::Changing;
    const int refused = TryOpenForReading(path);
    // Only a permission error means Refused; any other failure to open falls through to None.
    if (refused == EACCES || refused == EPERM)
        return WaitReason::Refused;
    if (refused != 0)
        return WaitReason::None;
    int error = 0;
    FileIdentity identity;
    // The same open as a print job's, so a lock that would stop the job is seen here first.
    const int held = OpenPrintFile(path, &error, &identity);
    if (held >= 0) {
        CloseFile(held);
        return WaitReason::None;
    }
    // Only kLocked means another program is writing; every other failure of this open is left to
    // the job.
    return error == kLocked ? WaitReason::Writing : WaitReason::None;
}

QString WaitText(const std::string &path, WaitReason reason)
{
    // Only the part after the last '/' is shown; a path without one is shown whole.
    const std::size_t slash = path.rfind('/');
    const QString name = ShownName(slash == std::string::npos ? path : path.substr(slash + 1));
    switch (reason) {
    case WaitReason::Changing:
        return u"Čaká: "_s + name + u" sa práve mení"_s;
    case WaitReason::Writing:
        return u"Čaká: "_s + name + u" ešte zapisuje iný program"_s;
    case WaitReason::Refused:
        return u"Čaká: "_s + name + u" – nemám právo čítať súbor"_s;
    case WaitReason::Failed:
        return u"Čaká: "_s + name + u" – tlač zlyhala, skúsim ju znova neskôr"_s;
    case WaitReason::Unclaimable:
        return u"Čaká: "_s + name + u" – z jeho priečinka sa vytlačený súbor nedá odložiť"_s;
    case WaitReason::JobUnknown:
        return u"Čaká: "_s + name + u" – tlačový server zatiaľ nepovedal, či prijal jeho úlohu"_s;
    case WaitReason::None:
        break;
    }
    return {};
}
