// Writing the boxes back into the selected object and the light sources:
// ApplyEdits, the check boxes that act at once, the texture and place buttons.
#include "engine3d/editor/fedit.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/editor/editnumbers.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/pascal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Changes of a terrain's cell size, height and tiling below this are none.
constexpr float TerrainEps = 0.00001f;

// The cast narrows to the precision the engine's fields use. A box that does not hold a number
// stops the caller at this point, so callers choose the order of their reads with care.
float Float(const QLineEdit* box) {
    return float(TextToFloat(box->text()));
}
std::int32_t Int(const QLineEdit* box) {
    return TextToInt(box->text());
}

TD3DVector Vector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z) {
    // Read in this order, so that a bad box leaves the ones before it read.
    const float vx = Float(x);
    // C++ leaves the order of evaluating constructor arguments open, so x and y go into locals
    // first and z can only be read after both.
    const float vy = Float(y);
    return TD3DVector(vx, vy, Float(z));
}

// The four channels are read one statement at a time, in the order r, g, b, a, and pass on as
// typed: nothing limits them to 0..1 here.
D3DCOLORVALUE Colour(const QLineEdit* r, const QLineEdit* g, const QLineEdit* b,
                     const QLineEdit* a) {
    D3DCOLORVALUE c{};
    c.r = Float(r);
    c.g = Float(g);
    c.b = Float(b);
    c.a = Float(a);
    return c;
}

