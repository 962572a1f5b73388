#pragma once

// A bitmap that keeps its drawing as a recording. Stretched, the recording is
// replayed through a scaling transform clipped to the target, which gives the
// sheet a rasterised bitmap would, with sharp glyphs and a fraction of the size.

#include "platform/canvas.h"

#include <memory>

class FontCache;

// A new recorded bitmap, white and 0 x 0, whose canvas forms its fonts at dpi
// through fonts.
std::unique_ptr<Bitmap> CreateRecordedBitmap(std::shared_ptr<FontCache> fonts, int dpi);
