// "Vlastnosti cesty": what the dialog writes into the INI file, and what it
// refuses.

#include "setup/routedialog.h"
#include "setup/routesetup.h"

#include "fakemessages.h"
#include "settings/route.h"
#include "skipexit.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

const char kIni[] = "[Path]\nPath1=a/*.prn\nPath2=b/*.lp2\n[System]\nPrinter=laser\n";

class RouteDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        Settings().iniPath = temp / "velotyp.ini";
        WriteFile(Settings().iniPath, kIni);
        LoadSettings();
    }
    void TearDown() override { ResetSettings(); }
    std::string Ini() const
    {
        std::ifstream in(Settings().iniPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Opens the dialog of route 2 and lets edit set its controls; the dialog
    // is then closed with Uložiť, and with Zrušiť when it stays open.
    bool Edit(const std::function<void(RouteDialog &)> &edit)
    {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<RouteDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            edit(*dialog);
            dialog->accept();
            if (dialog->isVisible())
                dialog->reject();
        });
        return EditRoute(nullptr, 2, {u"laser"_s, u"matrix"_s, u"PDF"_s});
    }

    TempDir temp{"routedialog"};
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
             d.cbxPrinter->setEditText(QString());
             d.cbtRaw->setChecked(false);
         },
         "laser", 852, false},
    };
    for (const Case &c : cases) {
        const std::string before = Ini();
        const bool wrote = Edit(c.edit);
        EXPECT_EQ(wrote, Ini() != before) << c.name;
        const Route route = RouteOf(2);
        EXPECT_EQ(route[Key::Printer].text, c.printer) << c.name;
        EXPECT_EQ(route[Key::Codepage].number, c.codepage) << c.name;
        EXPECT_EQ(route.raw, c.raw) << c.name;
        // The global settings are not the dialog's to change.
        EXPECT_EQ(Ini().substr(0, sizeof kIni - 1), kIni) << c.name;
    }
    EXPECT_TRUE(boxes.shown.empty());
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
    EXPECT_TRUE(boxes.shown[0].text.contains(u"Tlačiareň PDF nevie tlačiť súbory bez úprav"_s));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return WithSkips(RUN_ALL_TESTS());
}
