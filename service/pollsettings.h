#pragma once

// The settings the poll tick reads, kept in a unit of their own: the settings
// table names an entry Printer, which would hide the printer class here.

#include <string>

// The pattern of entry Path1 + index (0..4); empty when not set.
std::string PathPatternSetting(int index);
// The Timer setting: the poll interval in seconds.
int TimerSetting();
