// The commands that change the scene itself: adding models, skinned models,
// trees, particle systems, terrains and texture layers, removing the
// selection, saving its model and detaching its effects.
#include "engine3d/editor/fedit.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "platform/base/paths.h"

#include <QCheckBox>

#include <algorithm>
#include <filesystem>

namespace {

// A model file the dialog chose, as the model loaders take it: a file of
// the Data folder by its name (model names are kept to 100 characters, too
// few for many full paths), any other by its path in the system's form.
std::string ModelName(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path chosen(file);
    const fs::path data = fs::weakly_canonical(ResolvePath(ProgramFolder + "\\Data"), error);
    if (!error && fs::weakly_canonical(chosen.parent_path(), error) == data && !error)
        return chosen.filename().string();
    std::string path = file;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The new X-model object lit per pixel, then selected; nothing when the
// factory made none.
void SelectNewModel(TFEdit& e, std::int32_t index) {
    if (index < 0) return;
    TD3DObject* object = e.Engine.D3DObjects[std::size_t(index)];
    object->AddEffect(2, "PerPixelPointLighting");
    object->GetObjectInfo(e.SelectedInfo);
    SelectedId = e.SelectedInfo.Id;
    e.ShowSelectedObject();
    e.FillObjectTree();
}

void AddModel(TFEdit& e, std::uint8_t loadMode) {
    if (!e.OpenModell.Execute(&e)) return;
    const TD3DVector origin(0, 0, 0);
    SelectNewModel(e, e.Engine.AddD3DObject(ModelName(e.OpenModell.FileName), origin, origin,
                                            TD3DVector(1, 1, 1), 5, loadMode, 0, -1.0f, ""));
}

}  // namespace

void TFEdit::btAddModellClick() {
    AddModel(*this, 0);
}

void TFEdit::btAddSkinnedMeshClick() {
    AddModel(*this, 2);
}

void TFEdit::btAddTreeClick() {
    const TD3DVector origin(0, 0, 0);
    SelectNewModel(*this, Engine.AddD3DObjectEx(origin, origin, TD3DVector(1, 1, 1), "", ""));
}

void TFEdit::btAddPSysClick() {
    TParticleSettings s{};
    const bool link = cbLink->isChecked();
    s.EmitterPos = link ? TD3DVector(0, 0, 0) : PickPoint;
    s.MinVelocity = TD3DVector(-0.1f, 0.1f, -0.1f);
    s.MaxVelocity = TD3DVector(0.1f, 0.2f, 0.1f);
    s.EmitRate = 3.0f;
    s.ParticleLife = 5.0f;
    s.MaxParticles = 25;
    s.StartSize[0] = s.StartSize[1] = 1.0f;
    s.EndSize[0] = s.EndSize[1] = 1.0f;
    s.StartColor = {1.0f, 1.0f, 1.0f, 1.0f};
    s.EndColor = {0.5f, 0.5f, 0.5f, 0.3f};
    const std::int32_t index = Engine.AddParticleStd(s, 3, "smoke.tga", 1);
    if (index < 0) return;
    TObjectInfo info;
    Engine.ParticleSystems[std::size_t(index)]->GetObjectInfo(info);
    // A previous selection that is gone links nothing.
    if (link) Engine.LinkObjects(SelectedId, info.Id);
    SelectedId = info.Id;
    ShowSelectedObject();
    FillObjectTree();
}

void TFEdit::btAddTerrainClick() {
    const TD3DVector origin(0, 0, 0);
    std::int32_t index = -1;
    if (OpenMap.Execute(this))
        index = Engine.AddTerrainFromBitmap(OpenMap.FileName, "", origin, 0.01f, 1, 1, 4, 4, 1, 1,
                                            true, false, 5);
    // Cancelled or not made: a flat grid of 10 x 10 cells.
    if (index < 0) index = Engine.AddTerrain("", origin, 10, 10, 2.0f, 2.0f, 1.0f, 1.0f, false, 5);
    if (index < 0) return;
    Engine.Terrains[std::size_t(index)]->GetObjectInfo(SelectedInfo);
    SelectedId = SelectedInfo.Id;
    ShowSelectedObject();
    FillObjectTree();
}

void TFEdit::btAddLayerClick() {
    const std::int32_t i = SelectedSlot(9);
    if (i < 0) return;
    // The blend picture first, then the layer's texture; either cancelled
    // ends the command.
    if (!OpenMap.Execute(this) || !OpenDlg.Execute(this)) return;
    TD3DTerrain& terrain = *Engine.Terrains[std::size_t(i)];
    // A layer that fails leaves the others; the blocks are made again anyway.
    terrain.AddLayer(OpenDlg.FileName, OpenMap.FileName);
    terrain.CreateBlocks();
    ShowSelectedObject();
}

void TFEdit::btClearLayerClick() {
    const std::int32_t i = SelectedSlot(9);
    if (i < 0) return;
    Engine.Terrains[std::size_t(i)]->FreeLayers();
    ShowSelectedObject();
}

void TFEdit::btRemoveClick() {
    // The window lets go of the object with it: nothing looks it up again.
    if (SelectedObject() && Engine.DecodeObjectId(ShownId, SelectedInfo))
        Engine.RemoveObject(SelectedInfo.Kind, SelectedInfo.Index);
    ShownId = -1;
    SelectedId = -1;
    FillObjectTree();
}

void TFEdit::btSaveClick() {
    const std::int32_t i = SelectedSlot(1);
    if (i < 0) return;
    const std::int32_t m = Engine.D3DObjects[std::size_t(i)]->GetModelIndex();
    if (TEngine::IsValidSlot(&Engine.XFiles, m)) Engine.XFiles[std::size_t(m)]->Save();
}

void TFEdit::btSaveXSClick() {
    const std::int32_t i = SelectedSlot(1);
    if (i < 0 || !OpenModell.Execute(this)) return;
    const std::int32_t m = Engine.D3DObjects[std::size_t(i)]->GetModelIndex();
    if (TEngine::IsValidSlot(&Engine.XFiles, m))
        Engine.XFiles[std::size_t(m)]->SaveToFile(OpenModell.FileName);
}

void TFEdit::btClearEffectsClick() {
    if (TRenderobject* o = SelectedObject()) o->UpdateEffectState();
}
