// "Vlastnosti cesty": what the dialog writes into the INI file, and what it
// refuses.

#include "setup/routedialog.h"
#include "setup/routesetup.h"

#include "fakemessages.h"
#include "settings/route.h"
#include "setup/setupwidgets.h"
#include "skipexit.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Two routes under [Path] and the common printer "laser" under [System]. The dialog appends its
// [Path2] section after this text, so tests compare the file's first sizeof kIni - 1 bytes (the
// NUL excluded) to check that nothing global changed.
const char kIni[] = "[Path]\nPath1=a/*.prn\nPath2=b/*.lp2\n[System]\nPrinter=laser\n";

// Each test gets fresh settings loaded from its own INI in a temporary directory. boxes captures
// any message box the dialog shows.
class RouteDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are reset before the INI path is set, so nothing from an earlier test survives;
        // TearDown resets them again.
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        WriteFile(Settings().iniPath, kIni);
        LoadSettings();
    }
    void TearDown() override { ResetSettings(); }
    std::string Ini() const
    {
        // The file is read in binary mode so line endings are compared byte for byte.
        std::ifstream in(Settings().iniPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Opens the dialog of route 2 and lets edit set its controls; the dialog
    // is then closed with Uložiť, and with Zrušiť when it stays open.
    bool Edit(const std::function<void(RouteDialog &)> &edit)
    {
        // EditRoute runs the dialog modally and blocks, so this zero-delay timer fires inside the
        // dialog's event loop. The by-reference capture stays valid until EditRoute returns.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<RouteDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            edit(*dialog);
            // accept refuses invalid input and keeps the dialog open; reject then closes it so
            // EditRoute returns instead of waiting forever.
            dialog->accept();
            if (dialog->isVisible())
                dialog->reject();
        });
        // EditRoute returns whether it wrote. "PDF" is offered as a printer for the raw-printing
        // test.
        return EditRoute(nullptr, 2, {u"laser"_s, u"matrix"_s, u"PDF"_s});
    }

    TempDir temp{"routedialog"};
    // Installed as the program's message boxes from construction until destruction.
    FakeMessages boxes;
};

