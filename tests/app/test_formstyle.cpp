// The program's windows under its own style (Fusion with the forms' metrics)
// at 96 dpi: every caption shows whole, no group-box title covers a control,
// and no captioned control lies under another. Each window's picture is saved
// into the test's output folder for a look by eye.

#include "app/application.h"
#include "app/formstyle.h"
#include "app/historywindow.h"
#include "app/velotypmain.h"
#include "fakemessages.h"
#include "fakeprinter.h"
#include "platform/messages.h"
#include "service/history.h"
#include "settings/settings.h"
#include "setup/printsetup.h"
#include "skipexit.h"
#include "tempdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString Describe(const QWidget *w)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *box = qobject_cast<const QGroupBox *>(w))
        text = box->title();
    else if (const auto *combo = qobject_cast<const QComboBox *>(w))
        text = combo->currentText();
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    return text.isEmpty() ? name : name + u" \""_s + text + u'"';
}

QString Size(const QSize &s) { return u"%1×%2"_s.arg(s.width()).arg(s.height()); }

bool Captioned(const QWidget *w)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w);
}

// Where a control draws its caption. Radio buttons, check boxes and labels
// draw theirs at the left, centred in their height, so the Part's rows of
// them may overlap by their empty margins.
QRect Ink(const QWidget *w)
{
    if (!qobject_cast<const QRadioButton *>(w) && !qobject_cast<const QCheckBox *>(w)
        && !qobject_cast<const QLabel *>(w))
        return w->geometry();
    const int height = qMin(w->height(), qMax(w->fontMetrics().height(),
                                              w->style()->pixelMetric(QStyle::PM_IndicatorHeight)));
    return QRect(w->x(), w->y() + (w->height() - height) / 2,
                 qMin(w->width(), w->sizeHint().width()), height);
}

// The controls of a form: the window's own children and those of its group
// boxes (not the inner parts of grids, scroll boxes and lists).
QList<QWidget *> Controls(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        QWidget *parent = w->parentWidget();
        if (w->isWindow() || !w->isVisibleTo(&window))
            continue;
        if (parent == &window || qobject_cast<QGroupBox *>(parent))
            controls << w;
    }
    return controls;
}

QRect GroupBoxPart(const QGroupBox *box, QStyle::SubControl part)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box->alignment();
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, part, box);
}

// What is wrong with the window's captions, one line each; empty when all fit.
std::string Misfits(QWidget &window)
{
    QStringList found;
    const QList<QWidget *> controls = Controls(window);
    for (QWidget *w : controls) {
        const QString what = Describe(w);
        // A line edit's width hint is a number of characters, not its text.
        const QSize need =
            qobject_cast<QLineEdit *>(w) ? QSize(0, w->sizeHint().height()) : w->sizeHint();
        if (Captioned(w) && (need.width() > w->width() || need.height() > w->height()))
            found << u"%1 is %2, needs %3"_s.arg(what, Size(w->size()), Size(need));

        if (Captioned(w)) {
            for (QWidget *other : controls) {
                if (other != w && other->parentWidget() == w->parentWidget()
                    && Ink(other).intersects(Ink(w)))
                    found << u"%1 lies under %2"_s.arg(what, Describe(other));
            }
        }

        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Every item, not only the current one, in the field the style
            // draws the text in (the label keeps a pixel free at each side).
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const int field = combo->style()
                                  ->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxEditField, combo)
                                  .width();
            for (int item = 0; item < combo->count(); ++item) {
                const QString text = combo->itemText(item);
                const int width = combo->fontMetrics().horizontalAdvance(text) + 2;
                if (width > field)
                    found << u"%1: item \"%2\" needs %3 pixels, the field has %4"_s.arg(
                        what, text, QString::number(width), QString::number(field));
            }
        }

        if (const auto *box = qobject_cast<QGroupBox *>(w)) {
            const QRect title = GroupBoxPart(box, QStyle::SC_GroupBoxLabel);
            const QRect inside = box->contentsRect();
            if (title.right() >= box->width())
                found << u"%1: the title is cut at the box's edge"_s.arg(what);
            for (QWidget *child : controls) {
                if (child->parentWidget() != box)
                    continue;
                if (child->geometry().intersects(title))
                    found << u"%1 lies under the title of %2"_s.arg(Describe(child), what);
                else if (!inside.contains(child->geometry()))
                    found << u"%1 crosses the frame of %2"_s.arg(Describe(child), what);
            }
        }

        if (const auto *table = qobject_cast<QTableView *>(w)) {
            const QHeaderView *header = table->horizontalHeader();
            const QAbstractItemModel *model = table->model();
            const int headerMargin =
                w->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // The delegate's margin at each side, and the grid line the cell
            // gives up on its right.
            const int cellMargin =
                2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1)
                + (table->showGrid() ? 1 : 0);
            const QFontMetricsF cellFont(table->font());
            for (int column = 0; column < header->count(); ++column) {
                const int room = header->sectionSize(column);
                auto check = [&](const QString &text, int width) {
                    if (width > room)
                        found << u"%1: \"%2\" needs %3 pixels, its column has %4"_s.arg(
                            what, text, QString::number(width), QString::number(room));
                };
                if (!header->isHidden()) {
                    const QString text = model->headerData(column, Qt::Horizontal).toString();
                    check(text, header->fontMetrics().horizontalAdvance(text) + 2 * headerMargin);
                }
                // A column that takes the rest of the width shows names and
                // paths, which may be longer than any room: those are elided.
                if (header->sectionResizeMode(column) == QHeaderView::Stretch)
                    continue;
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QString text = model->index(row, column).data().toString();
                    check(text, qCeil(cellFont.horizontalAdvance(text)) + cellMargin);
                }
            }
        }
    }
    return found.join(u'\n').toStdString();
}

