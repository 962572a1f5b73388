#include "engine/readers/pclinput.h"

#include <algorithm>

namespace {

// Binary data longer than this is passed over in pieces rather than held.
constexpr std::size_t kMostHeld = 1 << 20;

} // namespace

PclInput::PclInput(TxtDoc &doc) : doc_(&doc) {}

PclInput::PclInput(std::string_view bytes)
    : given_(bytes), at_(bytes.data()), held_(bytes.size()), end_(true)
{
}

void PclInput::Fill()
{
    if (end_)
        return;
    // What was taken is dropped before the buffer grows, so a long file is
    // never held whole.
    if (pos_ > 0) {
        owned_.erase(0, pos_);
        pos_ = 0;
    }
    // Blocks come from the document's read-ahead, which reads the file in
    // large pieces: a system call per block would cost more than the text.
    const std::size_t n = owned_.size();
    owned_.resize(n + kBlockSize);
    const long got = doc_->ReadAhead(owned_.data() + n, kBlockSize);
    if (got <= 0) {
        owned_.resize(n);
        end_ = true;
    } else {
        owned_.resize(n + std::size_t(got));
        doc_->readSum.Add(owned_.data() + n, std::size_t(got));
    }
    at_ = owned_.data();
    held_ = owned_.size();
}

bool PclInput::Need(std::size_t n)
{
    while (Data().size() - pos_ < n && !end_)
        Fill();
    return Data().size() - pos_ >= n;
}

int PclInput::SlowByte()
{
    if (!Need(1))
        return -1;
    ++taken_;
    return static_cast<uint8_t>(Data()[pos_++]);
}

int PclInput::SlowPeek(std::size_t ahead)
{
    if (!Need(ahead + 1))
        return -1;
    return static_cast<uint8_t>(Data()[pos_ + ahead]);
}

std::string_view PclInput::Take(std::size_t n)
{
    n = std::min(n, kMostHeld);
    Need(n);
    const std::size_t have = std::min(n, Data().size() - pos_);
    const std::string_view taken = Data().substr(pos_, have);
    pos_ += have;
    taken_ += have;
    return taken;
}

void PclInput::Skip(std::size_t n)
{
    while (n > 0) {
        const std::size_t got = Take(std::min(n, kBlockSize)).size();
        if (got == 0)
            return;
        n -= got;
    }
}
