// Filling a document from the settings table. Kept apart from the rest of the
// engine so that only the programs that use it need the settings library.

#include "engine/printdoc.h"

#include "settings/settings.h"

void TxtDoc::LoadFromSettings() { LoadFromSettings(Settings().entries); }

void TxtDoc::LoadFromSettings(const SettingEntry *entries)
{
    FreeFonts();
    for (int i = 0; i < kSlotCount; ++i) {
        const SettingEntry &entry = entries[kFontTable + i];
        slots[i].face = entry.text;
        slots[i].size = entry.number;
    }
    codePage = CodePage(entries[Key::Codepage].number);
    stretch = entries[Key::Stretch].number;
    offsetY = entries[Key::OffsetY].number;
    offsetX = entries[Key::OffsetX].number;
    lineSize = entries[Key::LineSize].number;
    condens17 = entries[Key::Condens17].number;
    escp = entries[Key::Escp].number;
    escpPins = entries[Key::EscpPins].number;
}
