#pragma once

// Following the jobs a print server accepted until it says how they ended:
// accepted is not printed (a server killed just after it accepted a job can
// lose it, a printer can stop or abort it). Each end is marked on the job's
// history record; the jobs still open are read back from the history at the
// first call, so a restart goes on following them.

#include "platform/clock.h"
#include "service/historyformat.h"

#include <ctime>
#include <string>
#include <vector>

class Printer;

class JobFollower {
public:
    JobFollower(Printer &printer, const Clock &clock);

    // A record just written whose job the server has yet to print; mark is
    // the one the job was sent with, empty when not known.
    void Sent(const HistoryRecord &record, const std::string &mark = {});

    struct Ended {
        HistoryRecord record; // with its job state as now marked
        bool requeue = false; // its kept printout is to be printed again
    };
    // Asks the server about the open jobs, at most every kFollowSeconds;
    // returns the jobs that ended since the last call.
    std::vector<Ended> Follow();
    // Jobs still followed.
    std::size_t OpenJobs() const { return open_.size(); }

    static constexpr double kFollowSeconds = 5;
    // A job the server does not know is printed again only this long after
    // it was sent: a server that forgets old jobs has printed them.
    static constexpr std::time_t kLostJobSeconds = 24 * 3600;

private:
    struct Open {
        HistoryRecord record;
        std::string mark;
    };
    Printer &printer_;
    Clock clock_;
    std::vector<Open> open_;
    bool loaded_ = false;
    double next_ = 0;
};
