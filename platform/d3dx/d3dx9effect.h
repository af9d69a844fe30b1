// Effects as D3DX offers them, over our own effect file format
// (docs/effect-format.md): parameters found by name (structure members
// "material.ambient", elements "lights[2].dir"), techniques of passes, each
// pass a GLSL program of the device with its render and sampler states.
#pragma once

#include "platform/d3dx/d3dx9core.h"

using D3DXHANDLE = const char*;

// Each name is a separate bit, so values combine with |: D3DXFX_DONOTSAVESTATE |
// D3DXFX_DONOTSAVESAMPLERSTATE is 5.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1 << 0, D3DXFX_DONOTSAVESHADERSTATE = 1 << 1,
                D3DXFX_DONOTSAVESAMPLERSTATE = 1 << 2, D3DXFX_NOT_CLONEABLE = 1 << 11;

// The creation functions take a bare pointer to these without a count; by D3DX convention an entry
// with a null Name ends the array.
struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};
// Declared but not defined here, which is enough to pass pointers to them through the creation
// functions.
struct ID3DXInclude;
struct ID3DXEffectPool;

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

// The values have gaps (3 is followed by 7, then 9, 12 and 14), so a table indexed by type needs
// 15 slots; a switch is simpler.
enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLERCUBE = 14,
};

// Name and Semantic are plain pointers, so copying this struct copies addresses and not the text.
// Rows, Columns and Elements give the shape, while Bytes is the size to compare with the count
// passed to SetValue and GetValue.
struct D3DXPARAMETER_DESC {
    const char* Name;
    const char* Semantic;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

struct D3DXTECHNIQUE_DESC {
    const char* Name;
    UINT Passes;
    UINT Annotations;
};

struct D3DXPASS_DESC {
    const char* Name;
    UINT Annotations;
    const DWORD* pVertexShaderFunction;
    const DWORD* pPixelShaderFunction;
};

struct D3DXEFFECT_DESC {
    const char* Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
};

// Drawing follows a fixed nesting: SetTechnique, Begin, then BeginPass and EndPass around the
// draws of each pass, and finally End. Begin reports the pass count, so a result of 2 means
// calling BeginPass with 0 and then 1. Since D3DXHANDLE is a const char*, the compiler cannot tell
// a handle from a name or from any other string.
struct ID3DXEffect : IUnknown {
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) = 0;
    // Handles: null when there is no such thing. A name may stand for a handle.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) = 0;
    // In D3DX a null parent searches the top-level parameters; otherwise the search is among the
    // parent's members.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) = 0;
    virtual D3DXHANDLE GetTechnique(UINT index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) = 0;
    virtual D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) = 0;

    // The data is untyped, so the caller must match the parameter's layout; bytes is a size in
    // bytes, unlike the count of SetFloatArray.
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    virtual HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
    virtual HRESULT GetInt(D3DXHANDLE parameter, INT* value) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    // count is in floats: two four-component vectors need 8, not 32.
    virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    // By COM convention the returned texture carries a reference that the caller must release.
    virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;

    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    // Values set inside a pass reach the device at once; this is for symmetry.
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Call this before resetting the device and OnResetDevice after it succeeds: Direct3D 9
    // refuses a Reset while default-pool resources are still held.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// A failed parse or compile gives E_FAIL and the messages in *errors.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* srcFile, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** compilationErrors);
// The source length is explicit, so srcData is described by pointer and size and not by a
// terminating zero.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* srcData, UINT srcDataLen, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** compilationErrors);
