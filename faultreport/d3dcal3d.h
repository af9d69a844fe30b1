// Cal3D models in the engine: TCal3DModel, a shared, reference-counted Cal3D
// model, and TD3DCal3D, a render object that animates and draws one of them.
// The engine keeps them in Cal3DModels and Cal3DObjects; neither program
// creates any, so the engine's passes over those lists find nothing.
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/renderobject.h"

#include <cstdint>
#include <string>

class CalCoreModel;
class CalModel;

// The kind of a TD3DCal3D: outside the engine's id scheme, since the objects
// live in a list of their own.
constexpr std::uint8_t Cal3DObjectKind = 0;

class TCal3DModel : public TRefObject {
public:
    // Takes the core model; the instance has every core mesh attached and
    // material set 0.
    TCal3DModel(const std::string& name, CalCoreModel* coreModel);
    ~TCal3DModel() override;
    TCal3DModel(const TCal3DModel&) = delete;
    TCal3DModel& operator=(const TCal3DModel&) = delete;

    // The model holds no device resources.
    HRESULT InvalidateDeviceObjects() { return S_OK; }
    HRESULT RestoreDeviceObjects() { return S_OK; }

    CalCoreModel* CoreModel = nullptr;
    CalModel* Model = nullptr;
};

class TD3DCal3D : public TRenderobject {
public:
    // Adds a reference to the model at ModelIndex when there is one.
    TD3DCal3D(std::int32_t index, std::int32_t modelIndex);
    // Gives that reference back.
    ~TD3DCal3D() override;

    bool CreateShadowVolume() override;  // False: no shadow volume
    // Update, world transform, RenderCal3DModel; 1 when the model was drawn.
    std::int32_t Render() override;
    // Advances the model's animation by the engine's frame time.
    void Update() override;

    // The model at ModelIndex in the engine's list, or null.
    TCal3DModel* GetModel() const;
    // Draws every submesh of the model with the renderer's material, one
    // mesh per submesh and frame. Returns the triangles drawn.
    static std::int32_t RenderCal3DModel(TCal3DModel& model);

    std::int32_t ModelIndex = -1;  // -1, or an index without a model: nothing to draw
};
