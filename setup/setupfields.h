#pragma once

// The numbers typed into the settings dialog's boxes: margins in centimetres
// with a decimal comma, whole numbers, their limits, and the report of a box
// that holds no number.

#include <QString>

#include <cstdint>
#include <optional>

// Margins are stored in tenths of a centimetre and shown in centimetres with
// the Slovak decimal comma, whatever the system's language.
QString CentimetreText(int32_t tenths);

// A decimal number as users type it: with a comma or a point, in any locale,
// without group separators. Empty when the text is no finite number.
std::optional<double> DecimalNumber(const QString &text);

// The number in text: an integer for scale 1, a decimal number (with a comma
// or a point, in any locale) times scale for scale 10, limited to min..max.
// Empty when the text is not a decimal number (scale 10 only).
std::optional<int32_t> ClampedNumber(const QString &text, int min, int max, int scale);

// The error report of a box whose text is no number; storing stops there.
void ReportNotANumber(const QString &text, bool integer);
