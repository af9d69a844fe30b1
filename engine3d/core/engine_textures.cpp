// The texture cache: shared, named, counted entries made from files, the
// pack file, the program's resources or bitmaps.
#include "engine3d/core/engine.h"

#include "engine3d/core/pakread.h"
#include "engine3d/core/resources.h"
#include "engine3d/core/texturebitmap.h"
#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9tex.h"

#include <QImage>

namespace {

// Clearing the caller's own variable makes a second call harmless and leaves it null for the D3DX
// loaders, which write a new pointer through it without releasing the old one.
void ReleaseTexture(IDirect3DTexture9*& texture) {
    if (texture) texture->Release();
    texture = nullptr;
}

// Frees the entry of a failed creation; the list shrinks when it was the last.
void DropEntry(std::vector<TTexture*>& list, std::int32_t slot) {
    delete list[std::size_t(slot)];
    list[std::size_t(slot)] = nullptr;
    // Only the last slot may go, because entries are addressed by index: of 5 entries, dropping
    // slot 4 leaves 4, while dropping slot 2 leaves 5 with a null in the middle.
    if (std::size_t(slot) + 1 == list.size()) list.pop_back();
}

// A reference taken for a holder is the holder's; one taken while a scene
// is recorded is the scene's, given back after it is removed
// (TEngine::ReleaseSceneTextures).
std::int32_t Taken(TEngine& e, std::int32_t slot) {
    if (!TEngine::IsValidSlot(&e.Textures, slot)) return slot;
    // The slot alone does not identify an entry, as DropEntry can empty it, so the entry's serial
    // is noted beside it.
    const TEngine::TSceneTexture ref{slot, e.Textures[std::size_t(slot)]->Serial};
    // A holder wins over a recording scene. With neither, the reference is noted nowhere and is
    // left to the caller to give back.
    if (e.TextureHolder)
        e.TextureHolder->push_back(ref);
    else if (e.RecordObjects)
        e.SceneTextures.push_back(ref);
    return slot;
}

// The extension is cut together with its dot: "Textures\wall.bmp" becomes "wall.bmp", and 8 minus
// 4 characters leave "wall".
std::string ResourceName(const std::string& name) {
    std::string file = ExtractFileName(name);
    return file.substr(0, file.size() - ExtractFileExt(file).size());
}

}  // namespace

// Returns the slot of an entry on which one reference was taken, or -1 for an empty name or a
// failed load. A cached entry is shared only if its useColorKey flag matches. If "wall.bmp" is
// cached without a key and then wanted with one, the second entry is named "*wall.bmp", and both
// stay in the list.
std::int32_t TEngine::LoadTexture(const std::string& name, bool useColorKey, TColor colorKey) {
    if (name.empty()) return -1;
    std::string entryName = name;
    std::int32_t found = FindResource(&Textures, name);
    if (found >= 0) {
        TTexture* t = Textures[std::size_t(found)];
        if (t->UseColorKey == useColorKey) {
            t->AddRef();
            return Taken(*this, found);
        }
        // The other colour-key variant lives under the starred name; find it
        // there so that a repeated request shares it.
        entryName = "*" + name;
        std::int32_t starred = FindResource(&Textures, entryName);
        if (starred >= 0 && Textures[std::size_t(starred)]->UseColorKey == useColorKey) {
            Textures[std::size_t(starred)]->AddRef();
            return Taken(*this, starred);
        }
    }
    TTexture* entry = new TTexture(entryName);
    entry->AddRef();
    entry->UseColorKey = useColorKey;
    entry->PlacementMode = 1;
    // The entry goes into the list before it has a texture, since ReloadTexture works on a slot;
    // every failure below must therefore take it out again.
    std::int32_t slot = PlaceInList(Textures, entry);
    HRESULT hr = E_FAIL;
    try {
        if (OnLogText) OnLogText("Loading Texture " + name + "...");
        // The plain name is passed, not entryName: the star exists only in the cache, and no file
        // carries it.
        hr = ReloadTexture(name, useColorKey, colorKey, slot);
    } catch (...) {
        // An exception is turned into a failure code so that it too reaches DropEntry and leaves
        // no entry without a texture.
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) return Taken(*this, slot);
    if (DeveloperBuild) ShowMessage("Creating Texture " + name + " failed!");
    DropEntry(Textures, slot);
    return -1;
}

// Swaps the texture inside an existing entry, whose slot, name and reference count stay as they
// are, so holders of the slot get the new one. The old texture is released first and is not
// restored if loading fails. The entry's UseColorKey is not set here; LoadTexture does that
// beforehand.
HRESULT TEngine::ReloadTexture(const std::string& name, bool useColorKey, TColor colorKey,
                               std::int32_t index) {
    if (!IsValidSlot(&Textures, index)) return E_FAIL;
    TTexture* t = Textures[std::size_t(index)];
    ReleaseTexture(t->Texture);
    t->Info = D3DXIMAGE_INFO{};
    return CreateTextureFromFile(name, useColorKey, t->Info, t->Texture, colorKey);
}