// Exact comparison with no tolerance: a difference in the last digit of one component already
// counts as a change.
bool SameVector(const D3DVECTOR& a, const D3DVECTOR& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Texture, track and animation settings go to the model in the XFiles slot, so they reach whatever
// else uses that slot. The normal map and the last SetTexture go to the object alone. Negative
// texture numbers mean that nothing was loaded.
void ApplyModel(TFEdit& e, TD3DObject& object, std::int32_t texture, std::int32_t normalMap) {
    const std::int32_t m = object.GetModelIndex();
    if (TEngine::IsValidSlot(&e.Engine.XFiles, m)) {
        TXFile& model = *e.Engine.XFiles[std::size_t(m)];
        // Subset -1 stands for all subsets. With the check box off and no subset picked
        // (SelectedSubset below 0), the model's own textures stay as they are.
        if (texture >= 0) {
            if (e.cbAllSubsets->isChecked())
                model.SetTexture(texture, -1);
            else if (SelectedSubset >= 0)
                model.SetTexture(texture, SelectedSubset);
        }
        if (normalMap >= 0) object.SetNormalMap(normalMap);
        // Mode 2 is the skinned kind, the only one for which ShowSkinnedModel fills the track and
        // animation boxes read here.
        if (model.Mode == 2) {
            D3DXTRACK_DESC desc{};
            desc.Priority =
                e.cbTPriority->currentIndex() == 1 ? D3DXPRIORITY_HIGH : D3DXPRIORITY_LOW;
            desc.Weight = Float(e.edTWeight);
            desc.Speed = Float(e.edTSpeed);
            desc.Position = 0;
            // Enable is an integer flag where anything but 0 means on; cbXTracksChange reads it
            // back with the same != 0 test.
            desc.Enable = e.cbTEnabled->isChecked() ? -1 : 0;
            const std::int32_t track = e.cbXTracks->currentIndex();
            model.SetTrackDesc(track, &desc);
            model.SelectAnimation(track, e.cbXAnimationset->currentIndex());
        }
    }
    // Also an empty or unloadable name: the object's own texture goes.
    object.SetTexture(texture);
}

// Size, tiling, colour and sway can change on the living array. A change of the counts, the area
// or the billboard flag removes it and makes another, which gets a new entry in the selection. The
// caller has already checked the slot.
void ApplyImageArray(TFEdit& e, std::int32_t texture) {
    TImageArray* array = e.Engine.ImageArrays[std::size_t(e.SelectedInfo.Index)];
    if (texture >= 0) array->SetTexture(texture);
    TD3DVector areaMin, areaMax, sway;
    D3DXVECTOR2 size;
    std::int32_t countX = 0, countZ = 0;
    float u = 0, v = 0, rangeX = 0, rangeZ = 0;
    std::uint8_t flags = 0;
    D3DCOLORVALUE colour{};
    // The present values serve two purposes: to tell whether a rebuild is needed, and to supply
    // what has no box, such as the area's y range and the other flag bits.
    array->GetParams(areaMin, areaMax, sway, size, countX, countZ, u, v, flags, colour, rangeX,
                     rangeZ);

    // All of these go into locals before the old array can be removed, so a bad box among them
    // stops the function while that array still exists.
    D3DXVECTOR2 newSize;
    newSize.x = Float(e.edIArrSizeX);
    newSize.y = Float(e.edIArrSizeY);
    const float newU = Float(e.edIArrTRepeatx);
    const float newV = Float(e.edIArrTRepeaty);
    const float minX = Float(e.edIArrvonx);
    // The page has no box for y, so the array's own height is carried over and cannot by itself
    // cause a rebuild.
    const TD3DVector newMin(minX, areaMin.y, Float(e.edIArrvonz));
    const float maxX = Float(e.edIArrbisx);
    const TD3DVector newMax(maxX, areaMax.y, Float(e.edIArrbisz));
    const std::int32_t newCountX = Int(e.edIArrAnzX);
    const std::int32_t newCountZ = Int(e.edIArrAnzZ);
    const TD3DVector newSway = Vector(e.edvMaxx, e.edvMaxy, e.edvMaxz);
    const D3DCOLORVALUE newColour = Colour(e.edIArrclr, e.edIArrclg, e.edIArrclb, e.edIArrcla);
    // Read like the others (a bad box stops here), used only below.
    (void)Float(e.edIAsMaxX);
    (void)Float(e.edIAsMaxZ);

    const bool billboard = e.cbIABillboard->isChecked();
    // For example, raising the x count from 10 to 12 fails the first test and rebuilds, while
    // changing only the instance size or the colour stays in this branch.
    if (newCountX == countX && newCountZ == countZ && SameVector(newMin, areaMin) &&
        SameVector(newMax, areaMax) && billboard == ((flags & ArrayBillboard) != 0)) {
        if (newSize.x != size.x || newSize.y != size.y) array->SetInstanceSize(newSize);
        array->SetTextureScale(newU, newV);
        array->SetColor(newColour);
        array->SetSwayVelocity(newSway);
    } else {
        // Made anew, usually in the slot just freed; the boxes then show the
        // new array's values.
        flags = billboard ? std::uint8_t(flags | ArrayBillboard)
                          : std::uint8_t(flags & ~ArrayBillboard);
        // From here on the old pointer in array is stale; it must not be used until it is assigned
        // again from the new slot.
        e.Engine.RemoveObjectById(e.SelectedInfo.Id);
        const std::int32_t made =
            e.Engine.AddImageArray(newMin, newMax, newSway, newCountX, newCountZ, newSize, flags,
                                   "", ColorValueToARGB(newColour), 0.1f, 0.1f, 0);
        // With no new array there is nothing to write to, and array still holds the removed
        // object's address, so the function has to leave before the lines that use it.
        if (made < 0) return;
        array = e.Engine.ImageArrays[std::size_t(made)];
        array->SetTexture(texture);
        array->SetTextureScale(newU, newV);
        // The new array has its own id and slot. SelectedInfo and SelectedId must both follow
        // before ShowSelectedObject, which looks the object up by SelectedId.
        array->GetObjectInfo(e.SelectedInfo);
        SelectedId = e.SelectedInfo.Id;
        e.ShowSelectedObject();
    }
    // On the in-place path these boxes hold what was typed. After a rebuild ShowSelectedObject has
    // refilled them, so the new array's own fade and sway ranges are read and written back.
    array->FadeRange = Float(e.edIArrRange);
    const float swayX = Float(e.edIAsMaxX);
    array->SetSwayRange(swayX, Float(e.edIAsMaxZ));
}

// Equal counts and cell sizes let the terrain be adjusted in place; any other grid is built again
// with BuildGrid. The texture and normal map are set last so that they land on the grid in either
// case.
void ApplyTerrain(TFEdit& e, TD3DTerrain& terrain, std::int32_t texture, std::int32_t normalMap) {
    const std::int32_t cols = Int(e.edTFelderX);
    const std::int32_t rows = Int(e.edTFelderZ);
    const std::int32_t depth = Int(e.edTQuadPattern);
    const float w = Float(e.edTFelderW);
    const float h = Float(e.edTFelderH);
    const float tu = Float(e.edTtu);
    const float tv = Float(e.edTtv);
    const float height = Float(e.edTfHeight);
    // Cell sizes pass through text on their way to the box and back, hence the tolerance: a size
    // of 2 read back as 2.000001 keeps the grid, 2.5 rebuilds it.
    if (cols == terrain.Cols && rows == terrain.Rows &&
        std::fabs(w - terrain.CellSizeX) <= TerrainEps &&
        std::fabs(h - terrain.CellSizeZ) <= TerrainEps) {
        // Each setter runs only when its value really differs, so pressing OK with unchanged boxes
        // does not touch height, quadtree or tiling.
        if (std::fabs(terrain.HeightScale - height) > TerrainEps) terrain.SetHeightScale(height);
        if (terrain.QuadTreeDepth != depth) terrain.SetQuadTree(depth, 0);
        if (std::fabs(tu - terrain.TileU) > TerrainEps ||
            std::fabs(tv - terrain.TileV) > TerrainEps)
            terrain.SetTiling(tu, tv);
    } else {
        // The grid's counts are bytes: anything else is a range error before
        // anything is built. A rebuild leaves no quadtree.
        const std::uint8_t c = CheckedNarrow<std::uint8_t>(cols);
        const std::uint8_t r = CheckedNarrow<std::uint8_t>(rows);
        terrain.BuildGrid(c, r, w, h, -1, tu, tv, e.cbCenter->isChecked(), height);
    }
    // A negative number means no texture was loaded; the terrain then keeps the one it has, unlike
    // an X-model object, whose own texture is cleared.
    if (texture >= 0) terrain.SetTexture(texture);
    if (normalMap >= 0) terrain.SetNormalMap(normalMap);
}

void ApplyParticles(TFEdit& e, TParticlesystem& system, std::int32_t texture) {
    // New particles take the new values; the living ones keep theirs.
    TParticleSettings& s = system.Settings;
    // The boxes are written straight into the system's settings, without locals. A bad box
    // therefore leaves the fields above it changed and those below it as they were.
    s.EmitRadius = Float(e.edREmitter);
    s.ParticleLife = Float(e.edPLife);
    s.EmitRate = Float(e.edPBrate);
    s.MaxParticles = Int(e.edPMax);
    if (texture >= 0) system.SetTexture(texture);
    s.MinVelocity = Vector(e.edvStartMinx, e.edvStartMiny, e.edvStartMinz);
    s.MaxVelocity = Vector(e.edvStartMaxx, e.edvStartMaxy, e.edvStartMaxz);
    s.Acceleration = Vector(e.edax, e.eday, e.edaz);
    s.SpinSpeed = Float(e.edvRad);
    s.StartSize[0] = Float(e.edSizeStartx);
    s.StartSize[1] = Float(e.edSizeStarty);
    s.EndSize[0] = Float(e.edSizeEndx);
    s.EndSize[1] = Float(e.edSizeEndy);
    s.StartColor = Colour(e.edClrStartr, e.edClrStartg, e.edClrStartb, e.edClrStarta);
    s.EndColor = Colour(e.edClrEndr, e.edClrEndg, e.edClrEndb, e.edClrEnda);
    // The emitter's own rule for values beyond its range, which it applies
    // only when it is made: such a value gets its default, and the boxes
    // that held one are named.
    const std::vector<std::string> replaced = ReplaceUnsetParticleSettings(s);
    // An empty list means every value was within range, and no message is needed.
    if (replaced.empty()) return;
    // Translates field names into the labels the user sees. For EmitRadius and SpinSpeed the
    // message ends in "Radius Emitter, vRot"; a field without an entry appears under its own name.
    static const std::map<std::string, std::string> captions = {
        {"EmitRadius", "Radius Emitter"}, {"MinVelocity", "vStartMin"},
        {"MaxVelocity", "vStartMax"},     {"Acceleration", "a"},
        {"SpinSpeed", "vRot"},            {"EmitRate", "Burstrate"}};
    std::string names;
    for (const std::string& field : replaced) {
        const auto caption = captions.find(field);
        names += (names.empty() ? "" : ", ") +
                 (caption == captions.end() ? field : caption->second);
    }
    // The settings already hold the defaults at this point, but the boxes still show the typed
    // numbers until ShowSelectedObject runs, which OkClick does next.
    ShowMessage("Out of range (beyond 1000000), set to the default: " + names);
}

void ApplyLight(TFEdit& e) {
    // SelectedLight comes from a list row and is -1 when no row is current. The negative test must
    // come first, because the cast would turn -1 into a huge index.
    if (e.SelectedLight < 0 || std::size_t(e.SelectedLight) >= e.Engine.LightSources.size()) return;
    TLightSource& light = e.Engine.LightSources[std::size_t(e.SelectedLight)];
    // The record's three ranges in order: maximum, minimum, radius.
    light.Range = Float(e.edLRadius);
    light.Position = Vector(e.edLPx, e.edLPy, e.edLPz);
    // The pairing crosses the names: edRMin belongs to OuterAngle and edRMax to InnerAngle.
    // ShowSelectedObject fills them the same way, and changing only one side would swap the two
    // angles on every OK.
    light.OuterAngle = Float(e.edRMin);
    light.InnerAngle = Float(e.edRMax);
    light.Diffuse = Colour(e.edLDR, e.edLDG, e.edLDB, e.edLDA);
    light.Ambient = Colour(e.edLAR, e.edLAG, e.edLAB, e.edLAA);
    light.Specular = Colour(e.edLSR, e.edLSG, e.edLSB, e.edLSA);
}

}  // namespace

