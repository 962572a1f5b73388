#pragma once

#include <string>

// The settings the service and printing tests start from, so that each test
// states only what it changes.

// Fresh settings with Courier New 12 in the PICA slot and code page 852, so
// the bytes are drawn as they stand.
void UsePlainSettings();

// Plain settings plus 80 columns, a 5 s tick and pattern as the first
// watched path: what a service under test polls.
void UseServiceSettings(const std::string &pattern);
