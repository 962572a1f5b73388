/*
 * Sets the global settings the tests start from. UseServiceSettings builds on UsePlainSettings,
 * which resets everything first.
 */
#include "plainsettings.h"

#include "settings/settings.h"

void UsePlainSettings()
{
    ResetSettings();
    Setting(Key::PICA).text = "Courier New";
    Setting(Key::PICA).number = 12;
    Setting(Key::Codepage).number = 852;
}

void UseServiceSettings(const std::string &pattern)
{
    UsePlainSettings();
    Setting(Key::LineSize).number = 80;
    Setting(Key::Timer).number = 5;
    Setting(Key::Path1).text = pattern;
}