void TFEdit::ApplyEdits() {
    TRenderobject* object = SelectedObject();
    // SelectedObject looks up ShownId, while the decode takes SelectedId and refreshes
    // SelectedInfo, from which the switch below gets its kind and slot.
    if (!object || !Engine.DecodeObjectId(SelectedId, SelectedInfo)) {
        hide();
        return;
    }
    // The nine placement boxes are read before the object is touched, so a bad number in one of
    // them leaves its placement unchanged.
    EditPosition = Vector(edPx, edPy, edPz);
    EditRotation = Vector(edRotx, edRoty, edRotz);
    const TD3DVector scale = Vector(edScalex, edScaley, edScalez);
    const std::int32_t texture =
        Engine.LoadTexture(edTextureC->text().toStdString(), false, TColor(-1));
    const std::int32_t normalMap =
        Engine.LoadTexture(edTextureN->text().toStdString(), false, TColor(-1));
    // Placement is set for every kind. A particle system's scale and rotation rows are hidden, but
    // their boxes were filled by ShowSelectedObject, so its own values go back.
    object->SetPosition(EditPosition);
    object->SetScale(scale);
    object->SetRotation(EditRotation);

    const std::int32_t index = SelectedInfo.Index;
    switch (SelectedInfo.Kind) {
        case 1:
            if (TEngine::IsValidSlot(&Engine.D3DObjects, index))
                ApplyModel(*this, *Engine.D3DObjects[std::size_t(index)], texture, normalMap);
            break;
        case 2:
            if (TEngine::IsValidSlot(&Engine.MD2Objects, index)) {
                TD3DMD2& md2 = *Engine.MD2Objects[std::size_t(index)];
                // A name that does not load leaves the MD2 object's texture alone.
                if (texture >= 0) md2.SetTexture(texture);
                if (normalMap >= 0) md2.SetNormalMap(normalMap);
            }
            break;
        case 5:
            // A rebuild inside this call removes the object that the local pointer object refers
            // to, so nothing after the switch may use that pointer.
            if (TEngine::IsValidSlot(&Engine.ImageArrays, index)) ApplyImageArray(*this, texture);
            break;
        case 9:
            if (TEngine::IsValidSlot(&Engine.Terrains, index))
                ApplyTerrain(*this, *Engine.Terrains[std::size_t(index)], texture, normalMap);
            break;
        case 12:
            if (TEngine::IsValidSlot(&Engine.ParticleSystems, index))
                ApplyParticles(*this, *Engine.ParticleSystems[std::size_t(index)], texture);
            break;
        default:
            break;  // images and the rest: placement only
    }
    // The light boxes are applied whatever kind is selected, and last, so a bad box on the
    // object's page stops before any light changes.
    ApplyLight(*this);
}

