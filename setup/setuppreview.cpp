// The settings dialog's preview: the seven sample lines drawn by the document
// engine onto the preview image, with the own codes or as ESC/P.

#include "setup/printsetup.h"

#include "codepages/codepage.h"
#include "engine/printdoc.h"
#include "engine/readers/escp.h"
#include "paint/paintercanvas.h"
#include "settings/settings.h"
#include "setup/previewsamples.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>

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

    // The image takes its bitmap's size whenever both sides are above 0.
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        imgShow->resize(bitmap.Width(), bitmap.Height());
        imgShow->setPixmap(QPixmap::fromImage(bitmap.Image()));
    }
}

void TfrmSetup::DrawEscpPreview()
{
    TxtDoc &doc = PreviewDoc();
    ImageBitmap &bitmap = *bitmap_;
    std::string sample;
    for (int j = 0; j < kSlotCount; ++j) {
        sample += PreviewEscpSampleLine(doc, j);
        // Double height takes the next line too.
        if (j == Slot::HIGH || j == Slot::BIG)
            sample += "\n";
    }
    doc.pageHeight = 0;
    // The first pass finds the size, the second draws onto the sized bitmap.
    for (int pass = 0; pass < 2; ++pass) {
        doc.BeginDraw(&bitmap.GetCanvas());
        EscpReader reader(doc, sample);
        while (reader.Next())
            continue;
        bitmap.SetSize(std::max(bitmap.Width(), reader.DrawnRight()),
                       reader.CurrentY() + doc.canvas->PixelsPerInch() / 6);
    }
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        imgShow->resize(bitmap.Width(), bitmap.Height());
        imgShow->setPixmap(QPixmap::fromImage(bitmap.Image()));
    }
}
