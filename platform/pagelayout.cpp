#include "platform/pagelayout.h"

#include <cstdlib>

namespace {

// The printer setup dialog's own factor, a little short of 72 / 25.4: with
// it, sizes and margins round to the same points here as there.
constexpr double kPointsPerMillimetre = 2.83464566929;

// The standard paper sizes, upright, in whole points and in millimetres as
// they are defined, in the order a size is matched against them: the first
// that fits wins.
struct StandardPaper {
    QSize points;
    QSizeF millimetres;
};

constexpr StandardPaper kStandardPapers[] = {
    {{612, 792}, {215.9, 279.4}},     // Letter
    {{612, 1008}, {215.9, 355.6}},    // Legal
    {{540, 720}, {190.5, 254.0}},     // Executive.7.5x10in
    {{2384, 3370}, {841.0, 1189.0}},  // A0
    {{1684, 2384}, {594.0, 841.0}},   // A1
    {{1191, 1684}, {420.0, 594.0}},   // A2
    {{842, 1191}, {297.0, 420.0}},    // A3
    {{595, 842}, {210.0, 297.0}},     // A4
    {{420, 595}, {148.0, 210.0}},     // A5
    {{297, 420}, {105.0, 148.0}},     // A6
    {{210, 297}, {74.0, 105.0}},      // A7
    {{148, 210}, {52.0, 74.0}},       // A8
    {{105, 148}, {37.0, 52.0}},       // A9
    {{73, 105}, {26.0, 37.0}},        // A10
    {{2835, 4008}, {1000.0, 1414.0}}, // ISOB0
    {{2004, 2835}, {707.0, 1000.0}},  // ISOB1
    {{1417, 2004}, {500.0, 707.0}},   // ISOB2
    {{1001, 1417}, {353.0, 500.0}},   // ISOB3
    {{709, 1001}, {250.0, 353.0}},    // ISOB4
    {{499, 709}, {176.0, 250.0}},     // ISOB5
    {{354, 499}, {125.0, 176.0}},     // ISOB6
    {{249, 354}, {88.0, 125.0}},      // ISOB7
    {{176, 249}, {62.0, 88.0}},       // ISOB8
    {{125, 176}, {44.0, 62.0}},       // ISOB9
    {{88, 125}, {31.0, 44.0}},        // ISOB10
    {{459, 649}, {162.0, 229.0}},     // EnvC5
    {{297, 684}, {104.8, 241.3}},     // Env10
    {{312, 624}, {110.0, 220.0}},     // EnvDL
    {{595, 935}, {210.0, 330.0}},     // Folio
    {{1224, 792}, {431.8, 279.4}},    // Ledger
    {{792, 1224}, {279.4, 431.8}},    // Tabloid
    {{913, 1262}, {322.0, 445.0}},    // A3Extra
    {{667, 914}, {235.5, 322.3}},     // A4Extra
    {{595, 936}, {210.0, 330.0}},     // A4Plus
    {{595, 842}, {210.0, 297.0}},     // A4Small
    {{492, 668}, {174.0, 235.0}},     // A5Extra
    {{570, 782}, {201.0, 276.0}},     // ISOB5Extra
    {{2920, 4127}, {1030.0, 1456.0}}, // B0
    {{2064, 2920}, {728.0, 1030.0}},  // B1
    {{1460, 2064}, {515.0, 728.0}},   // B2
    {{1032, 1460}, {364.0, 515.0}},   // B3
    {{729, 1032}, {257.0, 364.0}},    // B4
    {{516, 729}, {182.0, 257.0}},     // B5
    {{363, 516}, {128.0, 182.0}},     // B6
    {{258, 363}, {91.0, 128.0}},      // B7
    {{181, 258}, {64.0, 91.0}},       // B8
    {{127, 181}, {45.0, 64.0}},       // B9
    {{91, 127}, {32.0, 45.0}},        // B10
    {{1224, 1584}, {431.8, 558.8}},   // AnsiC
    {{1584, 2448}, {558.8, 863.6}},   // AnsiD
    {{2448, 3168}, {863.6, 1118.0}},  // AnsiE
    {{684, 1080}, {241.3, 381.0}},    // LegalExtra
    {{684, 864}, {241.3, 304.8}},     // LetterExtra
    {{612, 914}, {215.9, 322.3}},     // LetterPlus
    {{612, 792}, {215.9, 279.4}},     // LetterSmall
    {{864, 1296}, {304.8, 457.2}},    // TabloidExtra
    {{648, 864}, {228.6, 304.8}},     // ARCHA
    {{864, 1296}, {304.8, 457.2}},    // ARCHB
    {{1296, 1728}, {457.2, 609.6}},   // ARCHC
    {{1728, 2592}, {609.6, 914.4}},   // ARCHD
    {{2592, 3456}, {914.4, 1219.0}},  // ARCHE
    {{504, 648}, {177.8, 228.6}},     // 7x9
    {{576, 720}, {203.2, 254.0}},     // 8x10
    {{648, 792}, {228.6, 279.4}},     // 9x11
    {{648, 864}, {228.6, 304.8}},     // 9x12
    {{720, 792}, {254.0, 279.4}},     // 10x11
    {{720, 936}, {254.0, 330.2}},     // 10x13
    {{720, 1008}, {254.0, 355.6}},    // 10x14
    {{864, 792}, {304.8, 279.4}},     // 12x11
    {{1080, 792}, {381.0, 279.4}},    // 15x11
    {{522, 756}, {184.2, 266.7}},     // Executive
    {{612, 792}, {215.9, 279.4}},     // Note
    {{610, 780}, {215.9, 275.1}},     // Quarto
    {{396, 612}, {139.7, 215.9}},     // Statement
    {{643, 1009}, {227.0, 356.0}},    // SuperA
    {{864, 1380}, {305.0, 487.0}},    // SuperB
    {{284, 419}, {100.0, 148.0}},     // Postcard
    {{567, 419}, {200.0, 148.0}},     // DoublePostcard
    {{414, 610}, {146.0, 215.0}},     // PRC16K
    {{275, 428}, {97.0, 151.0}},      // PRC32K
    {{275, 428}, {97.0, 151.0}},      // PRC32KBig
    {{1071, 792}, {377.8, 279.4}},    // FanFoldUS
    {{612, 864}, {215.9, 304.8}},     // FanFoldGerman
    {{612, 936}, {215.9, 330.0}},     // FanFoldGermanLegal
    {{708, 1001}, {250.0, 353.0}},    // EnvISOB4
    {{499, 709}, {176.0, 250.0}},     // EnvISOB5
    {{499, 354}, {176.0, 125.0}},     // EnvISOB6
    {{2599, 3676}, {917.0, 1297.0}},  // EnvC0
    {{1837, 2599}, {648.0, 917.0}},   // EnvC1
    {{1298, 1837}, {458.0, 648.0}},   // EnvC2
    {{918, 1296}, {324.0, 458.0}},    // EnvC3
    {{649, 918}, {229.0, 324.0}},     // EnvC4
    {{323, 459}, {114.0, 162.0}},     // EnvC6
    {{324, 648}, {114.0, 229.0}},     // EnvC65
    {{230, 323}, {81.0, 114.0}},      // EnvC7
    {{279, 639}, {98.4, 225.4}},      // Env9
    {{324, 747}, {114.3, 263.5}},     // Env11
    {{342, 792}, {120.7, 279.4}},     // Env12
    {{360, 828}, {127.0, 292.1}},     // Env14
    {{279, 540}, {98.43, 190.5}},     // EnvMonarch
    {{261, 468}, {92.08, 165.1}},     // EnvPersonal
    {{340, 666}, {120.0, 235.0}},     // EnvChou3
    {{255, 581}, {90.0, 205.0}},      // EnvChou4
    {{624, 624}, {220.0, 220.0}},     // EnvInvite
    {{312, 652}, {110.0, 230.0}},     // EnvItalian
    {{680, 941}, {240.0, 332.0}},     // EnvKaku2
    {{612, 785}, {216.0, 277.0}},     // EnvKaku3
    {{289, 468}, {102.0, 165.0}},     // EnvPRC1
    {{289, 499}, {102.0, 176.0}},     // EnvPRC2
    {{354, 499}, {125.0, 176.0}},     // EnvPRC3
    {{312, 590}, {110.0, 208.0}},     // EnvPRC4
    {{312, 624}, {110.0, 220.0}},     // EnvPRC5
    {{340, 652}, {120.0, 230.0}},     // EnvPRC6
    {{454, 652}, {160.0, 230.0}},     // EnvPRC7
    {{340, 876}, {120.0, 309.0}},     // EnvPRC8
    {{649, 918}, {229.0, 324.0}},     // EnvPRC9
    {{918, 1298}, {324.0, 458.0}},    // EnvPRC10
    {{298, 666}, {105.0, 235.0}},     // EnvYou4
};

// Points of a printer's rounded size that still mean a standard paper size.
constexpr int kPaperTolerance = 3; // about 1 mm

int ToPixels(double points, int dpi) { return qRound(points / (72.0 / dpi)); }

} // namespace

