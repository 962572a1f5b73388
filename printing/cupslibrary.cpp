/*
 * Opens libcups once per process and fills the CupsLibrary table with each function it lists,
 * keeping either the whole table or one error message. Cups() runs the load on its first call
 * through a function-local static, so every later call returns the same table or throws the same
 * PlatformError; a failed load is never retried. Loading stops at the first function the library
 * lacks and clears the table, so no caller sees a partly filled one.
 */
#include "printing/cupslibrary.h"

#include "platform/platformerror.h"

#include "platform/sharedlibrary.h"

#include <string>

namespace {

// The outcome of one load: an empty error means every member of functions is set; otherwise all of
// them are null.
struct Loaded {
    CupsLibrary functions{};
    std::string error;
};

// The symbol as the member's function type.
template <typename Function>
bool Resolve(const SharedLibrary &library, const char *name, Function *function, std::string *error)
{
    // The library's Resolve leaves the member untouched on failure, so it stays null from the
    // value-initialised table; the message names the soname and the missing function.
    if (!library.Resolve(name, function)) {
        *error = std::string("libcups sa nedá použiť: v " VELOTYP_LIBCUPS_SONAME " chýba funkcia ")
                 + name;
        return false;
    }
    return true;
}

Loaded Load()
{
    Loaded loaded;
    // Kept open for the life of the process: the functions are used until its end.
    static const SharedLibrary handle(VELOTYP_LIBCUPS_SONAME);
    // A library that could not be opened still yields a Loaded with null functions, its message
    // carrying the loader's reason.
    if (!handle.IsOpen()) {
        loaded.error = "libcups sa nedá načítať: " + handle.Error();
        return loaded;
    }
    CupsLibrary &f = loaded.functions;
    std::string &e = loaded.error;
    // The && chain stops at the first missing symbol, so e holds the message for that function
    // only and later members are never looked up.
    const bool all = Resolve(handle, "cupsAddOption", &f.addOption, &e)
                     && Resolve(handle, "cupsCancelJob2", &f.cancelJob2, &e)
                     && Resolve(handle, "cupsCheckDestSupported", &f.checkDestSupported, &e)
                     && Resolve(handle, "cupsCopyDestInfo", &f.copyDestInfo, &e)
                     && Resolve(handle, "cupsFindDestDefault", &f.findDestDefault, &e)
                     && Resolve(handle, "cupsFreeDestInfo", &f.freeDestInfo, &e)
                     && Resolve(handle, "cupsFreeDests", &f.freeDests, &e)
                     && Resolve(handle, "cupsFreeOptions", &f.freeOptions, &e)
                     && Resolve(handle, "cupsGetDestMediaDefault", &f.getDestMediaDefault, &e)
                     && Resolve(handle, "cupsGetDests2", &f.getDests2, &e)
                     && Resolve(handle, "cupsGetNamedDest", &f.getNamedDest, &e)
                     && Resolve(handle, "cupsLastError", &f.lastError, &e)
                     && Resolve(handle, "cupsLastErrorString", &f.lastErrorString, &e)
                     && Resolve(handle, "cupsPrintFile2", &f.printFile2, &e)
                     && Resolve(handle, "cupsServer", &f.server, &e)
                     && Resolve(handle, "ippGetResolution", &f.ippGetResolution, &e)
                     && Resolve(handle, "cupsDoRequest", &f.doRequest, &e)
                     && Resolve(handle, "cupsUser", &f.user, &e)
                     && Resolve(handle, "ippNewRequest", &f.ippNewRequest, &e)
                     && Resolve(handle, "ippAddString", &f.ippAddString, &e)
                     && Resolve(handle, "ippAddStrings", &f.ippAddStrings, &e)
                     && Resolve(handle, "ippAddBoolean", &f.ippAddBoolean, &e)
                     && Resolve(handle, "ippDelete", &f.ippDelete, &e)
                     && Resolve(handle, "ippGetStatusCode", &f.ippGetStatusCode, &e)
                     && Resolve(handle, "ippFirstAttribute", &f.ippFirstAttribute, &e)
                     && Resolve(handle, "ippNextAttribute", &f.ippNextAttribute, &e)
                     && Resolve(handle, "ippGetName", &f.ippGetName, &e)
                     && Resolve(handle, "ippGetGroupTag", &f.ippGetGroupTag, &e)
                     && Resolve(handle, "ippGetInteger", &f.ippGetInteger, &e)
                     && Resolve(handle, "ippGetString", &f.ippGetString, &e);
    // Functions resolved before the failure are dropped too, keeping the table all null on error.
    if (!all)
        loaded.functions = CupsLibrary{};
    return loaded;
}

} // namespace

const CupsLibrary &Cups()
{
    // Initialised once, with thread-safe static initialisation; a cached error makes each later
    // call throw again without reopening the library.
    static const Loaded loaded = Load();
    if (!loaded.error.empty())
        throw PlatformError(loaded.error);
    return loaded.functions;
}
