// Reading X files object by object, as ID3DXFile offers it: an enumeration
// of the top-level data objects, each with its template type, name, data and
// children (references resolved to the objects they name).
#pragma once

#include <cstddef>

#include "platform/d3dx/d3dx9core.h"

using SIZE_T = std::size_t;

constexpr DWORD D3DXF_FILELOAD_FROMFILE = 0, D3DXF_FILELOAD_FROMWFILE = 1, D3DXF_FILELOAD_FROMRESOURCE = 2,
                D3DXF_FILELOAD_FROMMEMORY = 3;

struct D3DXF_FILELOADMEMORY {
    const void* lpMemory;
    SIZE_T dSize;
};

constexpr HRESULT D3DXFERR_BADOBJECT = MAKE_D3DXHRESULT(900);
constexpr HRESULT D3DXFERR_BADVALUE = MAKE_D3DXHRESULT(901);
constexpr HRESULT D3DXFERR_BADTYPE = MAKE_D3DXHRESULT(902);
constexpr HRESULT D3DXFERR_NOTFOUND = MAKE_D3DXHRESULT(903);
constexpr HRESULT D3DXFERR_BADFILE = MAKE_D3DXHRESULT(905);
constexpr HRESULT D3DXFERR_PARSEERROR = MAKE_D3DXHRESULT(910);

// Template identifiers of the standard templates (those of the format).
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationKey;
bool operator==(const GUID& a, const GUID& b);

// The standard template declarations, for RegisterTemplates.
extern const char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

struct ID3DXFile;
struct ID3DXFileEnumObject;

struct ID3DXFileData : IUnknown {
    virtual HRESULT GetEnum(ID3DXFileEnumObject** enumObject) = 0;
    // Without a buffer *size receives the length with the terminating zero
    // (0 for an object without a name).
    virtual HRESULT GetName(char* name, SIZE_T* size) = 0;
    virtual HRESULT GetId(GUID* id) = 0;
    // The object's own values, packed: 32-bit integers and floats in order.
    virtual HRESULT Lock(SIZE_T* size, const void** data) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetType(GUID* type) = 0;
    virtual BOOL IsReference() = 0;
    virtual HRESULT GetChildren(SIZE_T* children) = 0;
    virtual HRESULT GetChild(SIZE_T id, ID3DXFileData** child) = 0;
};

struct ID3DXFileEnumObject : IUnknown {
    virtual HRESULT GetFile(ID3DXFile** file) = 0;
    virtual HRESULT GetChildren(SIZE_T* children) = 0;
    virtual HRESULT GetChild(SIZE_T id, ID3DXFileData** child) = 0;
    virtual HRESULT GetDataObjectByName(const char* name, ID3DXFileData** object) = 0;
};

struct ID3DXFile : IUnknown {
    // source: a file path (FROMFILE) or a D3DXF_FILELOADMEMORY (FROMMEMORY).
    virtual HRESULT CreateEnumObject(const void* source, DWORD loadOptions, ID3DXFileEnumObject** enumObject) = 0;
    virtual HRESULT RegisterTemplates(const void* data, SIZE_T size) = 0;
};

HRESULT D3DXFileCreate(ID3DXFile** file);
