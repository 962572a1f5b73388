/*
 * Converts the settings dialog's box texts to numbers and back. Margins are tenths of a centimetre
 * shown with a comma, decimal text may use either separator, and values are clamped to a box's
 * limits. When a box holds no number, an error message box is shown.
 */
#include "setup/setupfields.h"

#include "platform/messages.h"
#include "settings/settings.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

QString CentimetreText(int32_t tenths)
{
    // QString::number formats without the locale, so the point it writes is swapped for a comma:
    // 25 tenths gives 2.5, "2.5", then "2,5".
    return QString::number(tenths * 0.1, 'f', 1).replace(u'.', u',');
}

std::optional<double> DecimalNumber(const QString &text)
{
    QString plain = text.trimmed();
    // More than one separator in all, as in "1,2.3" or "1.234,5", is refused rather than guessed
    // at.
    if (plain.count(u',') + plain.count(u'.') > 1)
        return std::nullopt;
    plain.replace(u',', u'.');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = c.toDouble(plain, &ok);
    // A failed parse and a non-finite result are both refused.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int32_t> ClampedNumber(const QString &text, int min, int max, int scale)
{
    double value = 0;
    if (scale == 1) {
        // Trimmed first: the edit box may hold white space beyond ASCII.
        value = double(LenientInteger(text.trimmed().toStdString()));
    } else {
        const std::optional<double> number = DecimalNumber(text);
        if (!number)
            return std::nullopt;
        // Digits past the scale are dropped toward zero, not rounded: "2,57" at scale 10 gives
        // 25.7 and then 25.
        value = std::trunc(*number * scale);
    }
    // Out-of-range input clamps instead of failing: "-0,3" at scale 10 with min 0 gives 0.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return int32_t(value);
}

void ReportNotANumber(const QString &text, bool integer)
{
    const QString message =
        integer ? u"„%1“ nie je platné celé číslo."_s : u"„%1“ nie je platné číslo."_s;
    Messages().Show(message.arg(text), u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
}
