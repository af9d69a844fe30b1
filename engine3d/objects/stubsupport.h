// What the stand-in scene objects share: logging a call and answering a
// restore as the failure switches say.
#pragma once

#include "engine3d/objects/calllog.h"
#include "platform/d3d9/d3dtypes.h"

inline void StubCall(const char* cls, const char* op, std::int32_t index) {
    CallLog().Add(cls, op, index);
}

// Logs the restore; E_FAIL when the class is switched to fail.
inline HRESULT StubRestore(const char* cls, std::int32_t index) {
    CallLog().Add(cls, "Restore", index);
    return StubSwitches().FailRestore.count(cls) ? E_FAIL : S_OK;
}

// The bodies of the operations every stand-in render object records.
#define REDUDE_STUB_RENDER_BODIES(Cls)         \
    std::int32_t Cls::Render() {               \
        StubCall(#Cls, "Render", Info.Index);  \
        return 0;                              \
    }                                          \
    void Cls::Update() {                       \
        StubCall(#Cls, "Update", Info.Index);  \
    }                                          \
    HRESULT Cls::Release() {                   \
        StubCall(#Cls, "Release", Info.Index); \
        return S_OK;                           \
    }                                          \
    HRESULT Cls::Restore() {                   \
        return StubRestore(#Cls, Info.Index);  \
    }
