// Page control and cursor positioning of the PCL reader: paper size and
// orientation, margins, text length, line spacing, motion indexes, moves in
// rows and columns, decipoints and dots, and the cursor stack.

#include "engine/readers/pcl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kDot = kPclInch / 300;       // the page tables' 300-per-inch dots
constexpr int32_t kDecipoint = kPclInch / 720; // 1/720 inch
constexpr int32_t kHalfInch = kPclInch / 2;
constexpr int32_t kDefaultVmi = kPclInch / 6;
constexpr std::size_t kMostPushed = 20;
constexpr int kMostCopies = 999;

// The paper sources of ESC & l # H as CUPS names trays (media-source): the
// main tray, manual feed of paper and of envelopes, the lower tray, the
// large-capacity tray, the envelope feeder, automatic choice, and the
// multi-purpose tray; null for a number with no meaning.
const char *PaperSource(int n)
{
    switch (n) {
    case 1:
        return "main";
    case 2:
    case 3:
        return "manual";
    case 4:
        return "bottom";
    case 5:
        return "large-capacity";
    case 6:
        return "envelope";
    case 7:
        return "auto";
    case 8:
        return "by-pass-tray";
    default:
        return nullptr;
    }
}
constexpr int32_t kFar = int32_t(1) << 30;

// A paper size by its PCL number: the sheet in dots at 300 per inch, and how
// far the logical page lies inside its left edge upright and turned.
struct PaperSize {
    int id;
    int32_t width;
    int32_t length;
    int32_t offset;          // portrait
    int32_t landscapeOffset; // landscape
};

constexpr PaperSize kPaperSizes[] = {
    {1, 2175, 3150, 75, 60},   // Executive
    {2, 2550, 3300, 75, 60},   // Letter
    {3, 2550, 4200, 75, 60},   // Legal
    {6, 3300, 5100, 75, 60},   // Ledger
    {25, 1748, 2480, 71, 59},  // A5
    {26, 2480, 3508, 71, 59},  // A4
    {27, 3508, 4961, 71, 59},  // A3
    {45, 2150, 3035, 71, 59},  // JIS B5
    {80, 1163, 2250, 75, 60},  // Monarch
    {81, 1238, 2850, 75, 60},  // Com-10
    {90, 1299, 2598, 71, 59},  // DL
    {91, 1913, 2704, 71, 59},  // C5
    {100, 2079, 2953, 71, 59}, // B5
};

const PaperSize *FindPaper(int id)
{
    for (const PaperSize &p : kPaperSizes)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The paper whose logical page is length long, to the nearest line of vmi;
// the current size first, since two sizes may lie within a line of each other.
const PaperSize *PaperOfLength(int64_t length, bool landscape, int32_t vmi, int current)
{
    const auto matches = [&](const PaperSize &p) {
        const int64_t paperLength = int64_t(landscape ? p.width : p.length) * kDot;
        return std::abs(paperLength - length) * 2 < vmi;
    };
    if (const PaperSize *now = FindPaper(current); now && matches(*now))
        return now;
    for (const PaperSize &p : kPaperSizes)
        if (matches(p))
            return &p;
    return nullptr;
}

} // namespace

int32_t PclReader::Units(double value, int32_t unit) const
{
    const double units = std::round(value * unit);
    return int32_t(std::clamp<double>(units, -kFar, kFar));
}

void PclReader::ResetPage()
{
    const PaperSize *paper = FindPaper(pageSize_);
    if (!paper)
        paper = FindPaper(26);
    if (landscape_) {
        pageWidth_ = (paper->length - 2 * paper->landscapeOffset) * kDot;
        pageLength_ = paper->width * kDot;
    } else {
        pageWidth_ = (paper->width - 2 * paper->offset) * kDot;
        pageLength_ = paper->length * kDot;
    }
    if (vmi_ <= 0)
        vmi_ = kDefaultVmi;
    DefaultMargins();
}

void PclReader::DefaultMargins()
{
    topMargin_ = pageLength_ >= kHalfInch ? kHalfInch : 0;
    textLength_ = 0;
    if (vmi_ > 0)
        textLength_ = std::max<int32_t>(0, (pageLength_ - topMargin_ - kHalfInch) / vmi_) * vmi_;
    leftMargin_ = 0;
    rightMargin_ = pageWidth_;
    x_ = leftMargin_;
    y_ = topMargin_ + vmi_ * 3 / 4;
}

