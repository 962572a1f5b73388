#pragma once

// Deciding a held file for an instance that serves its folder. The instance
// holds the folder's lock, so nothing else may print or claim there; instead
// velotyp-print leaves a request in the folder's hidden claim folder, which
// the folder watch shows the instance at once. The instance takes it (after
// which it can no longer be withdrawn), checks that it names a file held in
// that very folder, acts as its own queue would, and leaves the answer
// beside it.

#include "service/heldfiles.h"

#include <QString>

#include <string>
#include <vector>

enum class HeldDecision { Release, Discard };

struct DecisionAnswer {
    enum class Status { Done, NoSuchFile, PrintFailed, Refused };
    Status status = Status::Refused;
    QString text; // what became of the file, or why nothing did
};

// How long velotyp-print waits for the instance to take a request, and then
// for its answer.
inline constexpr int kRequestTakeMs = 10000;
inline constexpr int kRequestAnswerMs = 30000;

// Leaves the request for file's folder and waits for the answer: up to takeMs
// for the instance to take it (else the request is withdrawn and nothing
// happens), then up to answerMs for what it did.
DecisionAnswer HandOverDecision(const HeldFile &file, HeldDecision decision,
                                int takeMs = kRequestTakeMs, int answerMs = kRequestAnswerMs);

struct DecisionRequest {
    std::string folder; // the watched folder, with '/'
    std::string id;     // names the request and its answer
    HeldDecision decision = HeldDecision::Release;
    std::string name; // the file's name in the folder, never a path
};

// Whether path, a file the folder watch saw in a claim folder, is a request.
bool IsDecisionRequest(const std::string &path);
// The requests waiting in the claim folder of folder (with '/').
std::vector<std::string> WaitingRequests(const std::string &folder);
// Takes the request at path; false, with nothing to answer, when it was
// withdrawn meanwhile. A request that makes no sense is answered at once and
// not handed on.
bool TakeDecisionRequest(const std::string &path, DecisionRequest *request);
void AnswerDecision(const DecisionRequest &request, const DecisionAnswer &answer);
