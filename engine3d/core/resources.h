// The engine's shared resources of subsystem 2: textures (kind 13),
// materials (kind 14), cube maps (kind 17) and projectors (kind 23).
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx/d3dx9core.h"

class TTexture : public TRefObject {
public:
    explicit TTexture(const std::string& name) : TRefObject(name), Serial(NextSerial()) {}
    ~TTexture() override {
        if (Texture) Texture->Release();
    }
    TTexture(const TTexture&) = delete;
    TTexture& operator=(const TTexture&) = delete;

    IDirect3DTexture9* Texture = nullptr;
    D3DXIMAGE_INFO Info{};
    bool UseColorKey = false;
    std::uint8_t PlacementMode = 0;
    // Never the same for two entries of a run, where an address may be.
    const std::uint64_t Serial;

private:
    static std::uint64_t NextSerial() {
        static std::uint64_t last = 0;
        return ++last;
    }
};

class TMaterial : public TRefObject {
public:
    explicit TMaterial(const std::string& name) : TRefObject(name) {}
    D3DMATERIAL9 Material{};
};

class TCubicEnv : public TRefObject {
public:
    explicit TCubicEnv(const std::string& name) : TRefObject(name) {}
    ~TCubicEnv() override {
        if (CubeTexture) CubeTexture->Release();
    }
    TCubicEnv(const TCubicEnv&) = delete;
    TCubicEnv& operator=(const TCubicEnv&) = delete;

    IDirect3DCubeTexture9* CubeTexture = nullptr;
};

// A texture projected into the scene (projector.cpp); the effect binder reads it.
class TProjector {
public:
    virtual ~TProjector() = default;
    std::int32_t GetTextureIndex() const { return TextureIndex; }
    TD3DVector GetPosition() const { return Position; }
    TD3DVector GetDirection() const { return Direction; }
    D3DXMATRIX GetProjection() const { return Projection; }
    D3DXMATRIX GetView() const { return View; }
    // Position and Target, then the matrices and the direction.
    void SetPlacement(const D3DVECTOR& position, const D3DVECTOR& target);
    void UpdateMatrices();
    // The 22 values from Position to the last placement value, without the matrices.
    void SavePlacement();
    void RestorePlacement();

    std::int32_t TextureIndex = -1;
    TD3DVector Position{}, Target{}, Direction{};
    std::uint32_t Placement[13] = {};
    std::uint32_t Backup[22] = {};
    float FieldOfView = 0.785398163f;  // pi / 4
    D3DXMATRIX Projection{}, View{};
};
