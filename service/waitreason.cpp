#include "service/waitreason.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file modified this recently may still be written to: a writer that opens,
// appends and closes again looks finished to every open-file check between
// its writes.
constexpr long long kSettleNs = 2'000'000'000LL;

long long Nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// A time stamp ahead of the clock by no more than the settling time counts
// too (a writer on a server whose clock runs slightly ahead).
bool Changing(const struct stat &st)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long age = Nanoseconds(now) - Nanoseconds(st.st_mtim);
    return age < kSettleNs && age > -kSettleNs;
}

} // namespace

WaitReason WhyWaiting(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return WaitReason::None;
    if (Changing(st))
        return WaitReason::Changing;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? WaitReason::Refused : WaitReason::None;
    ::close(fd);
    int error = 0;
    FileIdentity identity;
    const int held = OpenPrintFile(path, &error, &identity);
    if (held >= 0) {
        CloseFile(held);
        return WaitReason::None;
    }
    return error == kLocked ? WaitReason::Writing : WaitReason::None;
}

QString WaitText(const std::string &path, WaitReason reason)
{
    const std::size_t slash = path.rfind('/');
    const QString name = QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
    switch (reason) {
    case WaitReason::Changing:
        return u"Čaká: "_s + name + u" sa práve mení"_s;
    case WaitReason::Writing:
        return u"Čaká: "_s + name + u" ešte zapisuje iný program"_s;
    case WaitReason::Refused:
        return u"Čaká: "_s + name + u" – nemám právo čítať súbor"_s;
    case WaitReason::Failed:
        return u"Čaká: "_s + name + u" – tlač zlyhala, skúsim ju znova neskôr"_s;
    case WaitReason::None:
        break;
    }
    return {};
}
