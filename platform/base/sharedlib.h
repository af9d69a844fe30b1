// Libraries loaded at their first use instead of with the program. A
// library opened here is never closed: the functions taken from it stay
// valid for the program's life.
#pragma once

#include <dlfcn.h>

// The library by its soname; null when it is missing.
inline void* OpenSharedLibrary(const char* soname) {
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Sets out to the library's function of that name; false when it has none.
template <class F>
bool TakeSymbol(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}
