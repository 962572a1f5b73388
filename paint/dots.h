#pragma once

// Painting a canvas's 1-bit images (DrawDots) with a QPainter.

#include "platform/canvas.h"

class QPainter;

// Paints the set dots of image into rect, white dots left as they are: on a
// raster scaled here pixel by pixel, so every bar keeps its width; on a PDF as
// a 1-bit mask the viewer or printer scales without smoothing. With colour
// the dots take the image's ink, multiplied on a raster with what lies below
// as inks mix on paper; without they are black.
void PaintDots(QPainter &painter, const QRect &rect, const DotImage &image, bool colour);