QSize PageLayout::Sheet() const { return landscape ? paper.transposed() : paper; }

QRectF PageLayout::PrintableArea() const
{
    return QRectF(QPointF(0, 0), QSizeF(Sheet())).marginsRemoved(margins);
}

QRect PageLayout::PrintableAreaPixels(int dpi) const
{
    const QSize sheet = Sheet();
    const QRect full(0, 0, ToPixels(sheet.width(), dpi), ToPixels(sheet.height(), dpi));
    // Margins reach the pixels in whole points, as the dialog hands them on.
    const auto edge = [dpi](double margin) { return ToPixels(qRound(margin), dpi); };
    return full.marginsRemoved(QMargins(edge(margins.left()), edge(margins.top()),
                                        edge(margins.right()), edge(margins.bottom())));
}

bool PageLayout::SetMarginsInMillimetres(const QMarginsF &millimetres)
{
    const QSizeF sheet = QSizeF(Sheet()) / kPointsPerMillimetre;
    const auto fits = [](double margin, double side) { return margin >= 0 && margin <= side; };
    if (!fits(millimetres.left(), sheet.width()) || !fits(millimetres.right(), sheet.width())
        || !fits(millimetres.top(), sheet.height()) || !fits(millimetres.bottom(), sheet.height()))
        return false;
    const auto points = [](double mm) { return double(qRound(mm * kPointsPerMillimetre)); };
    margins = QMarginsF(points(millimetres.left()), points(millimetres.top()),
                        points(millimetres.right()), points(millimetres.bottom()));
    return true;
}

QSize PaperPoints(const QSizeF &millimetres)
{
    for (const StandardPaper &paper : kStandardPapers) {
        // Exactly: QSizeF's own comparison is fuzzy.
        if (paper.millimetres.width() == millimetres.width()
            && paper.millimetres.height() == millimetres.height())
            return paper.points;
    }
    const QSize points = (millimetres * kPointsPerMillimetre).toSize();
    for (const StandardPaper &paper : kStandardPapers) {
        if (paper.points == points)
            return paper.points;
    }
    for (const StandardPaper &paper : kStandardPapers) {
        if (std::abs(paper.points.width() - points.width()) <= kPaperTolerance
            && std::abs(paper.points.height() - points.height()) <= kPaperTolerance)
            return paper.points;
    }
    return points;
}
