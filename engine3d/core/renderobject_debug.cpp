// The render-object base's debug displays: a cube on the world box, a
// sphere on the world sphere and a text with the render result and time.
#include "engine3d/core/debugtext.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/simpleobj.h"

namespace {

constexpr D3DCOLOR DebugColour = 0xFFFFFF00;  // opaque yellow

template <class T>
T* EngineSlot(const std::vector<T*>& list, std::int32_t index) {
    // Gives null for the -1 of a display that is off, for an index past the end and for an emptied
    // slot, so callers need a single test.
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return list[std::size_t(index)];
}

// A debug solid: not picked, casting no shadow, drawn unlit.
void MakeDebugSolid(TSimpleObj* solid) {
    if (!solid) return;
    solid->Pickable = false;
    solid->CastsShadow = false;
    solid->SetSpecular(false);
}

// Clears the caller's index field through the reference even when the engine is gone, so hiding
// twice does nothing more. The destructor relies on this: it hides each display whether or not it
// was shown.
void RemoveFromEngine(std::uint8_t kind, std::int32_t& index) {
    if (GameEngine && index > -1) GameEngine->RemoveObject(kind, index);
    index = -1;
}

}  // namespace

void TRenderobject::ShowBoundingBox(bool on) {
    ShowBox = on;
    if (!on) {
        RemoveFromEngine(11, DebugBoxIndex);
        return;
    }
    // A slot that still holds an object means the cube is already shown. If the slot has been
    // emptied, the old index falls through and a new cube is made.
    if (!GameEngine || EngineSlot(GameEngine->SimpleObjects, DebugBoxIndex)) return;
    DebugBoxIndex =
        GameEngine->AddCube(Position, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, DebugColour, true);
    TSimpleObj* cube = EngineSlot(GameEngine->SimpleObjects, DebugBoxIndex);
    MakeDebugSolid(cube);
    // WorldBox decides the final place and size; the position and unit size passed to AddCube are
    // replaced.
    FitObjectToBoxRec(cube, WorldBox);
}

void TRenderobject::ShowBoundingSphere(bool on) {
    ShowSphere = on;
    if (!on) {
        RemoveFromEngine(11, DebugSphereIndex);
        return;
    }
    if (!GameEngine || EngineSlot(GameEngine->SimpleObjects, DebugSphereIndex)) return;
    DebugSphereIndex = GameEngine->AddSphere(WorldSphere.Center, DebugColour,
                                             2 * WorldSphere.Radius, true, 20, 20);
    TSimpleObj* sphere = EngineSlot(GameEngine->SimpleObjects, DebugSphereIndex);
    MakeDebugSolid(sphere);
    // The scale is the diameter: a radius of 1.5 gives 3.
    SetObjectPosScale(sphere, WorldSphere.Center, 2 * WorldSphere.Radius);
}

void TRenderobject::EnableDebugText(bool on) {
    ShowDebugText = on;
    if (!on) {
        RemoveFromEngine(8, DebugTextIndex);
        return;
    }
    if (!GameEngine || EngineSlot(GameEngine->Texts3D, DebugTextIndex)) return;
    // The word Test stands in until RefreshDebugText writes the first result.
    DebugTextIndex = GameEngine->Add3DText("Arial", "Test", 12, 0x00FFFFFF, Position,
                                           D3DVECTOR{0, 0, 0}, 0, TSingleArray{}, 0, 0);
}

void RefreshDebugText(TRenderobject& o) {
    if (!o.ShowDebugText || !GameEngine) return;
    TD3DText* label = EngineSlot(GameEngine->Texts3D, o.DebugTextIndex);
    if (!label) return;
    // Rounds to one decimal by adding a half before truncating: a RenderTime of 0.00001234 gives
    // 123.9, then 123, then 12.3, and the label shows 12.
    const double tenths = double(Trunc(o.RenderTime * 1e6 * 10 + 0.5)) / 10;
    const std::string text = IntToStr(o.RenderResult) + "\r" + IntToStr(Round(tenths));
    // Unchanged text ends the call here, so the label moves to the top centre of the box only
    // along with a new text.
    if (label->TextInfo.Text == text) return;
    label->SetText(text);
    const TBoundingBox& b = o.WorldBox;
    label->SetPosition(D3DVECTOR{(b.MinX + b.MaxX) / 2, b.MaxY, (b.MinZ + b.MaxZ) / 2});
}
