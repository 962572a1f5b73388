#pragma once

// Watches folders with inotify for what other processes do to the files in
// them: a file written to and not closed since is still being written, whoever
// writes it (a read lease cannot be taken on another user's file, so this is
// the only way to see their writers). Each change calls back, so the poll tick
// can come early. Folders inotify cannot watch (network file systems see no
// remote writes) are left to polling.

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FolderWatch {
public:
    explicit FolderWatch(std::function<void()> onChange = {});
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Watches exactly these folders, each spelled as a pattern's folder part
    // ("" for the current folder, else ending in "/").
    void SetFolders(const std::vector<std::string> &folders);
    // Takes in what happened since the last call and returns whether anything
    // did. Where an event loop runs the watch does this by itself and calls
    // back.
    bool ReadEvents();
    // Whether path (a folder as given followed by a name) was written to since
    // the watch began and not closed since.
    bool BeingWritten(const std::string &path) const { return writing_.count(path) != 0; }

    // Whether every change in folder (as given to SetFolders) is reported:
    // false for a folder that could not be watched and for one on a network
    // file system, whose other machines' writes inotify never sees.
    bool Sees(const std::string &folder) const { return seen_.count(folder) != 0; }
    // The paths (a folder as given followed by a name) made, moved in, written,
    // closed after writing or given new attributes since the last call.
    std::vector<std::string> TakeTouched();
    // Whether events were lost since the last call: what TakeTouched returns
    // is then incomplete.
    bool TakeOverflow();

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onChange_;
    std::unordered_map<std::string, int> watches_;              // folder -> watch
    std::unordered_map<int, std::vector<std::string>> folders_; // watch -> its spellings
    std::unordered_set<std::string> writing_;
    std::unordered_set<std::string> seen_; // folders whose changes all show
    std::unordered_set<std::string> touched_;
    bool overflow_ = false;
};
