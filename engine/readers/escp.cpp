// The ESC/P reader: a 9-pin or 24-pin printer's state (pitch, size,
// emphasis, spacing, margins, tabs, page length) driven by the byte stream,
// drawing each line on the document's canvas when the line is done. The
// commands are read by group in the files beside this one.

#include "engine/readers/escp.h"
#include "engine/readers/escpcommon.h"

#include <algorithm>

using namespace escp;

EscpReader::EscpReader(TxtDoc &doc) : doc_(doc), fromFile_(true)
{
    ChoosePins(doc.escpPins == kPinsAutomatic ? EscpFileHead(doc, kEscpPinsBytes) : std::string());
    Reset();
}

EscpReader::EscpReader(TxtDoc &doc, std::string_view bytes)
    : doc_(doc), fromFile_(false), buffer_(bytes)
{
    ChoosePins(bytes.substr(0, kEscpPinsBytes));
    Reset();
}

void EscpReader::ChoosePins(std::string_view head)
{
    pins_ = doc_.escpPins == kNinePins || doc_.escpPins == kTwentyFourPins ? doc_.escpPins
                                                                           : EscpPinsOf(head);
}

void EscpReader::Reset()
{
    style_ = Style();
    lineSpacing_ = kDefaultSpacing;
    formLength_ = SheetFormLength();
    bottomMargin_ = 0;
    leftMargin_ = 0;
    rightMargin_ = kDefaultColumns * (kInch / 10);
    defaultTabs_ = true;
    tabs_.clear();
    verticalTabs_.clear();
    table_ = 1;
    upperControls_ = true;
    country_ = 0;
    ChooseGlyphs();
    for (int i = 0; i < 4; ++i)
        graphicsModes_[i] = i;
    unitH_ = Unit();
    unitV_ = Unit();
    topMargin_ = 0;
    pageBottom_ = 0;
    rasterGraphics_ = false;
    colour_ = 0;
    rasterStepH_ = kInch / 360;
    rasterStepV_ = kInch / 360;
}

// Input

std::size_t EscpReader::Taken() const
{
    // A file's bytes leave the buffer as they are taken; given bytes stay.
    if (!fromFile_)
        return pos_;
    return std::size_t(doc_.readSum.Bytes()) - (buffer_.size() - pos_);
}

void EscpReader::Fill()
{
    if (end_)
        return;
    if (!fromFile_) {
        end_ = true;
        return;
    }
    // What was read is dropped before the buffer grows, so a long file is
    // never held whole; a long bit image is, up to its length.
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    // Blocks come from the document's read-ahead, which reads the file in
    // large pieces: a system call per block would cost more than the text.
    const std::size_t n = buffer_.size();
    buffer_.resize(n + kBlockSize);
    const long got = doc_.ReadAhead(buffer_.data() + n, kBlockSize);
    if (got <= 0) {
        buffer_.resize(n);
        end_ = true;
        return;
    }
    buffer_.resize(n + std::size_t(got));
    doc_.readSum.Add(buffer_.data() + n, std::size_t(got));
}

bool EscpReader::Need(std::size_t n)
{
    while (buffer_.size() - pos_ < n && !end_)
        Fill();
    return buffer_.size() - pos_ >= n;
}

int EscpReader::Byte()
{
    if (!Need(1))
        return -1;
    return static_cast<uint8_t>(buffer_[pos_++]);
}

int EscpReader::Peek()
{
    if (!Need(1))
        return -1;
    return static_cast<uint8_t>(buffer_[pos_]);
}

bool EscpReader::Next()
{
    lineDone_ = false;
    while (!lineDone_) {
        const int c = Byte();
        if (c < 0) {
            EndLine();
            return false;
        }
        if (c == kEsc)
            Escape(Byte());
        else if (c < 32 || c == 127)
            Control(c);
        else
            TextRun(uint8_t(c));
    }
    return true;
}

void EscpReader::CarriageReturn() { x_ = leftMargin_; }

