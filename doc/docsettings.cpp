// Filling a document from the settings table. Kept apart from the rest of the
// engine so that only the programs that use it need the settings library.

#include "doc/printdoc.h"

#include "settings/settings.h"

void TxtDoc::LoadFromSettings()
{
    FreeFonts();
    for (int i = 0; i < kSlotCount; ++i) {
        const SettingEntry &entry = Setting(SettingId(kFontTable + i));
        slots[i].face = entry.text;
        slots[i].size = entry.number;
    }
    codePage = Setting(Codepage).number;
    stretch = Setting(Stretch).number;
    offsetY = Setting(OffsetY).number;
    offsetX = Setting(OffsetX).number;
    lineSize = Setting(LineSize).number;
    condens17 = Setting(Condens17).number;
}
