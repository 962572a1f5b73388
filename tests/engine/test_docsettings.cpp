// A document takes its fonts and options from the settings table.

#include "engine/printdoc.h"

#include "recordingcanvas.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The settings table is shared by all tests, so it is reset before and after each one to keep
// values from leaking between tests.
class DocSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

TEST_F(DocSettingsTest, DefaultsWithoutAnIniFile)
{
    // Loading from a file that is absent must leave every key at its built-in default.
    Settings().iniPath =
        (std::filesystem::temp_directory_path() / "velotyp-no-such-file.ini").string();
    LoadSettings();
    TxtDoc doc;
    doc.LoadFromSettings();
    const int sizes[kSlotCount] = {12, 10, 7, 6, 12, 24, 24};
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(doc.slots[i].face, "Courier New") << i;
        EXPECT_EQ(doc.slots[i].size, sizes[i]) << i;
    }
    // Code page, graphic mode, zero offsets, an 80-column line and condensed at 17 characters per
    // inch are the defaults without a file.
    EXPECT_EQ(doc.codePage, CodePage::Kamenicky);
    EXPECT_EQ(doc.stretch, 1);
    EXPECT_EQ(doc.offsetX, 0);
    EXPECT_EQ(doc.offsetY, 0);
    EXPECT_EQ(doc.lineSize, 80);
    EXPECT_EQ(doc.condens17, 1);
}

// LoadFromSettings copies every value as it is, with no range checks, and frees fonts already
// made, so the next BeginDraw makes them from the new faces.
TEST_F(DocSettingsTest, ValuesAreTakenAsTheyStandAndFontsMadeAnew)
{
    RecordingCanvas canvas;
    TxtDoc doc;
    doc.slots[Slot::PICA].face = "Old";
    doc.slots[Slot::PICA].size = 12;
    doc.BeginDraw(&canvas);
    ASSERT_NE(doc.slots[Slot::PICA].font, nullptr);

    Setting(Key::PICA).text = "DejaVu Sans Mono";
    Setting(Key::PICA).number = 11;
    Setting(Key::BIG).text = "";
    Setting(Key::BIG).number = 0;
    // 1250 is no code page the enum names, but it is still stored.
    Setting(Key::Codepage).number = 1250;
    Setting(Key::Stretch).number = 7;
    Setting(Key::OffsetY).number = -3;
    Setting(Key::OffsetX).number = 120;
    Setting(Key::LineSize).number = 72;
    Setting(Key::Condens17).number = 0;
    doc.LoadFromSettings();

    for (const FontSlot &slot : doc.slots)
        EXPECT_EQ(slot.font, nullptr);
    EXPECT_EQ(doc.slots[Slot::PICA].face, "DejaVu Sans Mono");
    EXPECT_EQ(doc.slots[Slot::PICA].size, 11);
    EXPECT_EQ(doc.slots[Slot::BIG].face, "");
    EXPECT_EQ(doc.slots[Slot::BIG].size, 0);
    EXPECT_EQ(doc.codePage, CodePage(1250)) << "an unknown code page is kept as it is";
    EXPECT_EQ(doc.stretch, 7);
    EXPECT_EQ(doc.offsetY, -3);
    EXPECT_EQ(doc.offsetX, 120);
    EXPECT_EQ(doc.lineSize, 72);
    EXPECT_EQ(doc.condens17, 0);

    // A fresh BeginDraw makes PICA from the new face and size, and turns 120 mm at 600 dpi into
    // 2834.6, truncated to 2834.
    doc.BeginDraw(&canvas);
    EXPECT_EQ(canvas.CurrentFont(), (Font{"DejaVu Sans Mono", 11}));
    EXPECT_EQ(doc.leftPx, 2834); // 120 mm at 600 dpi
}

} // namespace
