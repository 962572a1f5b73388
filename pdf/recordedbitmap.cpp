/*
 * Records a bitmap's drawing as a list of operations and hands them to a BitmapSink on demand.
 * RecordCanvas measures text with a CanvasFont at the bitmap's resolution and appends one Op for
 * each TextOut, StretchDraw or DrawDots. Each Op is stamped with the bitmap's whole current area
 * as its clip. RecordedBitmap owns the Recording and that canvas, narrows every recorded clip when
 * it is resized, and replays by entering the target, running ReplayOps and leaving. A stretched
 * bitmap is kept as a Snapshot, so drawing on it later does not change what was recorded.
 */
#include "pdf/recordedbitmap.h"

#include "pdf/fonts/glyphs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What was drawn on a recorded bitmap, to be replayed onto any canvas.
struct Recording {
    // One drawing operation; only the fields under its kind's heading are filled.
    struct Op {
        enum Kind { Text, Stretch, Dots } kind = Text;
        QRect clip; // the bitmap's area when drawn, narrowed by later shrinking
        // Text
        QPoint pos;
        // The bytes are copied because the caller's string_view does not outlive the call.
        std::string bytes;
        std::shared_ptr<const ResolvedFont> font;
        bool underline = false;
        // Width is measured when the text is recorded, with the resolved font the op keeps.
        int width = 0;
        // Stretch: a bitmap as it was when stretched into target
        QRect target;
        std::shared_ptr<const Bitmap> bitmap;
        // Dots: a 1-bit image drawn into target
        DotImage dots;
    };
    std::vector<Op> ops;
};

// Enter already clips to the whole bitmap, so only an op narrowed by shrinking pushes a clip.
// Example: text drawn at 100 x 50 and then resized to 40 x 50 is replayed under the clip (0, 0,
// 40, 50). If the bitmap was ever 0 wide, the clip is empty and the op is skipped.
void ReplayOps(BitmapSink &sink, const Recording &recording, const QRect &bounds)
{
    for (const Recording::Op &op : recording.ops) {
        const bool clipped = op.clip != bounds;
        if (clipped) {
            if (op.clip.isEmpty())
                continue;
            sink.PushClip(op.clip);
        }
        switch (op.kind) {
        case Recording::Op::Text:
            sink.Text(*op.font, op.pos.x(), op.pos.y(), op.bytes, op.width, op.underline);
            break;
        case Recording::Op::Stretch:
            // The nested bitmap does its own Enter and Leave into target, so its coordinates nest
            // inside this bitmap's.
            op.bitmap->Replay(sink, op.target);
            break;
        case Recording::Op::Dots:
            sink.Dots(op.target, op.dots);
            break;
        }
        // PopClip is called only when PushClip was, which keeps the sink's clips paired.
        if (clipped)
            sink.PopClip();
    }
}

// The canvas of a recorded bitmap: measures like a canvas at the bitmap's
// resolution and records what is drawn.
class RecordCanvas : public Canvas {
public:
    RecordCanvas(std::shared_ptr<FontCache> fonts, int dpi, Recording &recording)
        : font_(std::move(fonts), dpi, dpi), recording_(recording)
    {
    }

