#pragma once

// libcups, loaded at its first use rather than at program start. Loading it
// brings Kerberos, TLS and Avahi with it, which a job written to a PDF file
// never needs; the command-line printer starts measurably faster without.
//
// Only the header of libcups is included here, for the functions' types; the
// library itself is opened with dlopen.

#include <cups/cups.h>

struct CupsLibrary {
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsCancelJob2) cancelJob2;
    decltype(&::cupsCheckDestSupported) checkDestSupported;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsGetDestMediaDefault) getDestMediaDefault;
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsServer) server;
    decltype(&::ippGetResolution) ippGetResolution;
    // A request of its own, for what the calls above do not ask.
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsUser) user;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippAddBoolean) ippAddBoolean;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippGetStatusCode) ippGetStatusCode;
    decltype(&::ippFirstAttribute) ippFirstAttribute;
    decltype(&::ippNextAttribute) ippNextAttribute;
    decltype(&::ippGetName) ippGetName;
    decltype(&::ippGetGroupTag) ippGetGroupTag;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetString) ippGetString;
};

// The library's functions, loaded on the first call and kept for the life of
// the process. Raises PlatformError when libcups or one of its functions
// cannot be loaded.
const CupsLibrary &Cups();
