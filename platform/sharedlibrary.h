#pragma once

// A shared library opened at run time, for libraries a job needs only now and
// then (libcups for a CUPS queue, HarfBuzz's subsetter for a CFF face), so that
// a job that needs neither starts without loading them.

#include <string>

class SharedLibrary {
public:
    // Opens soname with every symbol bound at once. A library once opened stays
    // open for the life of the process, as the functions taken from it are used
    // until its end.
    explicit SharedLibrary(const char *soname);

    bool IsOpen() const { return handle_ != nullptr; }
    // Why it could not be opened, as the loader says it; empty when open.
    const std::string &Error() const { return error_; }

    // The symbol as a function of the member's type; false, and *function
    // untouched, when the library lacks it.
    template <typename Function>
    bool Resolve(const char *name, Function *function) const
    {
        void *symbol = Symbol(name);
        if (!symbol)
            return false;
        *function = reinterpret_cast<Function>(symbol);
        return true;
    }

private:
    void *Symbol(const char *name) const;

    void *handle_ = nullptr;
    std::string error_;
};
