// The settings dialog's preview: the seven sample lines drawn by the document
// engine onto the preview image, with the own codes, as ESC/P or as PCL.

#include "setup/printsetup.h"

#include "codepages/codepage.h"
#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "engine/readers/pcl.h"
#include "paint/paintercanvas.h"
#include "settings/settings.h"
#include "setup/previewsamples.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <string>

namespace {

// The preview grows to its widest sample line, but no wider than this: a face
// name of any length from the INI file cannot make a bitmap of any size.
constexpr int kPreviewMaxWidth = 8192;

} // namespace

void TfrmSetup::DrawPreview()
{
    TxtDoc &doc = PreviewDoc();
    ImageBitmap &bitmap = *bitmap_;
    // Each drawing starts from the size the previous one ended with, so the
    // preview never gets narrower while the dialog is open.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(imgShow->width(), imgShow->height());

    doc.BeginDraw(&bitmap.GetCanvas());
    // Made again on the first line, with the margins below.
    doc.FreeFonts();
    doc.offsetX = 0;
    doc.offsetY = 0;
    doc.codePage = CodePage::Windows1250;
    doc.lineSize = Setting(Key::LineSize).number;
    doc.condens17 = Setting(Key::Condens17).number;
    doc.pageWidth = kPreviewMaxWidth;

    if (Setting(Key::Escp).number == kEscpAlways) {
        DrawEscpPreview();
        return;
    }
    if (Setting(Key::Escp).number == kEscpPcl) {
        DrawPclPreview();
        return;
    }

    // The first pass finds the size, the second draws onto the sized bitmap.
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < kSlotCount; ++j) {
            doc.line = PreviewSampleLine(doc, j);
            if (j == Slot::HIGH || j == Slot::BIG)
                doc.NextLine(0);
            doc.RenderLine();
            if (bitmap.Width() < doc.x)
                bitmap.SetSize(std::min(doc.x, kPreviewMaxWidth), bitmap.Height());
            doc.NextLine(0);
        }
        doc.NextLine(0);
        bitmap.SetSize(bitmap.Width(), doc.y);
        doc.NextLine(1);
    }

    ShowPreview();
}

namespace {

// Draws sample through a printer language's reader onto bitmap, in two
// passes: the first finds the size, the second draws onto the sized bitmap.
// below: room under the reader's last position, in device pixels.
template <class Reader>
void DrawSample(TxtDoc &doc, ImageBitmap &bitmap, const std::string &sample, int below)
{
    doc.pageHeight = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Drawn afresh at the size found: inks drawn twice would mix
            // with themselves.
            const int width = bitmap.Width();
            const int height = bitmap.Height();
            bitmap.SetSize(0, 0);
            bitmap.SetSize(width, height);
        }
        doc.BeginDraw(&bitmap.GetCanvas());
        Reader reader(doc, sample);
        while (reader.Next())
            continue;
        bitmap.SetSize(std::min(std::max(bitmap.Width(), reader.DrawnRight()), kPreviewMaxWidth),
                       reader.CurrentY() + below);
    }
}

} // namespace

void TfrmSetup::DrawEscpPreview()
{
    TxtDoc &doc = PreviewDoc();
    std::string sample;
    for (int j = 0; j < kSlotCount; ++j) {
        sample += PreviewEscpSampleLine(doc, j);
        // Double height takes the next line too.
        if (j == Slot::HIGH || j == Slot::BIG)
            sample += "\n";
    }
    sample += PreviewEscpColourLine();
    DrawSample<EscpReader>(doc, *bitmap_, sample, doc.canvas->PixelsPerInch() / 6);
    ShowPreview();
}

void TfrmSetup::DrawPclPreview()
{
    TxtDoc &doc = PreviewDoc();
    // The reader's position is the next line's base line, below the last.
    DrawSample<PclReader>(doc, *bitmap_, PreviewPclSample(doc), 0);
    ShowPreview();
}

void TfrmSetup::ShowPreview()
{
    const ImageBitmap &bitmap = *bitmap_;
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        imgShow->resize(bitmap.Width(), bitmap.Height());
        imgShow->setPixmap(QPixmap::fromImage(bitmap.Image()));
    }
}
