#include "engine3d/core/effectfile.h"

TEffectFile::TEffectFile(ID3DXEffect* effect, std::uint8_t kind, const std::string& technique)
    : Effect(effect), Kind(kind), Technique(technique) {}

TEffectFile::~TEffectFile() {
    Params.clear();
}

HRESULT TEffectFile::Release() {
    return S_OK;
}

HRESULT TEffectFile::Restore() {
    return S_OK;
}
