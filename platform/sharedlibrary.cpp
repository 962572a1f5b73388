/*
 * Wraps dlopen and dlsym; a failed open keeps the loader's message, or the soname if it gives
 * none.
 */
#include "platform/sharedlibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char *soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_) {
        const char *why = ::dlerror();
        error_ = why ? why : soname;
    }
}

void *SharedLibrary::Symbol(const char *name) const
{
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}
