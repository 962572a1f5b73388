#include "service/decisionrequest.h"

#include "platform/files.h"
#include "platform/filestatus.h"
#include "platform/names.h"
#include "platform/process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cctype>

using namespace Qt::Literals::StringLiterals;

namespace {

// A request, the same taken by the instance, and its answer, each followed by
// the request's id (digits and dashes: the temporary names of a file being
// written never look like one).
constexpr char kRequestPrefix[] = ".decide-";
constexpr char kTakenPrefix[] = ".taken-";
constexpr char kAnswerPrefix[] = ".answer-";

constexpr char kReleaseWord[] = "release";
constexpr char kDiscardWord[] = "discard";

// How often velotyp-print looks for the answer.
constexpr int kLookMs = 50;

std::string ClaimFolderPath(const std::string &folder) { return folder + kClaimFolder + "/"; }

std::string BaseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsId(std::string_view id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || c == '-';
    });
}

// The id of a request file's name; empty for any other name.
std::string RequestId(const std::string &base)
{
    const std::string_view prefix = kRequestPrefix;
    if (base.size() <= prefix.size() || base.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::string id = base.substr(prefix.size());
    return IsId(id) ? id : std::string();
}

bool WriteWhole(const std::string &path, const QByteArray &bytes)
{
    QSaveFile file(ShownName(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool ReadWhole(const std::string &path, QByteArray *bytes)
{
    QFile file(ShownName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// Waits up to ms for the answer at path; true with it read and removed.
bool AwaitAnswer(const std::string &path, int ms, DecisionAnswer *answer)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QByteArray bytes;
        if (ReadWhole(path, &bytes)) {
            DeleteFileAt(path);
            const qsizetype end = bytes.indexOf('\n');
            bool number = false;
            const int status = bytes.left(end).toInt(&number);
            if (!number || end < 0 || status < 0 || status > int(DecisionAnswer::Status::Refused))
                *answer = {DecisionAnswer::Status::Refused, u"Velotyp odpovedal nezrozumiteľne"_s};
            else
                *answer = {DecisionAnswer::Status(status), QString::fromUtf8(bytes.mid(end + 1))};
            return true;
        }
        if (waited.elapsed() >= ms)
            return false;
        QThread::msleep(kLookMs);
    }
}

} // namespace

DecisionAnswer HandOverDecision(const HeldFile &file, HeldDecision decision, int takeMs,
                                int answerMs)
{
    const std::string claimFolder = ClaimFolderPath(file.folder);
    // Unique among the requests of all processes, also for several of one.
    static std::atomic<unsigned> made{0};
    const std::string id = std::to_string(QCoreApplication::applicationPid()) + "-"
                           + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "-"
                           + std::to_string(++made);
    const std::string request = claimFolder + kRequestPrefix + id;
    const std::string answerPath = claimFolder + kAnswerPrefix + id;
    QByteArray bytes = decision == HeldDecision::Release ? kReleaseWord : kDiscardWord;
    bytes += '\n';
    bytes += QByteArray::fromStdString(BaseName(file.queuedName));
    if (!WriteWhole(request, bytes))
        return {
            DecisionAnswer::Status::Refused,
            u"do priečinka %1 sa požiadavka pre Velotyp, ktorý ho obsluhuje, nedá zapísať"_s.arg(
                ShownName(claimFolder))};

    DecisionAnswer answer;
    if (AwaitAnswer(answerPath, takeMs, &answer))
        return answer;
    // Withdrawn unless taken meanwhile: then the answer is on its way.
    if (DeleteFileAt(request) == 0)
        return {
            DecisionAnswer::Status::Refused,
            u"Velotyp, ktorý obsluhuje priečinok %1, požiadavku neprevzal; nič sa nezmenilo"_s.arg(
                ShownName(file.folder))};
    if (AwaitAnswer(answerPath, answerMs, &answer))
        return answer;
    return {DecisionAnswer::Status::Refused,
            u"Velotyp požiadavku prevzal, ale neodpovedal; stav súboru ukáže jeho okno"_s};
}

bool IsDecisionRequest(const std::string &path)
{
    const std::string base = BaseName(path);
    return !RequestId(base).empty();
}

std::vector<std::string> WaitingRequests(const std::string &folder)
{
    std::vector<std::string> requests;
    const std::string claimFolder = ClaimFolderPath(folder);
    ListFolder(claimFolder, [&](std::string_view name, EntryKind) {
        if (!RequestId(std::string(name)).empty())
            requests.push_back(claimFolder + std::string(name));
    });
    return requests;
}

bool TakeDecisionRequest(const std::string &path, DecisionRequest *request)
{
    const std::size_t slash = path.rfind('/');
    const std::string claimFolder = path.substr(0, slash + 1);
    request->id = RequestId(path.substr(slash + 1));
    if (request->id.empty())
        return false;
    // The folder the claim folder lies in.
    const std::size_t claim = claimFolder.rfind('/', claimFolder.size() - 2);
    request->folder = claimFolder.substr(0, claim + 1);
    // Only the instance's own user may decide: the claim folder is theirs,
    // and a request of anyone else who can write there is not acted on.
    FileStatus st;
    if (LinkStatusOf(path, &st) != 0 || st.kind != FileKind::Regular
        || st.owner != EffectiveUserId())
        return false;
    const std::string taken = claimFolder + kTakenPrefix + request->id;
    if (RenameSameFile(path, taken, nullptr) != 0)
        return false;
    QByteArray bytes;
    const bool read = ReadWhole(taken, &bytes);
    DeleteFileAt(taken);
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray word = bytes.left(end);
    request->name = end < 0 ? std::string() : bytes.mid(end + 1).toStdString();
    request->decision = word == kDiscardWord ? HeldDecision::Discard : HeldDecision::Release;
    // Only a file's name in this folder: nothing elsewhere is reached.
    const bool nameOnly = !request->name.empty() && request->name.find('/') == std::string::npos
                          && request->name.find('\0') == std::string::npos
                          && request->name.front() != '.';
    if (!read || (word != kReleaseWord && word != kDiscardWord) || !nameOnly) {
        AnswerDecision(*request,
                       {DecisionAnswer::Status::Refused, u"požiadavka nie je zrozumiteľná"_s});
        return false;
    }
    return true;
}

void AnswerDecision(const DecisionRequest &request, const DecisionAnswer &answer)
{
    QByteArray bytes = QByteArray::number(int(answer.status));
    bytes += '\n';
    bytes += answer.text.toUtf8();
    // Nobody may wait for it any more; nothing is left to do about that.
    WriteWhole(ClaimFolderPath(request.folder) + kAnswerPrefix + request.id, bytes);
}
