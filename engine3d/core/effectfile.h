// A loaded effect of one kind and technique with its parameter table. The
// engine's device-loss fan-outs call Release and Restore; the effect
// loader fills in the rest.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>
#include <vector>

struct ID3DXEffect;

struct TEffectParam {
    std::uint8_t Code = 0;
    const char* Handle = nullptr;
    const char* Elements[10] = {};
};
using TArrEffectParam = std::vector<TEffectParam>;

class TEffectFile {
public:
    TEffectFile(ID3DXEffect* effect, std::uint8_t kind, const std::string& technique);
    virtual ~TEffectFile();
    TEffectFile(const TEffectFile&) = delete;
    TEffectFile& operator=(const TEffectFile&) = delete;

    std::uint8_t GetKind() const { return Kind; }
    const std::string& GetFileName() const { return Technique; }
    // The effect's OnLostDevice / OnResetDevice.
    virtual HRESULT Release();
    virtual HRESULT Restore();

    ID3DXEffect* Effect = nullptr;
    std::uint8_t Kind = 0;
    TArrEffectParam Params;
    std::string Technique;
};
