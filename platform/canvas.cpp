/*
 * Gives the matrix for each page turn: it rotates the drawing and shifts it back into the
 * printable area, so Landscape sends (x, y) to (y, h - x).
 */
#include "platform/canvas.h"

TurnMatrix MatrixOf(PageTurn turn, QSize printable)
{
    const double w = printable.width();
    const double h = printable.height();
    switch (turn) {
    case PageTurn::Landscape:
        return {0, -1, 1, 0, 0, h};
    case PageTurn::UpsideDown:
        return {-1, 0, 0, -1, w, h};
    case PageTurn::ReverseLandscape:
        return {0, 1, -1, 0, w, 0};
    case PageTurn::Upright:
        break;
    }
    // Upright, and any other value, leave points where they are.
    return {1, 0, 0, 1, 0, 0};
}
