#pragma once

#include <stdexcept>
#include <string>

// A failure raised by the platform layer (a printer that refuses a change, a
// job the print server did not accept, no printer installed). The print job
// turns the ones inside its line loop into a result code; the rest reach the
// program's error report, a message box captioned "Velotyp".
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
