// A loaded effect of one kind and technique with its parameter table: the
// handles of the names that the kind's vocabulary lists, each tagged with
// the code that tells the binder what to set. The engine's device-loss
// fan-outs call Release and Restore.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx/d3dx9effect.h"

// Effect kinds 0..10 select a file and its vocabulary.
constexpr std::uint8_t kMaxEffectKind = 10;

struct TEffectParam {
    std::uint8_t Code = 0;
    D3DXHANDLE Handle = nullptr;   // nil for the members of the light array
    D3DXHANDLE Elements[10] = {};  // members of array elements 0..9 (only 0..4 are filled)
};
using TArrEffectParam = std::vector<TEffectParam>;

// A set of parameter codes 0..79.
using TEffectCodes = std::bitset<80>;
TEffectCodes EffectCodes(std::initializer_list<int> codes);

class TEffectFile {
public:
    // Keeps a reference of its own to the effect and fills the table.
    TEffectFile(ID3DXEffect* effect, std::uint8_t kind, const std::string& technique);
    virtual ~TEffectFile();
    TEffectFile(const TEffectFile&) = delete;
    TEffectFile& operator=(const TEffectFile&) = delete;

    // A further counted reference to the effect.
    ComPtr<ID3DXEffect> GetEffect() const { return ComPtr<ID3DXEffect>(Effect); }
    std::uint8_t GetKind() const { return Kind; }
    // The technique name, exactly as given at load time.
    const std::string& GetFileName() const { return Technique; }
    const TArrEffectParam& GetParams() const { return Params; }
    // Out := copies of the entries whose code is in Codes, in table order.
    void GetParamsOfCodes(const TEffectCodes& codes, TArrEffectParam& out) const;

    // The effect's OnLostDevice / OnResetDevice.
    virtual HRESULT Release();
    virtual HRESULT Restore();

    // Fills the table for the kind; kinds above 10 leave it empty.
    void LoadParameters();

    ID3DXEffect* Effect = nullptr;
    // The render objects that name it (TRenderobject::AddEffect); one that
    // none names is freed after a scene's build (TEngine::FreeUnusedEffects).
    std::int32_t Users = 0;
    std::uint8_t Kind = 0;
    TArrEffectParam Params;
    std::string Technique;
};