TEST_F(RouteDialogTest, WritesWhatChangedAndNothingElse)
{
    struct Case {
        const char *name;
        std::function<void(RouteDialog &)> edit;
        std::string printer;
        int32_t codepage;
        bool raw;
    } cases[] = {
        {"nothing changed", [](RouteDialog &) {}, "laser", 895, false},
        {"own printer and raw",
         [](RouteDialog &d) {
             d.cbxPrinter->setEditText(u"matrix"_s);
             d.cbtRaw->setChecked(true);
         },
         "matrix", 895, true},
        {"own code page",
         [](RouteDialog &d) { d.cbxCodepage->setCurrentIndex(d.cbxCodepage->findData(u"852"_s)); },
         "matrix", 852, true},
        {"back to the common printer",
         [](RouteDialog &d) {
             // An empty printer name hands the route back to the common printer from [System].
             d.cbxPrinter->setEditText(QString());
             d.cbtRaw->setChecked(false);
         },
         "laser", 852, false},
    };
    // The cases share one INI and run in order, each starting from what the previous one left. For
    // example, "own code page" still expects matrix and raw from the case before it.
    for (const Case &c : cases) {
        const std::string before = Ini();
        const bool wrote = Edit(c.edit);
        // The return value must match whether the file actually changed; the first case must not
        // write at all.
        EXPECT_EQ(wrote, Ini() != before) << c.name;
        const Route route = RouteOf(2);
        EXPECT_EQ(route[Key::Printer].text, c.printer) << c.name;
        EXPECT_EQ(route[Key::Codepage].number, c.codepage) << c.name;
        EXPECT_EQ(route.raw, c.raw) << c.name;
        // The global settings are not the dialog's to change.
        EXPECT_EQ(Ini().substr(0, sizeof kIni - 1), kIni) << c.name;
    }
    // None of these edits is invalid, so no box may appear.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RouteDialogTest, EditsTheProducerSettingsAndGivesThemBack)
{
    // Combo entries are chosen by their item data, not their visible text.
    const auto pick = [](QComboBox *box, const QString &value) {
        box->setCurrentIndex(box->findData(value));
    };
    struct Case {
        const char *name;
        std::function<void(RouteDialog &)> edit;
        const char *section; // the whole [Path2] section afterwards; an empty key is unset
        // What the route's files then print with (the global INI: 80, auto,
        // automatic pins, no margins).
        int32_t lineSize, escp, pins, offsetX, offsetY;
        bool hold;
    } cases[] = {
        {"own line size, language, pins, margins and preview",
         [&](RouteDialog &d) {
             // "1,5" (comma) and "0.3" (dot) are both accepted; margins are stored times ten, so
             // they become OffsetY=15 and OffsetX=3.
             d.cbxLineSize->setEditText(u"77"_s);
             pick(d.cbxEscp, u"1"_s);
             pick(d.cbxPins, u"24"_s);
             d.edOffsetY->setText(u"1,5"_s);
             d.edOffsetX->setText(u"0.3"_s);
             d.cbtHold->setChecked(true);
         },
         "[Path2]\nEscp=1\nEscpPins=24\nHold=1\nLineSize=77\nOffsetX=3\nOffsetY=15\n", 77, 1, 24, 3,
         15, true},
        {"the dialog shows the route as written, so nothing changes", [](RouteDialog &) {},
         "[Path2]\nEscp=1\nEscpPins=24\nHold=1\nLineSize=77\nOffsetX=3\nOffsetY=15\n", 77, 1, 24, 3,
         15, true},
        {"a line size out of range is held to the main dialog's range",
         [](RouteDialog &d) { d.cbxLineSize->setEditText(u"120"_s); },
         "[Path2]\nEscp=1\nEscpPins=24\nHold=1\nLineSize=80\nOffsetX=3\nOffsetY=15\n", 80, 1, 24, 3,
         15, true},
        {"emptied fields give every key back to the global value",
         [&](RouteDialog &d) {
             // Emptied fields write the keys with empty values rather than removing them, and the
             // route then reads 80, 2, 0, 0, 0.
             d.cbxLineSize->setEditText(QString());
             pick(d.cbxEscp, QString());
             pick(d.cbxPins, QString());
             d.edOffsetY->clear();
             d.edOffsetX->clear();
             d.cbtHold->setChecked(false);
         },
         "[Path2]\nEscp=\nEscpPins=\nHold=\nLineSize=\nOffsetX=\nOffsetY=\n", 80, 2, 0, 0, 0,
         false},
    };
    for (const Case &c : cases) {
        // The return value is not checked here; the second case shows "no change" by the section
        // text staying the same.
        Edit(c.edit);
        const std::string ini = Ini();
        EXPECT_EQ(ini.substr(0, sizeof kIni - 1), kIni) << c.name;
        // std::min keeps substr from throwing std::out_of_range if the file were shorter than
        // kIni.
        EXPECT_EQ(ini.substr(std::min(ini.size(), sizeof kIni - 1)), c.section) << c.name;
        const Route route = RouteOf(2);
        EXPECT_EQ(route[Key::LineSize].number, c.lineSize) << c.name;
        EXPECT_EQ(route[Key::Escp].number, c.escp) << c.name;
        EXPECT_EQ(route[Key::EscpPins].number, c.pins) << c.name;
        EXPECT_EQ(route[Key::OffsetX].number, c.offsetX) << c.name;
        EXPECT_EQ(route[Key::OffsetY].number, c.offsetY) << c.name;
        EXPECT_EQ(route.hold, c.hold) << c.name;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RouteDialogTest, AFieldWithoutANumberKeepsTheDialogOpenAndWritesNothing)
{
    struct Case {
        const char *name;
        std::function<QWidget *(RouteDialog &)> spoil;
        const char *message;
    } cases[] = {
        {"top margin",
         [](RouteDialog &d) {
             d.edOffsetY->setText(u"jeden"_s);
             return d.edOffsetY;
         },
         "„jeden“ nie je platné číslo."},
        {"left margin",
         [](RouteDialog &d) {
             d.edOffsetX->setText(u"1,2,3"_s);
             return d.edOffsetX;
         },
         "„1,2,3“ nie je platné číslo."},
        {"line size",
         [](RouteDialog &d) {
             d.cbxLineSize->setEditText(u"78,5"_s);
             return d.cbxLineSize;
         },
         "„78,5“ nie je platné celé číslo."},
    };
    for (const Case &c : cases) {
        // boxes.shown accumulates across cases, so it is cleared for each one.
        boxes.shown.clear();
        bool stayedOpen = false;
        bool marked = false;
        std::vector<QString> shown;
        const bool wrote = Edit([&](RouteDialog &d) {
            d.cbtHold->setChecked(true); // a valid change that must not be written either
            QWidget *field = c.spoil(d);
            // Edit accepts again after this callback returns, which could add another box. State
            // is therefore read here, right after this one failed accept.
            d.accept();
            stayedOpen = d.isVisible();
            marked = IsMarkedInvalid(field);
            for (const auto &box : boxes.shown)
                shown.push_back(box.text);
        });
        EXPECT_TRUE(stayedOpen) << c.name;
        EXPECT_TRUE(marked) << c.name;
        EXPECT_FALSE(wrote) << c.name;
        // The file is byte-identical to kIni, so the valid Hold change was not written either.
        EXPECT_EQ(Ini(), kIni) << c.name;
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0], QString::fromUtf8(c.message)) << c.name;
    }
}

TEST_F(RouteDialogTest, RawToThePdfPrinterIsRefusedWithItsReason)
{
    const bool wrote = Edit([](RouteDialog &d) {
        d.cbxPrinter->setEditText(u"PDF"_s);
        d.cbtRaw->setChecked(true);
    });
    EXPECT_FALSE(wrote);
    EXPECT_EQ(Ini(), kIni);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // contains is used because the box may carry more text than this reason.
    EXPECT_TRUE(boxes.shown[0].text.contains(u"Tlačiareň PDF nevie tlačiť súbory bez úprav"_s));
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any dialog is built.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