void EscpReader::Feed(int32_t units, bool carriageReturn)
{
    EndLine();
    if (carriageReturn)
        CarriageReturn();
    y_ += std::max<int32_t>(units, 0);
    if ((bottomMargin_ > 0 && y_ >= formLength_ - bottomMargin_)
        || (pageBottom_ > 0 && y_ >= pageBottom_ && y_ < formLength_)) {
        FormFeed();
        return;
    }
    if (y_ >= formLength_) {
        // On continuous paper the line lands on the next form as far down;
        // forms passed over whole come out blank.
        int32_t forms = y_ / formLength_;
        if (sheetStarted_) {
            sheetStarted_ = false;
            --forms;
        }
        blankSheets_ = std::min(blankSheets_ + forms, kMaxBlankSheets);
        y_ %= formLength_;
    }
}

void EscpReader::FormFeed()
{
    EndLine();
    CarriageReturn();
    if (sheetStarted_)
        sheetStarted_ = false;
    else
        blankSheets_ = std::min(blankSheets_ + 1, kMaxBlankSheets);
    y_ = topMargin_;
    lineDone_ = true;
}

// Control characters

void EscpReader::Control(int c)
{
    switch (c) {
    case 8: // BS
        x_ = std::max(leftMargin_, x_ - Cell());
        break;
    case 9: { // HT
        const int32_t at = x_ - leftMargin_;
        int32_t stop = -1;
        if (defaultTabs_) {
            const int32_t every = 8 * Cell();
            stop = (at / every + 1) * every;
        } else {
            for (int32_t t : tabs_)
                if (t > at) {
                    stop = t;
                    break;
                }
        }
        if (stop >= 0 && leftMargin_ + stop < rightMargin_)
            x_ = leftMargin_ + stop;
        break;
    }
    case 10: // LF
        style_.doubleWidthLine = false;
        Feed(lineSpacing_, true);
        lineDone_ = true;
        break;
    case 11: { // VT
        style_.doubleWidthLine = false;
        if (verticalTabs_.empty()) {
            Feed(lineSpacing_, true);
            lineDone_ = true;
            break;
        }
        const auto below = std::upper_bound(verticalTabs_.begin(), verticalTabs_.end(), y_);
        if (below == verticalTabs_.end() || *below >= formLength_) {
            FormFeed();
        } else {
            Feed(*below - y_, true);
            lineDone_ = true;
        }
        break;
    }
    case 12: // FF
        style_.doubleWidthLine = false;
        FormFeed();
        break;
    case 13: // CR
        CarriageReturn();
        break;
    case 14: // SO
        style_.doubleWidthLine = true;
        break;
    case 15: // SI
        style_.condensed = true;
        break;
    case 18: // DC2
        style_.condensed = false;
        break;
    case 20: // DC4
        style_.doubleWidthLine = false;
        break;
    case kFs: { // FS 3 n: line spacing n/360 inch; other FS codes print nothing
        int n = 0;
        if (Peek() == '3' && Byte() >= 0 && Param(&n))
            lineSpacing_ = n * (kInch / 360);
        break;
    }
    case 24: // CAN: the text of the current line is dropped
        std::erase_if(items_, [](const Item &item) { return !item.dots; });
        CarriageReturn();
        break;
    case 127: // DEL: the last character of the line is taken back
        if (!items_.empty() && !items_.back().dots && !items_.back().text.empty()) {
            Item &last = items_.back();
            last.text.pop_back();
            last.width -= last.cell;
            x_ = std::max(leftMargin_, x_ - last.cell);
            if (last.text.empty())
                items_.pop_back();
        }
        break;
    default: // NUL, BEL, DC1, DC3 and the rest print nothing
        break;
    }
}

bool EscpReader::Param(int *value)
{
    // A parameter missing at the end of the file drops the command.
    *value = Byte();
    return *value >= 0;
}

void EscpReader::Escape(int c)
{
    if (c < 0)
        return;
    if (c == '@') {
        EndLine();
        Reset();
        return;
    }
    if (Escp2Command(c) || StyleCommand(c) || SpacingCommand(c) || GraphicsCommand(c)
        || TableCommand(c))
        return;
    // Commands without effect here are read with their parameters; an unknown
    // one drops itself and its letter.
    const int length = SkippedLength(uint8_t(c));
    int n = 0;
    for (int i = 0; i < length; ++i)
        if (!Param(&n))
            break;
}
