/*
 * Checks two small rules of the engine's base objects: a name keeps at most its first 100
 * characters, and the reference count is a plain counter that may fall below zero.
 */
#include "engine3d/core/d3dclasses.h"

#include "platform/base/pascal.h"

#include <gtest/gtest.h>

TEST(D3DClasses, NamesAreCutAt100Characters) {
    const std::string longName(120, 'x');
    TSingleObject o(longName);
    EXPECT_EQ(o.GetName(), std::string(100, 'x'));
    EXPECT_EQ(TSingleObject("Textures\\wood.jpg").GetName(), "Textures\\wood.jpg");
}

TEST(D3DClasses, ReferenceCount) {
    TRefObject r("wood.jpg");
    EXPECT_EQ(r.RefCount(), 0);
    r.AddRef();
    r.AddRef();
    r.Release();
    EXPECT_EQ(r.RefCount(), 1);
    r.Release();
    r.Release();
    EXPECT_EQ(r.RefCount(), -1);  // the owner treats this like 0
}
