// The printer keeps its sheets as PageLayout so that a print job needs no
// QtGui; the setup dialog measures them with QPageLayout. Both must give a
// sheet the same size, margins and printable area, to the point and to the
// pixel, or a job's PDF would change with the side that described its paper.

#include "platform/pagelayout.h"
#include "printing/dialog/dialogpagelayout.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>

#include <cmath>
#include <ostream>
#include <string>

void PrintTo(const QSize &s, std::ostream *out) { *out << s.width() << " x " << s.height(); }
void PrintTo(const QRect &r, std::ostream *out)
{
    *out << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
void PrintTo(const QRectF &r, std::ostream *out)
{
    *out << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}

namespace {

const int kResolutions[] = {72, 96, 300, 360, 600, 720, 1200};

void ExpectSameSheet(const PageLayout &ours, const QPageLayout &qt)
{
    EXPECT_EQ(ours.Sheet(), qt.fullRectPoints().size());
    EXPECT_EQ(ours.PrintableArea(), qt.paintRect(QPageLayout::Point));
    for (int dpi : kResolutions)
        EXPECT_EQ(ours.PrintableAreaPixels(dpi), qt.paintRectPixels(dpi)) << dpi << " dpi";
}

// Every standard size as a printer reports it (hundredths of millimetres), and
// sizes a little off it, inside and outside the tolerance that still names it.
TEST(PageLayoutTest, PaperFromMillimetresRoundsAsTheDialogRoundsIt)
{
    const double offsets[] = {0, -0.3, 0.4, -1.1, 1.2, 2.5};
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        if (id == QPageSize::Custom)
            continue;
        const QSizeF standard = QPageSize(QPageSize::PageSizeId(id)).size(QPageSize::Millimeter);
        for (double dw : offsets) {
            for (double dh : offsets) {
                const QSizeF mm(std::round((standard.width() + dw) * 100) / 100,
                                std::round((standard.height() + dh) * 100) / 100);
                const QPageSize qt(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
                ASSERT_EQ(PaperPoints(mm), qt.sizePoints())
                    << mm.width() << " x " << mm.height() << " mm";
            }
        }
    }
}

// A sheet as a print queue describes it: paper and margins in millimetres.
struct QueueSheet {
    const char *name;
    QSizeF paper; // mm, upright
    bool landscape;
    QMarginsF margins; // mm
};

const QueueSheet kQueueSheets[] = {
    {"A4WithoutMargins", {210, 297}, false, {}},
    {"A4WithTheUsualSixthOfAnInch", {210, 297}, false, {25.4 / 6, 25.4 / 6, 25.4 / 6, 25.4 / 6}},
    {"LetterWithUnevenMargins", {215.9, 279.4}, false, {6.35, 4.23, 6.35, 12.7}},
    {"A6LabelRoundedDownByTheDialog", {105, 148}, false, {1, 1, 1, 1}},
    {"CustomRoll", {100, 150}, false, {3, 0, 3, 0}},
    {"NearlyA4", {209.6, 297.3}, false, {5, 5, 5, 5}},
    {"A5Landscape", {148, 210}, true, {5, 10, 15, 20}},
    {"MarginsNearHalfPoints", {210, 297}, false, {0.17, 0.53, 2.3, 7.9}},
    {"MarginWiderThanThePaper", {100, 150}, false, {120, 0, 0, 0}},
    {"NegativeMargin", {210, 297}, false, {-1, 0, 0, 0}},
};

class QueueSheets : public ::testing::TestWithParam<QueueSheet> {};

TEST_P(QueueSheets, MeasureAsTheDialogMeasuresThem)
{
    const QueueSheet &c = GetParam();
    QPageLayout qt(QPageSize(c.paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                   c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                   QPageLayout::Millimeter);
    PageLayout ours;
    ours.paper = PaperPoints(c.paper);
    ours.landscape = c.landscape;
    EXPECT_EQ(ours.SetMarginsInMillimetres(c.margins), qt.setMargins(c.margins));
    ExpectSameSheet(ours, qt);
}

void PrintTo(const QueueSheet &c, std::ostream *out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Sheets, QueueSheets, ::testing::ValuesIn(kQueueSheets),
                         [](const auto &info) { return std::string(info.param.name); });

// Layouts as the dialog hands them back keep their sheet through the printer,
// and the dialog gets the same sheet again when it opens next.
TEST(PageLayoutTest, DialogLayoutsKeepTheirSheetBothWays)
{
    const QPageLayout layouts[] = {
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                    QMarginsF(18, 12.5, 18, 36)),
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0.4, 0.6, 1.5, 2.5)),
        QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(),
                    QPageLayout::Millimeter),
        QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape, QMarginsF(4.2, 5, 6, 7.5),
                    QPageLayout::Millimeter),
        QPageLayout(QPageSize(QSizeF(100, 150), QPageSize::Millimeter), QPageLayout::Portrait,
                    QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter),
    };
    for (const QPageLayout &qt : layouts) {
        SCOPED_TRACE(qt.pageSize().name().toStdString());
        const PageLayout ours = FromQPageLayout(qt);
        ExpectSameSheet(ours, qt);
        const QPageLayout back = ToQPageLayout(ours);
        EXPECT_TRUE(back.isEquivalentTo(qt));
        EXPECT_EQ(back.pageSize().id(), qt.pageSize().id());
        EXPECT_EQ(back.orientation(), qt.orientation());
    }
}

} // namespace