    void SetFont(const Font &font) override { font_.Assign(font); }
    int PixelsPerInch() const override { return font_.DpiY(); }
    TextMetrics GetTextMetrics() override { return font_.Metrics(); }
    QSize TextExtent(std::string_view cp852) override { return font_.Extent(cp852); }
    void TextOut(int x, int y, std::string_view cp852) override
    {
        // Empty text records nothing, so replay never sees an empty run.
        if (cp852.empty())
            return;
        Recording::Op op;
        op.kind = Recording::Op::Text;
        // The clip is the area at the moment of drawing; RecordedBitmap::SetSize can later narrow
        // it.
        op.clip = QRect(QPoint(0, 0), size_);
        op.pos = QPoint(x, y);
        op.bytes.assign(cp852);
        op.font = font_.Shared();
        op.underline = font_.Requested().underline;
        op.width = op.font->Width(cp852);
        recording_.ops.push_back(std::move(op));
    }
    void StretchDraw(const QRect &rect, const Bitmap &bitmap) override
    {
        // An empty target or a 0-sized bitmap records nothing.
        if (rect.isEmpty() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
            return;
        Recording::Op op;
        op.kind = Recording::Op::Stretch;
        op.clip = QRect(QPoint(0, 0), size_);
        op.target = rect;
        // A snapshot is used so that drawing on the source bitmap later does not reach this op.
        op.bitmap = bitmap.Snapshot();
        recording_.ops.push_back(std::move(op));
    }
    void DrawDots(const QRect &rect, const DotImage &image) override
    {
        if (rect.isEmpty() || image.width <= 0 || image.height <= 0)
            return;
        Recording::Op op;
        op.kind = Recording::Op::Dots;
        op.clip = QRect(QPoint(0, 0), size_);
        op.target = rect;
        op.dots = image;
        recording_.ops.push_back(std::move(op));
    }
    std::unique_ptr<Bitmap> CreateBitmap() override
    {
        // The new bitmap shares this canvas's font cache and takes its vertical resolution.
        return CreateRecordedBitmap(font_.Cache(), font_.DpiY());
    }

    void SetResolution(int dpi) { font_.SetResolution(dpi, dpi); }
    const std::shared_ptr<FontCache> &Fonts() const { return font_.Cache(); }
    void SetSize(const QSize &size) { size_ = size; }

private:
    CanvasFont font_;
    Recording &recording_;
    // Kept in step with the bitmap by RecordedBitmap::SetSize; it starts at 0 x 0.
    QSize size_{0, 0};
};

class RecordedBitmap : public Bitmap {
public:
    // recording_ is declared before canvas_, so it is built before, and destroyed after, the
    // canvas that refers to it.
    RecordedBitmap(std::shared_ptr<FontCache> fonts, int dpi)
        : canvas_(std::move(fonts), dpi, recording_)
    {
    }

    void SetSize(int width, int height) override
    {
        // Negative sizes become 0, so SetSize(-5, 30) gives 0 x 30.
        const QSize size(std::max(width, 0), std::max(height, 0));
        // Drawing cut off by a smaller size stays cut off when the bitmap grows
        // again; what grows in is white.
        const QRect area(QPoint(0, 0), size);
        // Example: a clip of (0, 0, 100, 50) shrunk to 60 wide becomes (0, 0, 60, 50). Growing
        // back to 100 wide leaves it at 60, so columns 60 to 99 replay white.
        for (Recording::Op &op : recording_.ops)
            op.clip = op.clip.intersected(area);
        size_ = size;
        canvas_.SetSize(size);
    }
    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    void SetPixelsPerInch(int dpi) override { canvas_.SetResolution(dpi); }
    Canvas &GetCanvas() override { return canvas_; }

    void Replay(BitmapSink &sink, const QRect &rect) const override
    {
        // With nothing to show, the sink gets no Enter/Leave pair at all.
        if (rect.isEmpty() || size_.isEmpty())
            return;
        sink.Enter(rect, size_);
        ReplayOps(sink, recording_, QRect(QPoint(0, 0), size_));
        sink.Leave();
    }

    std::shared_ptr<const Bitmap> Snapshot() const override
    {
        // The copy records into its own recording. Its ops share the fonts and nested snapshots
        // through shared pointers.
        auto copy = std::make_shared<RecordedBitmap>(canvas_.Fonts(), canvas_.PixelsPerInch());
        copy->recording_ = recording_;
        copy->size_ = size_;
        copy->canvas_.SetSize(size_);
        return copy;
    }

private:
    Recording recording_;
    QSize size_{0, 0};
    RecordCanvas canvas_;
};

} // namespace

std::unique_ptr<Bitmap> CreateRecordedBitmap(std::shared_ptr<FontCache> fonts, int dpi)
{
    return std::make_unique<RecordedBitmap>(std::move(fonts), dpi);
}