// Tries the sources in turn until one succeeds: the file in the Textures folder, the name as a
// path of its own, the pack file, then the program's resources. A file that exists but cannot be
// decoded also falls through to the later sources.
HRESULT TEngine::CreateTextureFromFile(const std::string& name, bool useColorKey,
                                       D3DXIMAGE_INFO& info, IDirect3DTexture9*& texture,
                                       TColor colorKey) {
    if (OnLogText) OnLogText("Create Texture from File");
    HRESULT hr = E_FAIL;
    info = D3DXIMAGE_INFO{};
    const D3DCOLOR key = ColorKeyOf(useColorKey, colorKey);
    std::string path = ProgramFolder + "\\Textures\\" + name;
    if (!FileExists(path)) path = name;
    // Captures path by reference, so the first try and the last one both use the location chosen
    // above. The managed pool lets the texture survive a device reset without being loaded again.
    auto fromFile = [&] {
        return D3DXCreateTextureFromFileExA(Device, ResolvePath(path).c_str(), 0, 0, D3DX_DEFAULT,
                                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                            D3DX_FILTER_LINEAR, key, &info, nullptr, &texture);
    };
    if (FileExists(path)) hr = fromFile();
    if (FAILED(hr)) {
        TPakLocation where;
        // The pack is searched by the name as requested, not by the path built for the disk.
        if (FindInPak(name, &where) >= 0) {
            QByteArray bytes = ReadPakRecord(where);
            hr = D3DXCreateTextureFromFileInMemoryEx(
                Device, bytes.constData(), UINT(bytes.size()), 0, 0, D3DX_DEFAULT, 0,
                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &info,
                nullptr, &texture);
        }
    }
    if (FAILED(hr))
        hr = D3DXCreateTextureFromResourceExA(
            Device, nullptr, ResourceName(name).c_str(), 0, 0, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &info, nullptr, &texture);
    // The final answer is the file's own error code.
    if (FAILED(hr)) hr = fromFile();
    return hr;
}

// A valid index, or a known name with replace set, redraws that entry in place and takes no
// reference. A known name without replace shares the entry, takes a reference and ignores the
// bitmap. Otherwise a new entry is made, the only case in which placementMode is used.
std::int32_t TEngine::CreateTextureFromBitmap(QImage* bitmap, const std::string& name,
                                              bool useColorKey, TColor colorKey, bool replace,
                                              std::uint8_t placementMode, std::int32_t index) {
    if (!bitmap) return -1;
    if (IsValidSlot(&Textures, index)) {
        UpdateTextureFromBitmap(bitmap, name, colorKey, useColorKey, std::int16_t(index));
        return index;
    }
    std::int32_t found = FindResource(&Textures, name);
    if (found >= 0) {
        if (replace) {
            UpdateTextureFromBitmap(bitmap, name, colorKey, useColorKey, std::int16_t(found));
            return found;
        }
        Textures[std::size_t(found)]->AddRef();
        return Taken(*this, found);
    }
    TTexture* entry = new TTexture(name);
    entry->AddRef();
    entry->UseColorKey = useColorKey;
    entry->PlacementMode = placementMode;
    std::int32_t slot = PlaceInList(Textures, entry);
    HRESULT hr = E_FAIL;
    try {
        if (OnLogText) OnLogText("Create Texture " + name + " from Bitmap");
        hr = CreateTextureEntry(bitmap, useColorKey, slot, colorKey);
    } catch (...) {
        hr = E_FAIL;
    }
    // Keeps the error code, which the -1 returned below would hide.
    LastResult = hr;
    if (SUCCEEDED(hr)) return Taken(*this, slot);
    DropEntry(Textures, slot);
    return -1;
}

bool TEngine::UpdateTextureFromBitmap(QImage* bitmap, const std::string& name, TColor colorKey,
                                      bool useColorKey, std::int16_t index) {
    if (!bitmap || !IsValidSlot(&Textures, index)) return false;
    TTexture* t = Textures[std::size_t(index)];
    ReleaseTexture(t->Texture);
    // An empty name means that the entry keeps the one it has.
    if (!name.empty()) t->SetName(name);
    t->UseColorKey = useColorKey;
    return SUCCEEDED(CreateTextureEntry(bitmap, useColorKey, index, colorKey));
}

// With no bitmap or no valid slot there is nothing to do, and that counts as success; both callers
// here check for it beforehand.
HRESULT TEngine::CreateTextureEntry(QImage* bitmap, bool useColorKey, std::int32_t index,
                                    TColor colorKey) {
    if (!bitmap || !IsValidSlot(&Textures, index)) return S_OK;
    TTexture* t = Textures[std::size_t(index)];
    ReleaseTexture(t->Texture);
    t->Info = D3DXIMAGE_INFO{};
    return CreateTextureFromMemory(*bitmap, useColorKey, colorKey, t->Texture, t->Info,
                                   t->PlacementMode);
}

// Encodes the image as a bitmap file in memory, so that D3DX applies the colour key and builds the
// mip levels just as for a file on disk. It works on the caller's image itself: after a failed
// first try that image is left in the 8-bit palette format.
HRESULT TEngine::CreateTextureFromMemory(QImage& bitmap, bool useColorKey, TColor colorKey,
                                         IDirect3DTexture9*& texture, D3DXIMAGE_INFO& info,
                                         std::uint8_t placementMode) {
    if (OnLogText) OnLogText("Create Texture from Memory");
    const D3DCOLOR key = ColorKeyOf(useColorKey, colorKey);
    ReleaseTexture(texture);
    info = D3DXIMAGE_INFO{};
    FitBitmapToDevice(bitmap, int(Caps.MaxTextureWidth), int(Caps.MaxTextureHeight));
    PlaceInPowerOfTwo(bitmap, placementMode);
    auto create = [&](const QByteArray& file) {
        return D3DXCreateTextureFromFileInMemoryEx(
            Device, file.constData(), UINT(file.size()), 0, 0, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, &info, nullptr, &texture);
    };
    HRESULT hr = create(EncodeBitmapFile(bitmap, false));
    if (FAILED(hr)) {
        // Second try with a palette bitmap.
        bitmap = bitmap.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        hr = create(EncodeBitmapFile(bitmap, true));
    }
    return hr;
}