// ---- Buttons ------------------------------------------------------------------------

void TFEdit::bLoadTexCClick() {
    if (!OpenDlg.Execute(this)) return;
    edTextureC->setText(QString::fromStdString(OpenDlg.FileName));
    // This applies every box of the window, not just the new name, so other edits typed but not
    // yet confirmed take effect too.
    ApplyEdits();
}

void TFEdit::bLoadNormalMapClick() {
    if (!OpenDlg.Execute(this)) return;
    edTextureN->setText(QString::fromStdString(OpenDlg.FileName));
    ApplyEdits();
}

// The timer watches the engine's last pick from here on while the button
// is down.
void TFEdit::bPlaceClick() {
    // Storing the present pick as the baseline keeps Timer1Timer from moving the object to a point
    // that was picked before the button was pressed.
    PlacePoint = Engine.LastPick.Point;
}

// ---- Check boxes ----------------------------------------------------------------------

void TFEdit::cbBoundsClick() {
    // ShowSelectedObject sets this box from the object's own flag, so a change that comes from
    // there only writes the same value back.
    if (TRenderobject* o = SelectedObject()) o->ShowBoundingBox(cbBounds->isChecked());
}

void TFEdit::cbSphereClick() {
    if (TRenderobject* o = SelectedObject()) o->ShowBoundingSphere(cbSphere->isChecked());
}

