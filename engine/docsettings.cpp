// Filling a document from the settings table. Kept apart from the rest of the
// engine so that only the programs that use it need the settings library.

#include "engine/printdoc.h"

#include "settings/settings.h"

void TxtDoc::LoadFromSettings()
{
    FreeFonts();
    for (int i = 0; i < kSlotCount; ++i) {
        const SettingEntry &entry = FontSetting(i);
        slots[i].face = entry.text;
        slots[i].size = entry.number;
    }
    codePage = CodePage(Setting(Key::Codepage).number);
    stretch = Setting(Key::Stretch).number;
    offsetY = Setting(Key::OffsetY).number;
    offsetX = Setting(Key::OffsetX).number;
    lineSize = Setting(Key::LineSize).number;
    condens17 = Setting(Key::Condens17).number;
    escp = Setting(Key::Escp).number;
    escpPins = Setting(Key::EscpPins).number;
}
