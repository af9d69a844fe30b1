/*
 * Keeps the one media backend that the engine asks for its objects, starting with the null one,
 * whose three create calls fail and leave the record untouched.
 */
#include "engine3d/core/media.h"

namespace {
std::unique_ptr<TMediaBackend>& Slot() {
    static std::unique_ptr<TMediaBackend> backend = std::make_unique<TNullMediaBackend>();
    return backend;
}
}  // namespace

HRESULT TNullMediaBackend::CreateSoundDevice(TMediaObjects&) {
    return E_FAIL;  // no sound device
}
HRESULT TNullMediaBackend::CreateMusicObjects(TMediaObjects&) {
    return E_FAIL;
}
HRESULT TNullMediaBackend::CreateVideoObjects(TMediaObjects&) {
    return E_FAIL;
}

TMediaBackend& MediaBackend() {
    return *Slot();
}

void SetMediaBackend(std::unique_ptr<TMediaBackend> backend) {
    // A null argument brings the null backend back, so MediaBackend can dereference the slot. The
    // old backend is destroyed here, ending references taken from it.
    Slot() = backend ? std::move(backend) : std::make_unique<TNullMediaBackend>();
}
