/*
 * Keeps queued names split at the last slash, as a map from folder to the set of the names'
 * remainders, with size_ counting names over all sets. Insert creates a folder on first use and
 * Erase drops it with its last name, so a folder key exists only while it holds a name.
 */
#include "service/queuednames.h"

#include <utility>

namespace {

// The folder, up to and with the last slash, and the rest.
std::pair<std::string_view, std::string_view> Split(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    // For "/a/b.txt" the slash is at 2, giving "/a/" and "b.txt"; a name with no slash gives an
    // empty folder and the whole name.
    const std::size_t at = slash == std::string_view::npos ? 0 : slash + 1;
    return {name.substr(0, at), name.substr(at)};
}

} // namespace

bool QueuedNames::Contains(std::string_view name) const
{
    const auto [folder, rest] = Split(name);
    const auto it = folders_.find(folder);
    return it != folders_.end() && it->second.find(rest) != it->second.end();
}

void QueuedNames::Insert(std::string_view name)
{
    const auto [folder, rest] = Split(name);
    auto it = folders_.find(folder);
    if (it == folders_.end())
        it = folders_.emplace(std::string(folder), Names()).first;
    // A name already present is not counted again, so size_ counts each name once.
    if (it->second.emplace(rest).second)
        ++size_;
}

void QueuedNames::Erase(std::string_view name)
{
    const auto [folder, rest] = Split(name);
    const auto it = folders_.find(folder);
    if (it == folders_.end())
        return;
    const auto found = it->second.find(rest);
    if (found == it->second.end())
        return;
    it->second.erase(found);
    --size_;
    if (it->second.empty())
        folders_.erase(it);
}

void QueuedNames::Clear()
{
    folders_.clear();
    size_ = 0;
}
