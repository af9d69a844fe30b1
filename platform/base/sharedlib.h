// Libraries loaded at their first use instead of with the program. A
// library opened here is never closed: the functions taken from it stay
// valid for the program's life.
#pragma once

#include <dlfcn.h>

#include <string>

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

// One of the program's own modules (a library the build places in the
// program folder): the path of the file of that name beside the running
// executable, else in the build's program folder (for the tests and
// benchmarks elsewhere); empty when it is in neither.
std::string ProgramModulePath(const char* fileName);
// That module opened; null when it is missing or does not load.
void* OpenProgramModule(const char* fileName);
// The function Name of that module; null when either is missing.
template <class F>
F ProgramModuleFunction(const char* fileName, const char* name) {
    F f = nullptr;
    if (void* module = OpenProgramModule(fileName)) TakeSymbol(module, name, f);
    return f;
}
