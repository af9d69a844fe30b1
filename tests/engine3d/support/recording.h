// Recording subclasses of the scene-object classes that the engine-core
// tests watch: each writes "Class.Operation index" into the call log under
// its base class's name (constructor as Create, destructor as Destroy) and
// answers restores as the failure switches say, so that a test can check
// what the engine called and in which order. The real classes record
// nothing.
#pragma once

#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sound.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/stubray.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/recording2d.h"

#include <cstdint>
#include <string>
#include <utility>

// The model resource, loaded or not as StubSwitches().ModelsLoad says
// whatever its file holds; reports LogIndex.
class TRecordingXFile : public TXFile {
public:
    TRecordingXFile(const std::string& name, const D3DVECTOR& scale, std::uint8_t loadMode,
                    std::uint16_t options, float detail);
    ~TRecordingXFile() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    std::int32_t LogIndex = -1;
};

// An X-model object that draws nothing (its Render reports 0), whose Update
// does nothing else, and whose picks answer RayAnswer while it is set,
// otherwise the world box (sub-hit 0, the point the box's centre). Its local
// box is -0.5 .. 0.5.
class TRecordingD3DObject : public TD3DObject {
public:
    TRecordingD3DObject(std::int32_t modelIndex, const D3DVECTOR& position,
                        const D3DVECTOR& rotation, std::uint8_t infoTag, std::int32_t index);
    ~TRecordingD3DObject() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float& u, float& v, float& distance,
              TD3DVector& hitPoint, std::int32_t& subHit, bool meshOnly) override;

    TStubRayAnswer RayAnswer;
};

// A terrain that draws nothing (its Render reports 0) and whose Update does
// nothing else; its builds give False while StubSwitches().TerrainsBuild is
// off, its picks answer RayAnswer while it is set (CellU and CellV the
// column and row), and its extent and height come from Ground while that is
// set. Otherwise it is the real terrain.
class TRecordingTerrain : public TD3DTerrain {
public:
    TRecordingTerrain(const D3DVECTOR& position, std::uint8_t infoTag, std::int32_t index);
    ~TRecordingTerrain() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool BuildFromHeightMap(const QImage* bitmap, std::int32_t textureIndex, float tileU,
                            float tileV, float heightScale, float scaleX, float scaleZ,
                            std::int32_t stepX, std::int32_t stepZ, bool fixedGrid,
                            bool centered) override;
    bool BuildGrid(std::uint8_t cols, std::uint8_t rows, float cellSizeX, float cellSizeZ,
                   std::int32_t textureIndex, float tileU, float tileV, bool centered,
                   float heightScale) override;
    bool ContainsPoint(float x, float z) const override;
    bool GetHeight(float x, float z, float& height) const override;
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& through, float& u, float& v,
              float& distance, TD3DVector& hitPoint, std::int32_t& col, std::int32_t& row) override;

    TStubRayAnswer RayAnswer;
    TStubGround Ground;
};

// An image that draws nothing (its Render reports 0), whose Update does
// nothing else, and whose picks answer RayAnswer while it is set (Side as
// the detail flag, Point2 as the local hit), otherwise the quad.
class TRecordingImage : public TD3DImage {
public:
    TRecordingImage(std::int32_t index, float width, float height, const D3DVECTOR& position,
                    const D3DVECTOR& rotation, std::uint8_t tag, bool specular, bool twoSided,
                    std::uint8_t billboardMode, D3DCOLOR colour, std::uint8_t blendMode,
                    std::uint8_t anchor);
    // A fixed, centred, opaque white quad of Size.x by Size.y.
    TRecordingImage(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& size);
    ~TRecordingImage() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v, float& distance,
              TD3DVector& localHit, TD3DVector& worldHit, bool& detail) override;

    TStubRayAnswer RayAnswer;
};

// A particle system of Count zeroed particles that emits nothing, draws
// nothing (its Render reports 0) and whose Update does nothing else; it logs
// as "TParticlesystem".
class TRecordingParticleSystem : public TParticlesystem {
public:
    TRecordingParticleSystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                             std::int32_t texture);
    ~TRecordingParticleSystem() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    void Emit() override {}
    void InitParticle(std::int32_t) override {}
};

// A render object that records around its own drawing, restore and release
// under its base class's name; its Update does nothing else.
template <class Base>
class TRecordingRenderObject : public Base {
public:
    template <class... Args>
    explicit TRecordingRenderObject(Args&&... args) : Base(std::forward<Args>(args)...) {
        CallLog().Add(Name(), "Create", this->Info.Index);
    }
    ~TRecordingRenderObject() override { CallLog().Add(Name(), "Destroy", this->Info.Index); }
    std::int32_t Render() override {
        CallLog().Add(Name(), "Render", this->Info.Index);
        return Base::Render();
    }
    void Update() override { CallLog().Add(Name(), "Update", this->Info.Index); }
    HRESULT Release() override {
        CallLog().Add(Name(), "Release", this->Info.Index);
        return Base::Release();
    }
    HRESULT Restore() override {
        CallLog().Add(Name(), "Restore", this->Info.Index);
        if (StubSwitches().FailRestore.count(Name())) return E_FAIL;
        return Base::Restore();
    }
    static const char* Name();
};

template <>
inline const char* TRecordingRenderObject<TSObjCube>::Name() {
    return "TSObjCube";
}
template <>
inline const char* TRecordingRenderObject<TSObjSphere>::Name() {
    return "TSObjSphere";
}
template <>
inline const char* TRecordingRenderObject<TImageArray>::Name() {
    return "TImageArray";
}
template <>
inline const char* TRecordingRenderObject<TD3DText>::Name() {
    return "TD3DText";
}

