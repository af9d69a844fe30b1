/*
 * Cuts resource names to the length limit and counts users with a checked 32-bit counter that
 * frees nothing by itself.
 */
#include "engine3d/core/d3dclasses.h"

#include "platform/base/pascal.h"

#include <limits>

TSingleObject::TSingleObject(const std::string& name) : Name(ShortString(name, MaxNameLength)) {}

void TSingleObject::SetName(const std::string& name) {
    Name = ShortString(name, MaxNameLength);
}

void TRefObject::AddRef() {
    // Tested before the step, since overflow of a signed integer is undefined in C++.
    if (refCount_ == std::numeric_limits<std::int32_t>::max()) throw RangeError("Integer overflow");
    ++refCount_;
}

void TRefObject::Release() {
    if (refCount_ == std::numeric_limits<std::int32_t>::min()) throw RangeError("Integer overflow");
    --refCount_;
}
