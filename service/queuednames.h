#pragma once

// The full names of the queued files, for finding at once whether a file is
// queued. Kept by folder: a folder's name is held once for all its files, and
// the rest of a name is most often short enough to need no allocation of its
// own, so an index of 100,000 files costs a few megabytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class QueuedNames {
public:
    bool Contains(std::string_view name) const;
    void Insert(std::string_view name);
    void Erase(std::string_view name);
    void Clear();
    std::size_t Size() const { return size_; }

private:
    // Looks up by string_view, without a copy of the name.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;
    std::unordered_map<std::string, Names, Hash, std::equal_to<>> folders_;
    std::size_t size_ = 0;
};
