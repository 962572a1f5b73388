#pragma once

// The bytes of a laser printer file as the PCL reader takes them: one at a
// time, a look ahead, and blocks of binary data of a length the file names.
// Read from a document's open file in blocks (counted into its checksum) or
// from memory.

#include "engine/printdoc.h"

#include <cstddef>
#include <string>
#include <string_view>

class PclInput {
public:
    // Reads doc's open file; a failed read sets doc.errorCode and ends the input.
    explicit PclInput(TxtDoc &doc);
    // Reads bytes instead; they must outlive the input.
    explicit PclInput(std::string_view bytes);

    // The next byte, or -1 at the end.
    int Byte()
    {
        if (pos_ < held_) {
            ++taken_;
            return static_cast<uint8_t>(at_[pos_++]);
        }
        return SlowByte();
    }
    // The byte at offset ahead of the next one without taking it, or -1.
    int Peek(std::size_t ahead = 0)
    {
        return pos_ + ahead < held_ ? static_cast<uint8_t>(at_[pos_ + ahead]) : SlowPeek(ahead);
    }
    // Up to n bytes (fewer at the end), valid until the next call.
    std::string_view Take(std::size_t n);
    // Passes over up to n bytes without keeping them.
    void Skip(std::size_t n);
    // Bytes taken so far.
    std::size_t Taken() const { return taken_; }
    // The bytes after the next one already held, without reading more: a
    // run of text is taken from them at once.
    std::string_view Held() const { return std::string_view(at_ + pos_, held_ - pos_); }
    // Takes n of the bytes Held() showed.
    void TakeHeld(std::size_t n)
    {
        pos_ += n;
        taken_ += n;
    }

private:
    bool Need(std::size_t n);
    void Fill();
    int SlowByte();
    int SlowPeek(std::size_t ahead);
    // What is held: the block read from the file, or the bytes given.
    std::string_view Data() const { return doc_ ? std::string_view(owned_) : given_; }

    TxtDoc *doc_ = nullptr;
    std::string owned_;
    std::string_view given_;
    // What Data() holds, kept at hand for the byte loop.
    const char *at_ = nullptr;
    std::size_t held_ = 0;
    std::size_t pos_ = 0;
    std::size_t taken_ = 0;
    bool end_ = false;
};
