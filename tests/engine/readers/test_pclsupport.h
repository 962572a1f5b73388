#pragma once

// What the PCL reader tests share: a document on a recording canvas at 300
// dots per inch, where a pixel is a PCL dot (24 of the reader's units), and
// what was drawn as lines of text to compare with a table.
//
// The page is A4 upright: the top margin is half an inch (150 pixels) and the
// first base line lies three quarters of a line below it (187); a 12-point
// face is 50 pixels high with its base line 40 below its top, so the first
// line of text is drawn at y 147. 10 characters per inch is 30 pixels.

#include "engine/readers/pcl.h"

#include "recordingcanvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pcltest {

// Fixtures write ESC as "␛": "␛EAB"_pcl is a reset and the text AB.
inline std::string operator""_pcl(const char *text, std::size_t size)
{
    static constexpr std::string_view kMark = "\u241b";
    std::string out(text, size);
    for (std::size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + 1))
        out.replace(at, kMark.size(), "\x1b");
    return out;
}

inline constexpr int kSizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};

// "T x y text size[b][i][u] [face]" for text as it is, "S x y w h text size"
// for text stretched into a rectangle, "D x y w h WxH hex" for dots, "sheet"
// where a sheet starts. The face is named when it is not the styles' own.
inline std::string DescribeUpright(const DrawOp &op);

// ... with " turned" after what lands on a sheet turned for a landscape page,
// " reversed" on one turned half round, " turned reversed" on one turned for a
// reversed landscape page.
inline std::string Describe(const DrawOp &op)
{
    static const char *const kTurns[] = {"", " turned", " reversed", " turned reversed"};
    return DescribeUpright(op) + kTurns[static_cast<int>(op.turn)];
}

inline std::string DescribeUpright(const DrawOp &op)
{
    auto style = [](const Font &f) {
        return std::to_string(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "")
               + (f.underline ? "u" : "") + (f.name == "Courier New" ? "" : " " + f.name);
    };
    char head[96];
    switch (op.kind) {
    case DrawOp::Text:
        std::snprintf(head, sizeof head, "T %d %d ", op.x, op.y);
        return head + op.text + " " + style(op.font);
    case DrawOp::Stretch:
        std::snprintf(head, sizeof head, "S %d %d %d %d ", op.rect.x(), op.rect.y(),
                      op.rect.width(), op.rect.height());
        return head + op.bitmapText + " " + style(op.bitmapFont);
    case DrawOp::Dots: {
        std::snprintf(head, sizeof head, "D %d %d %d %d %dx%d ", op.rect.x(), op.rect.y(),
                      op.rect.width(), op.rect.height(), op.dots.width, op.dots.height);
        std::string hex;
        for (uint8_t b : op.dots.bits) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", b);
            hex += h;
        }
        return head + hex;
    }
    }
    return {};
}

struct PclDoc {
    explicit PclDoc(int codePage = 852, int stretch = 0, int dpi = 300) : canvas(dpi, dpi)
    {
        for (int i = 0; i < kSlotCount; ++i) {
            doc.slots[i].face = "Courier New";
            doc.slots[i].size = kSizes[i];
        }
        doc.codePage = static_cast<CodePage>(codePage);
        doc.stretch = stretch;
        doc.BeginDraw(&canvas);
        doc.pageHeight = 3508 * dpi / 300;
        canvas.ops.clear();
    }
    // Everything drawn, with the sheets; reads at most 100000 times. Reads
    // doc's open file when bytes is null.
    std::vector<std::string> Print(const std::string &bytes) { return Print(&bytes); }
    std::vector<std::string> Print(const std::string *bytes)
    {
        std::vector<std::string> log;
        PclReader reader = bytes ? PclReader(doc, *bytes) : PclReader(doc);
        auto take = [&] {
            for (const DrawOp &op : canvas.ops)
                log.push_back(Describe(op));
            canvas.ops.clear();
        };
        reader.startSheet = [&] {
            take();
            log.push_back("sheet");
        };
        reader.jobOption = [&](const std::string &name, const std::string &value) {
            log.push_back("option " + name + "=" + value);
        };
        for (int calls = 0; reader.Next() && calls < 100000; ++calls)
            continue;
        take();
        return log;
    }

    RecordingCanvas canvas;
    TxtDoc doc;
};

struct Fixture {
    const char *name;
    std::string bytes;
    std::vector<std::string> drawn;
    int codePage = 852;
};

inline void PrintTo(const Fixture &f, std::ostream *os) { *os << f.name; }

inline void PrintsAsTabled(const Fixture &f)
{
    PclDoc d(f.codePage);
    EXPECT_EQ(d.Print(f.bytes), f.drawn) << f.name;
}

} // namespace pcltest