void TFEdit::cbStatistikClick() {
    if (TRenderobject* o = SelectedObject()) o->EnableDebugText(cbStatistik->isChecked());
}

void TFEdit::cbWireFrameClick() {
    if (TRenderobject* o = SelectedObject()) o->SetWireframe(cbWireFrame->isChecked());
}

void TFEdit::cbVisibleClick() {
    if (TRenderobject* o = SelectedObject()) o->Visible = cbVisible->isChecked();
}

void TFEdit::cbCenterCamClick() {
    TRenderobject* o = SelectedObject();
    if (!o) return;
    if (cbCenterCam->isChecked()) {
        Engine.CenterCameraOn(1, nullptr, 0.1f, 100.0f, SelectedId);
        // The object's box is widened by 10 on each side before it joins the world box: an extent
        // of 0 to 2 becomes -10 to 12. The world box only grows here and is not shrunk again when
        // the box is unchecked.
        const TD3DVector grow(10, 10, 10);
        TBoundingBox box = o->WorldBox;
        box.Min = VecSub(box.Min, grow);
        box.Max = VecAdd(box.Max, grow);
        WorldBox = BoxUnion(WorldBox, box);
    } else {
        // The middle is Min plus half the extent: from -10 to 30 gives -10 + 40 * 0.5 = 10. The
        // camera then gets this point instead of an object, hence the id -1.
        const TD3DVector centre =
            VecAdd(WorldBox.Min, VecScale(VecSub(WorldBox.Max, WorldBox.Min), 0.5f));
        Engine.CenterCameraOn(1, &centre, 0.1f, 1000.0f, -1);
    }
}

// The terrain and image-array boxes act only on an object of their kind.
std::int32_t TFEdit::SelectedSlot(std::uint8_t kind) const {
    TObjectInfo info;
    // Callers index their list with the result and make no check but for a negative one, so -1 has
    // to cover no selection, an id that does not decode and an object of another kind. The local
    // info leaves SelectedInfo untouched.
    if (!SelectedObject() || !Engine.DecodeObjectId(ShownId, info) || info.Kind != kind) return -1;
    return info.Index;
}

void TFEdit::cbCenterClick() {
    const std::int32_t i = SelectedSlot(9);
    // Takes effect at once, without ApplyEdits. ApplyTerrain reads the same box again only when it
    // has to rebuild the grid.
    if (i >= 0) Engine.Terrains[std::size_t(i)]->SetCentered(cbCenter->isChecked());
}

void TFEdit::cbShowBlockBoundsClick() {
    const std::int32_t i = SelectedSlot(9);
    if (i >= 0) Engine.Terrains[std::size_t(i)]->SetShowBlockBoxes(cbShowBlockBounds->isChecked());
}

void TFEdit::cbShowQuadBoundsClick() {
    const std::int32_t i = SelectedSlot(9);
    if (i >= 0) Engine.Terrains[std::size_t(i)]->ShowQuadTreeBoxes(cbShowQuadBounds->isChecked());
}

void TFEdit::cbTRenderFieldsClick() {
    const std::int32_t i = SelectedSlot(9);
    if (i >= 0) Engine.Terrains[std::size_t(i)]->DrawCells = cbTRenderFields->isChecked();
}

void TFEdit::cbIALightingClick() {
    // The array's own flag, not its shared image's.
    const std::int32_t i = SelectedSlot(5);
    if (i >= 0) Engine.ImageArrays[std::size_t(i)]->SetSpecular(cbIALighting->isChecked());
}

void TFEdit::cbIAShowBoundsClick() {
    const std::int32_t i = SelectedSlot(5);
    if (i >= 0) Engine.ImageArrays[std::size_t(i)]->ShowInstanceBounds(cbIAShowBounds->isChecked());
}