void ExpectFits(QWidget &window)
{
    const std::string misfits = Misfits(window);
    EXPECT_TRUE(misfits.empty()) << misfits;
}

// Saves the window's picture beside the test and names it.
void SavePicture(QWidget &window, const QString &name)
{
    const QString path = QDir(QStringLiteral(VELOTYP_TEST_OUTPUT)).filePath(name);
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    std::printf("picture saved: %s\n", qPrintable(path));
}

class FormStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ResetSettings();
        Settings().iniPath = QDir(dir.path()).filePath(u"velotyp.ini"_s).toStdString();
        SetMessages(&messages);
        printer.names = {u"Kancelária"_s, u"capture"_s, u"PDF"_s};
    }
    void TearDown() override
    {
        SetMessages(nullptr);
        ResetSettings();
    }

    QTemporaryDir dir;
    FakeMessages messages;
    FakePrinter printer;
};

TEST_F(FormStyleTest, RunsAtTheFormsResolution)
{
    EXPECT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96);
    const auto *style = dynamic_cast<const FormStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), u"fusion"_s);
}

TEST_F(FormStyleTest, MainWindowShowsEveryCaptionWhole)
{
    TfrmMain w(printer, {});
    w.FormCreate();
    w.show();
    ExpectFits(w);
    // A paused window shows the longer caption of the pause button.
    w.SetPaused(PauseState::Paused);
    ExpectFits(w);
    SavePicture(w, u"velotyp-window.png"_s);
}

TEST_F(FormStyleTest, SettingsDialogShowsEveryCaptionWhole)
{
    for (const int stretch : {0, 1}) {
        SCOPED_TRACE(stretch ? "graphic mode" : "font mode");
        Setting(Key::Stretch).number = stretch;
        TfrmSetup dialog;
        dialog.show();
        ExpectFits(dialog);
        SavePicture(dialog, stretch ? u"velotyp-setup-graphic.png"_s : u"velotyp-setup.png"_s);
    }
}

// The group boxes are tab stops: the style marks the title of the one with the
// focus, since it draws the title itself.
TEST_F(FormStyleTest, GroupBoxWithTheFocusShowsIt)
{
    TfrmSetup dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Focus frames show once the keyboard has moved the focus, as after Tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const QList<QGroupBox *> boxes = dialog.findChildren<QGroupBox *>();
    ASSERT_FALSE(boxes.isEmpty());
    for (QGroupBox *box : boxes) {
        SCOPED_TRACE(box->title().toStdString());
        dialog.btnSave->setFocus(Qt::TabFocusReason);
        const QImage without = box->grab().toImage();
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(box->hasFocus());
        EXPECT_NE(box->grab().toImage(), without);
    }
}

// The font grid shows its header and whole rows; of the row below them no more
// than the strip above its text may show, never text cut through.
TEST_F(FormStyleTest, FontGridShowsNoRowCutThroughItsText)
{
    TfrmSetup dialog;
    dialog.show();
    QTableWidget *grid = dialog.sagridFont;
    const QImage view = grid->viewport()->grab().toImage();
    int whole = 0;
    while (whole < grid->rowCount()
           && grid->rowViewportPosition(whole) + grid->rowHeight(whole) <= view.height())
        ++whole;
    ASSERT_LT(whole, grid->rowCount()) << "the grid is meant to scroll";
    const QString text = grid->item(whole, 0)->text();
    for (int y = grid->rowViewportPosition(whole); y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x)
            ASSERT_GE(qGray(view.pixel(x, y)), 128)
                << "row \"" << text.toStdString() << "\" shows text cut at y " << y;
    }
}

TEST_F(FormStyleTest, HistoryWindowShowsEveryCaptionWhole)
{
    // A record of each result, at a time with wide digits.
    const TempDir in("formstyle-history");
    ASSERT_EQ(mkdir((in / ".velotyp").c_str(), 0700), 0);
    Setting(Key::Path1).text = in / "*.prn";
    for (const HistoryResult result : {HistoryResult::Printed, HistoryResult::Discarded,
                                       HistoryResult::Deleted, HistoryResult::Changed}) {
        HistoryRecord r;
        r.time = QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)).toSecsSinceEpoch();
        r.result = result;
        r.queuedName = in / "LIST1.PRN";
        r.pages = 888;
        r.printer = "Kancelária";
        r.claimedName = "claimed.prn";
        ASSERT_TRUE(AppendHistory(in / ".velotyp", &r));
    }
    TfrmHistory w;
    ASSERT_EQ(w.tblHistory->model()->rowCount(), 4);
    w.show();
    ExpectFits(w);
    SavePicture(w, u"velotyp-history.png"_s);
}

} // namespace

int main(int argc, char **argv)
{
    VelotypApplication app(argc, argv);
    InstallFormStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