int32_t PclReader::TextBottom() const { return topMargin_ + textLength_; }

void PclReader::SetPageSize(int size)
{
    if (!FindPaper(size))
        return;
    Flush();
    EndPage();
    pageSize_ = size;
    ResetPage();
}

void PclReader::SetOrientation(int orientation)
{
    if (orientation < 0 || orientation > 3)
        return;
    Flush();
    EndPage();
    // The reversed orientations print the same page turned half round.
    static constexpr PageTurn kTurns[] = {PageTurn::Upright, PageTurn::Landscape,
                                          PageTurn::UpsideDown, PageTurn::ReverseLandscape};
    landscape_ = orientation % 2 == 1;
    turn_ = kTurns[orientation];
    ResetPage();
}

void PclReader::PageCommand(const PclCommand &c)
{
    const double v = c.value;
    if (c.group == 'k') {
        switch (c.letter) {
        case 'H': // horizontal motion index in 1/120 inch
            if (v >= 0)
                hmi_ = Units(v, kPclInch / 120);
            break;
        case 'G':
            if (c.Int() >= 0 && c.Int() <= 3)
                lineTermination_ = c.Int();
            break;
        case 'S': { // pitch mode: 10, 16.67 or 12 characters per inch
            const double pitch = c.Int() == 0 ? 10 : c.Int() == 2 ? 16.67 : c.Int() == 4 ? 12 : 0;
            if (pitch > 0) {
                fonts_[0].pitch = pitch;
                FontChanged();
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    if (c.group == 's') {
        if (c.letter == 'C')
            wrap_ = c.Int() == 0;
        return;
    }
    switch (c.letter) {
    case 'A':
        SetPageSize(c.Int());
        break;
    case 'O':
        SetOrientation(c.Int());
        break;
    case 'P': { // page length in lines
        const int64_t length = int64_t(c.Int()) * vmi_;
        if (c.Int() > 0 && length <= 22 * int64_t(kPclInch)) {
            Flush();
            EndPage();
            // A length that matches a paper size chooses that paper, its
            // width included; any other is a form of its own on the sheet.
            if (const PaperSize *paper = PaperOfLength(length, landscape_, vmi_, pageSize_)) {
                pageSize_ = paper->id;
                ResetPage();
            } else {
                pageLength_ = int32_t(length);
                DefaultMargins();
            }
        }
        break;
    }
    case 'E': { // top margin in lines
        const int64_t top = int64_t(c.Int()) * vmi_;
        if (vmi_ > 0 && c.Int() >= 0 && top <= pageLength_) {
            // A cursor still at the first line moves with the margin: files
            // set the margin first and expect their text below it.
            if (x_ == leftMargin_ && y_ == topMargin_ + vmi_ * 3 / 4)
                y_ = int32_t(top) + vmi_ * 3 / 4;
            topMargin_ = int32_t(top);
            textLength_ =
                std::max<int32_t>(0, (pageLength_ - topMargin_ - kHalfInch) / vmi_) * vmi_;
        }
        break;
    }
    case 'F': { // text length in lines
        const int64_t length = int64_t(c.Int()) * vmi_;
        if (c.Int() > 0 && topMargin_ + length <= pageLength_)
            textLength_ = int32_t(length);
        break;
    }
    case 'L':
        perforationSkip_ = c.Int() == 1;
        break;
    case 'D': // lines per inch
        if (v == 0)
            vmi_ = 0;
        else if (v > 0 && v <= 48)
            vmi_ = Units(1 / v, kPclInch);
        break;
    case 'C': // vertical motion index in 1/48 inch
        if (v >= 0 && Units(v, kPclInch / 48) <= pageLength_)
            vmi_ = Units(v, kPclInch / 48);
        break;
    case 'U': // the logical page moved right, in decipoints
        registrationX_ = Units(v, kDecipoint);
        break;
    case 'Z': // and down
        registrationY_ = Units(v, kDecipoint);
        break;
    case 'H': // paper source; 0 only ends the page
        if (c.Int() == 0) {
            Flush();
            if (sheetStarted_)
                FormFeed();
        } else if (const char *source = PaperSource(c.Int()); source && !sourceChosen_) {
            // A job takes its paper from one source: the first the file
            // names, which is the one its first sheet (a letterhead) needs.
            sourceChosen_ = true;
            if (jobOption)
                jobOption("media-source", source);
        }
        break;
    case 'X': // copies
        if (jobOption && c.Int() >= 1 && c.Int() <= kMostCopies)
            jobOption("copies", std::to_string(c.Int()));
        break;
    case 'S': // simplex, or two-sided along the long or the short edge
        if (jobOption && c.Int() >= 0 && c.Int() <= 2) {
            static const char *const kSides[] = {"one-sided", "two-sided-long-edge",
                                                 "two-sided-short-edge"};
            jobOption("sides", kSides[c.Int()]);
        }
        break;
    default:
        // Output bin and media type belong to the printer that takes the
        // job, not to the page drawn here.
        break;
    }
}

void PclReader::CursorCommand(const PclCommand &c)
{
    if (c.parameterized == '&' && c.group == 'u') {
        if (c.letter == 'D' && c.value >= 1 && c.value <= kPclInch)
            unit_ = std::max<int32_t>(1, Units(1 / c.value, kPclInch));
        return;
    }
    if (c.parameterized == '&' && c.group == 'f') {
        if (c.letter != 'S')
            return;
        if (c.Int() == 0 && pushed_.size() < kMostPushed) {
            pushed_.emplace_back(x_, y_);
        } else if (c.Int() == 1 && !pushed_.empty()) {
            Flush();
            x_ = pushed_.back().first;
            MoveY(pushed_.back().second);
            pushed_.pop_back();
        }
        return;
    }
    // A horizontal move from x_, a vertical one from y_, or absolute: from
    // the page's left edge and from the top margin.
    int32_t unit = 0;
    bool vertical = false;
    int32_t extra = 0;
    if (c.parameterized == '*') {
        unit = unit_;
        vertical = c.letter == 'Y';
        if (c.letter != 'X' && c.letter != 'Y')
            return;
    } else {
        switch (c.letter) {
        case 'L': { // left margin at a column
            const int32_t at = Units(c.value, hmi_);
            if (at >= 0 && at < rightMargin_) {
                leftMargin_ = at;
                x_ = std::max(x_, leftMargin_);
            }
            return;
        }
        case 'M': { // right margin at the right edge of a column
            const int32_t at = std::min(Units(c.value + 1, hmi_), pageWidth_);
            if (at > leftMargin_)
                rightMargin_ = at;
            return;
        }
        case 'R':
            unit = vmi_;
            vertical = true;
            extra = vmi_ * 3 / 4; // rows put the cursor on their base line
            break;
        case 'C':
            unit = hmi_;
            break;
        case 'H':
            unit = kDecipoint;
            break;
        case 'V':
            unit = kDecipoint;
            vertical = true;
            break;
        default:
            return;
        }
    }
    Flush();
    const int32_t by = Units(c.value, unit);
    if (vertical)
        MoveY(c.relative ? y_ + by : topMargin_ + by + extra);
    else
        x_ = std::clamp(c.relative ? x_ + by : by, 0, pageWidth_);
}

void PclReader::MoveY(int32_t y) { y_ = std::clamp(y, 0, pageLength_); }

void PclReader::CarriageReturn()
{
    Flush();
    x_ = leftMargin_;
}

void PclReader::LineFeed()
{
    Flush();
    lineDone_ = true;
    const int64_t next = int64_t(y_) + vmi_;
    if ((perforationSkip_ && next > TextBottom()) || next > pageLength_) {
        const int32_t x = x_;
        FormFeed();
        x_ = x;
        return;
    }
    y_ = int32_t(next);
}

void PclReader::FormFeed()
{
    Flush();
    EndRaster();
    lineDone_ = true;
    if (sheetStarted_)
        sheetStarted_ = false;
    else
        blankSheets_ = std::min(blankSheets_ + 1, 100);
    x_ = leftMargin_;
    y_ = topMargin_ + vmi_ * 3 / 4;
}

void PclReader::EndPage()
{
    // A sheet with nothing on it is not printed: a reset or a new page
    // format only ends what was drawn.
    blankSheets_ = 0;
    sheetStarted_ = false;
    lineDone_ = true;
}
