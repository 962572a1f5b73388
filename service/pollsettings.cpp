/*
 * Reads the path pattern and poll interval entries from the settings table.
 */
#include "service/pollsettings.h"

#include "settings/settings.h"

std::string PathPatternSetting(int index)
{
    return Setting(static_cast<SettingId>(Path1 + index)).text;
}

int TimerSetting() { return Setting(Timer).number; }