template <class Solid>
using TRecordingSolid = TRecordingRenderObject<Solid>;
using TRecordingCube = TRecordingSolid<TSObjCube>;
using TRecordingSphere = TRecordingSolid<TSObjSphere>;

// An image array that records; the short form has no copies (a test adds
// records by hand).
class TRecordingImageArray : public TRecordingRenderObject<TImageArray> {
public:
    TRecordingImageArray(std::int32_t index, const D3DVECTOR& areaMin, const D3DVECTOR& areaMax,
                         const D3DVECTOR& swayVelocity, std::int32_t countX, std::int32_t countZ,
                         const D3DXVECTOR2& size, std::uint8_t flags,
                         const std::string& textureName, D3DCOLOR colour, float fadeRange)
        : TRecordingRenderObject(index, areaMin, areaMax, swayVelocity, countX, countZ, size, flags,
                                 textureName, colour, fadeRange) {}
    TRecordingImageArray(std::int32_t index, const D3DVECTOR& position)
        : TRecordingRenderObject(index, position, position, D3DVECTOR{0, 0, 0}, 0, 0,
                                 D3DXVECTOR2(1, 1), std::uint8_t(0), std::string(),
                                 D3DCOLOR(0xFFFFFFFF), 0.0f) {}
};

// A 3D text whose picks answer RayAnswer while it is set (Side as the detail
// flag, Point2 as the local hit), whatever its pickable flag; otherwise the
// text's own (never a hit). The short form: "" at Position, fixed, white.
class TRecordingText3D : public TRecordingRenderObject<TD3DText> {
public:
    TRecordingText3D(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
                     const TTextInfo& info, bool specular, std::uint8_t billboardMode,
                     D3DCOLOR colour, std::uint8_t anchor)
        : TRecordingRenderObject(index, position, rotation, info, specular, billboardMode, colour,
                                 anchor, 0, 0) {}
    TRecordingText3D(std::int32_t index, const D3DVECTOR& position)
        : TRecordingRenderObject(index, position, D3DVECTOR{0, 0, 0}, TTextInfo{}, false,
                                 ImageFixed, D3DCOLOR(0xFFFFFFFF), std::uint8_t(1), 0, 0) {}
    bool Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v, float& distance,
              TD3DVector& localHit, TD3DVector& worldHit, bool& detail) override;

    TStubRayAnswer RayAnswer;
};

// The MD2 model resource, loaded or not as StubSwitches().ModelsLoad says
// (it reads no file); reports LogIndex.
class TRecordingQuakeModel : public TQuakeModel {
public:
    TRecordingQuakeModel();
    ~TRecordingQuakeModel() override;
    bool LoadFromFile(const std::string& name) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    std::int32_t LogIndex = -1;
};

// An MD2 object that draws nothing (its Render reports 0), whose Update does
// nothing else, and whose picks answer RayAnswer while it is set, otherwise
// the world box (the point the box's centre). Its local box is -0.5 .. 0.5.
class TRecordingMD2 : public TD3DMD2 {
public:
    TRecordingMD2(std::int32_t texture, std::int32_t model, float scale, std::uint8_t infoTag,
                  std::int32_t index);
    ~TRecordingMD2() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& point, float& u, float& v, float& distance,
              TD3DVector& hitPoint, bool meshTest, bool ignorePickable) override;

    TStubRayAnswer RayAnswer;
};

// A sound that records its making, freeing and volume changes (the volume
// as the index).
class TRecordingSound : public TD3DSound {
public:
    TRecordingSound(std::int32_t index, const std::string& name);
    ~TRecordingSound() override;
    bool SetVolume(std::int32_t volume) override;
};

// A sky dome that draws nothing and whose Update does nothing else; it keeps
// the name of its texture.
class TRecordingSkyDome : public TD3DSkyDome {
public:
    explicit TRecordingSkyDome(const std::string& textureName);
    ~TRecordingSkyDome() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;

    std::string TextureName;
};

// A background without texture or stars that draws nothing.
class TRecordingBackground : public TBackground {
public:
    TRecordingBackground();
    ~TRecordingBackground() override;
    std::int32_t Render() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
};

// A quad mirror whose BeginReflection answers ReflectionAnswer and leaves
// Hidden as a test sets it; it draws nothing and keeps the model name it was
// given without making the model.
class TRecordingEnvMirror : public TD3DEnvMirror {
public:
    TRecordingEnvMirror(const TD3DVector corners[4], const std::string& modelName);
    ~TRecordingEnvMirror() override;
    HRESULT BeginReflection() override;
    void EndReflection() override;
    std::int32_t Render() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    std::string ModelName;
    // 0 set up, 1 out of view, or an error code.
    HRESULT ReflectionAnswer = 1;
};

// The full-screen quad, drawing nothing.
class TRecordingScreenQuad : public TScreenQuad {
public:
    TRecordingScreenQuad();
    ~TRecordingScreenQuad() override;
    void Render() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
};

// A light that records its restore and release around the real ones.
class TRecordingLight : public TD3DLight {
public:
    TRecordingLight(const std::string& name, std::int32_t index);
    ~TRecordingLight() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
};

// The engine's makers of models, X-model and MD2 objects, terrains, images,
// image arrays, 3D texts, cubes, spheres, sounds, the sky dome, the mirror,
// the screen quad, lights and the 2D kinds (recording2d.h) make the
// recording classes (RegisterLibraryClasses puts the real ones back).
void RegisterRecordingClasses();
