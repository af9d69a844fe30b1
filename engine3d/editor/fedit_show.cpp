// Showing the selected object: the pages filled from it, the object tree,
// the timer's refresh, the animation panel and the window's own events.
#include "engine3d/editor/fedit.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/editor/editnumbers.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <optional>

namespace {

// Turns a slot number into a pointer, or null when IsValidSlot rejects it, so that callers can
// look up and test in a single if.
template <class T>
T* Slot(const std::vector<T*>& list, std::int32_t index) {
    return TEngine::IsValidSlot(&list, index) ? list[std::size_t(index)] : nullptr;
}

// A slot that is not valid gives an empty name rather than an error, which leaves the label or box
// blank.
template <class T>
std::string ResourceName(const std::vector<T*>& list, std::int32_t index) {
    T* r = Slot(list, index);
    return r ? r->GetName() : std::string();
}

// fromStdString takes the bytes as UTF-8, so names with other encodings would not show as written.
QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Takes box and value pairs so that each page can list its fields as a table. Whole numbers go
// through IntText instead and are set separately.
void SetFloats(std::initializer_list<std::pair<QLineEdit*, double>> boxes) {
    for (const auto& [box, value] : boxes) {
        box->setText(FloatText(value));
        box->setCursorPosition(0);  // a long number shows its leading digits
    }
}

}  // namespace

// Looks the object up by id on every call instead of keeping a pointer, so one that has been
// removed comes back as null. It uses ShownId, the object the boxes describe, which can differ
// from SelectedId until ShowSelectedObject has run.
TRenderobject* TFEdit::SelectedObject() const {
    return ShownId < 0 ? nullptr : Engine.GetRenderObject(ShownId);
}

TXFile* TFEdit::SelectedModel() const {
    // Only kind 1 has its model in XFiles; for another kind the same slot number would point into
    // the wrong list.
    if (SelectedInfo.Kind != 1) return nullptr;
    TD3DObject* o = Slot(Engine.D3DObjects, SelectedInfo.Index);
    return o ? Slot(Engine.XFiles, o->GetModelIndex()) : nullptr;
}

TXFile* TFEdit::SelectedSkinnedModel() const {
    TXFile* model = SelectedModel();
    // Everything that touches tracks, pause or the slider goes through this Mode test, so those
    // handlers do nothing for plain models.
    return model && model->Mode == 2 ? model : nullptr;
}

// The scale and rotation rows of the Transform page and the normal-map row
// of the Material page, which a particle system has no use for.
void TFEdit::ShowScaleRows(bool shown) {
    // Hiding the widgets does not clear their text, and ApplyEdits still reads the boxes, so they
    // must hold valid numbers even while hidden.
    QWidget* const rows[] = {lbScale, edScalex, edScaley, edScalez,   lbRotation,    edRotx,
                             edRoty,  edRotz,   Label5,   edTextureN, bLoadNormalMap};
    for (QWidget* w : rows) w->setVisible(shown);
}

// ---- The engine's and the game's picks -------------------------------------------

void TFEdit::EnginePick(const TCollisionInfo& hit) {
    // The engine's picks count only while the middle button is held; FormMouseUp and FormShow
    // clear that state.
    if (!MouseState.MiddleDown) return;
    SelectedId = hit.Info.Id;
    // Opening the window runs FormShow, which shows the selection itself. On a window already open
    // show() would change nothing, so the pages are refilled directly.
    if (isHidden())
        show();
    else
        ShowSelectedObject();
}

bool TFEdit::GamePick(std::int32_t id, std::int32_t subset, const TD3DVector& point) {
    SelectedId = id;
    SelectedSubset = subset;
    // Kept for btAddPSysClick, which puts a new unlinked particle system at this point.
    PickPoint = point;
    // Showing the object comes first, so that an id that names nothing returns false without
    // opening the window.
    if (!ShowSelectedObject()) return false;
    show();
    return true;
}

// ---- Showing the selection ---------------------------------------------------------

bool TFEdit::ShowSelectedObject() {
    // 1, 2: an id that names no object, or does not decode, closes the window.
    TRenderobject* object = Engine.GetRenderObject(SelectedId);
    if (!object || !Engine.DecodeObjectId(SelectedId, SelectedInfo)) {
        // Cleared before close() so that a handler running while the window closes finds no object
        // through SelectedObject.
        ShownId = -1;
        close();
        return false;
    }
    // Must be set before any check box changes below, because their handlers reach the object
    // through ShownId and would otherwise act on the previous one.
    ShownId = SelectedId;
    // 3
    btSave->setEnabled(SelectedInfo.Kind == 1);
    EditPosition = EditScale = EditRotation = TD3DVector{0, 0, 0};
    lbIdentifier->setText(IntText(SelectedId));
    // The link choice refers to the selected object, so it does not carry over to the next one.
    cbLink->setChecked(false);
    lbObjekt->clear();
    lbIndex->clear();
    lbDatei->clear();
    // 4
    ShowScaleRows(true);
    // Everything that belongs to a single kind is hidden first; the switch below then reveals only
    // what the present kind needs.
    cbAllSubsets->setVisible(false);
    for (QWidget* panel : {PParticle, PTerrain, PImageArray, PXFile}) panel->setVisible(false);
    // 5
    const TKamera* camera =
        Engine.CurrentCamera >= 0 && std::size_t(Engine.CurrentCamera) < Engine.Cameras.size()
            ? Engine.Cameras[std::size_t(Engine.CurrentCamera)]
            : nullptr;
    // Checked only when the current camera is in mode 1 and its target matches both kind and slot,
    // since a slot number alone is not unique across kinds.
    cbCenterCam->setChecked(camera && camera->Mode == 1 &&
                            camera->TargetKind == SelectedInfo.Kind &&
                            camera->TargetIndex == SelectedInfo.Index);
    // 6: each check box acts on the object as it changes; a handler may
    // have removed it, so it is looked up again after each.
    auto still = [this] { return SelectedObject() != nullptr; };
    // All five flags are copied before the first setChecked: once a handler has run, object may be
    // stale and is not read again until the new lookup.
    const bool box = object->ShowBox, sphere = object->ShowSphere, text = object->ShowDebugText,
               wireframe = object->Wireframe, visible = object->Visible;
    cbBounds->setChecked(box);
    cbSphere->setChecked(sphere);
    cbStatistik->setChecked(text);
    cbWireFrame->setChecked(wireframe);
    cbVisible->setChecked(visible);
    object = SelectedObject();
    if (!object) return false;
    EditPosition = object->GetPosition();
    EditScale = object->GetScale();
    EditRotation = object->GetRotation();
    lbIndex->setText(IntText(SelectedInfo.Index));
    lbVertices->setText(IntText(object->RenderResult));
    const std::string textureName =
        object->TextureIndex >= 0 ? ResourceName(Engine.Textures, object->TextureIndex) : "";
    // Filled only for kinds 2 and 9. For every other kind, X models included, the normal-map box
    // is left empty.
    std::string normalMapName;

    // 7
    const std::int32_t index = SelectedInfo.Index;
    switch (SelectedInfo.Kind) {
        case 1:
            if (TD3DObject* o = Slot(Engine.D3DObjects, index)) {
                lbObjekt->setText(QStringLiteral("D3DObject"));
                cbAllSubsets->setVisible(true);
                TXFile* model = Slot(Engine.XFiles, o->GetModelIndex());
                if (model) lbDatei->setText(Text(model->GetName()));
                if (model && model->Mode == 2) ShowSkinnedModel(*model);
            }
            break;
        case 2:
            if (TD3DMD2* o = Slot(Engine.MD2Objects, index)) {
                lbObjekt->setText(QStringLiteral("D3DMD2"));
                // The index is negative when the object has no model; the file label then stays
                // cleared.
                if (o->GetModelIndex() >= 0)
                    lbDatei->setText(Text(ResourceName(Engine.MD2Models, o->GetModelIndex())));
                if (o->NormalMapIndex >= 0)
                    normalMapName = ResourceName(Engine.Textures, o->NormalMapIndex);
            }
            break;
        case 4:
            if (Slot(Engine.Images, index)) lbObjekt->setText(QStringLiteral("D3DImage"));
            break;
        case 5:
            if (TImageArray* o = Slot(Engine.ImageArrays, index)) ShowImageArray(*o);
            break;
        case 9:
            if (TD3DTerrain* o = Slot(Engine.Terrains, index)) {
                ShowTerrain(*o);
                if (o->NormalMapIndex >= 0)
                    normalMapName = ResourceName(Engine.Textures, o->NormalMapIndex);
            }
            break;
        case 12:
            if (TParticlesystem* o = Slot(Engine.ParticleSystems, index)) ShowParticles(*o);
            break;
        default:
            // Kinds without a page hide the window, and the false result keeps GamePick from
            // opening it again.
            hide();
            return false;
    }
    // The kind's check boxes act on the object too.
    if (!still()) return false;

    // 8
    {
        // lbLightsClick calls ShowSelectedObject itself, so an unblocked row change could lead
        // straight back into this function.
        const QSignalBlocker block(lbLights);
        lbLights->clear();
        for (std::size_t i = 0; i < Engine.LightSources.size(); ++i)
            lbLights->addItem(QStringLiteral("Light") + IntText(std::int64_t(i)));
        // Row numbers equal indices into LightSources, which is what lbLightsClick relies on when
        // it stores the current row.
        lbLights->setCurrentRow(SelectedLight);
    }
    // The same range test as in ApplyLight: with no valid light the boxes keep their old text, and
    // ApplyLight ignores them.
    if (SelectedLight >= 0 && std::size_t(SelectedLight) < Engine.LightSources.size()) {
        const TLightSource& l = Engine.LightSources[std::size_t(SelectedLight)];
        SetFloats({{edLRadius, l.Range},
                   {edLPx, l.Position.x},
                   {edLPy, l.Position.y},
                   {edLPz, l.Position.z},
                   // The record's ranges: maximum, then minimum.
                   {edRMin, l.OuterAngle},
                   {edRMax, l.InnerAngle},
                   {edLDR, l.Diffuse.r},
                   {edLDG, l.Diffuse.g},
                   {edLDB, l.Diffuse.b},
                   {edLDA, l.Diffuse.a},
                   {edLAR, l.Ambient.r},
                   {edLAG, l.Ambient.g},
                   {edLAB, l.Ambient.b},
                   {edLAA, l.Ambient.a},
                   {edLSR, l.Specular.r},
                   {edLSG, l.Specular.g},
                   {edLSB, l.Specular.b},
                   {edLSA, l.Specular.a}});
    }

    // 9
    SetFloats({{edPx, EditPosition.x},
               {edPy, EditPosition.y},
               {edPz, EditPosition.z},
               {edRotx, EditRotation.x},
               {edRoty, EditRotation.y},
               {edRotz, EditRotation.z},
               {edScalex, EditScale.x},
               {edScaley, EditScale.y},
               {edScalez, EditScale.z}});
    // ApplyEdits loads the textures again by these names, so the two boxes are input as well as
    // display.
    edTextureC->setText(Text(textureName));
    edTextureN->setText(Text(normalMapName));
    update();
    return true;
}

void TFEdit::ShowSkinnedModel(TXFile& model) {
    PXFile->setVisible(true);
    // Taken before the lists are cleared, so the chosen track survives a refresh. With no current
    // row the index is -1, and max turns it into 0.
    const int remembered = std::max(cbXTracks->currentIndex(), 0);
    {
        // The lists refill quietly; their change handlers run once below.
        const QSignalBlocker b1(cbXAnimationset), b2(cbXAnimations), b3(cbXTracks);
        cbXAnimationset->clear();
        cbXAnimations->clear();
        cbXTracks->clear();
        // Starting from an empty record ensures that no sets or tracks of the previously shown
        // model remain in it.
        AnimationInfo = TSMAnimInfo{};
        model.GetAnimationInfo(AnimationInfo);
        // The rows are added in the order of Sets, and the tracks below likewise, so the handlers
        // can use a row number directly as an index into AnimationInfo.
        for (const TSMAnimSet& set : AnimationInfo.Sets) cbXAnimationset->addItem(Text(set.Name));
        for (std::size_t t = 0; t < AnimationInfo.Tracks.size(); ++t)
            cbXTracks->addItem(IntText(std::int64_t(t)));
        // With track 2 remembered and a new model that has only tracks 0 and 1, the choice falls
        // back to 0. On an empty list Qt keeps the index at -1.
        cbXTracks->setCurrentIndex(remembered < cbXTracks->count() ? remembered : 0);
    }
    // Needs AnimationInfo and all lists to be filled. It selects the track's animation set and
    // calls cbXAnimationsetChange in turn, so one call brings the whole panel up to date.
    cbXTracksChange();
    btPause->setChecked(false);
    // Called directly because unchecking a box that is already off sends no signal. Showing a
    // skinned model therefore always lets its animation run.
    btPauseClick();
}

void TFEdit::ShowImageArray(TImageArray& a) {
    lbObjekt->setText(QStringLiteral("D3DImageArray"));
    PImageArray->setVisible(true);
    TD3DVector areaMin{}, areaMax{}, sway{};
    D3DXVECTOR2 size{};
    std::int32_t countX = 0, countZ = 0;
    float u = 0, v = 0, swayX = 0, swayZ = 0;
    std::uint8_t flags = 0;
    D3DCOLORVALUE colour{};
    // Fills the variables above by reference, in the same order as in ApplyImageArray, which
    // compares the boxes with a fresh copy of these values.
    a.GetParams(areaMin, areaMax, sway, size, countX, countZ, u, v, flags, colour, swayX, swayZ);
    SetFloats({{edIArrSizeX, size.x},
               {edIArrSizeY, size.y},
               {edIArrTRepeatx, u},
               {edIArrTRepeaty, v},
               {edIArrvonx, areaMin.x},
               {edIArrvonz, areaMin.z},
               {edIArrbisx, areaMax.x},
               {edIArrbisz, areaMax.z},
               {edvMaxx, sway.x},
               {edvMaxy, sway.y},
               {edvMaxz, sway.z},
               {edIArrclr, colour.r},
               {edIArrclg, colour.g},
               {edIArrclb, colour.b},
               {edIArrcla, colour.a},
               {edIAsMaxX, swayX},
               {edIAsMaxZ, swayZ},
               {edIArrRange, a.FadeRange}});
    edIArrAnzX->setText(IntText(countX));
    edIArrAnzZ->setText(IntText(countZ));
    // Each check box shows one bit: flags of 40 are 32 + 8, so lighting and billboard are checked
    // and random is not.
    cbIARandom->setChecked((flags & 2) != 0);
    cbIALighting->setChecked((flags & 8) != 0);
    cbIABillboard->setChecked((flags & 32) != 0);
    cbIAShowBounds->setChecked(a.InstanceBoundsShown);
}

void TFEdit::ShowTerrain(TD3DTerrain& t) {
    lbObjekt->setText(QStringLiteral("D3DTerrain"));
    PTerrain->setVisible(true);
    // Changing this box runs cbCenterClick, which hands the terrain the value it already has.
    cbCenter->setChecked(t.Centered);
    edTFelderX->setText(IntText(t.Cols));
    edTFelderZ->setText(IntText(t.Rows));
    SetFloats({{edTFelderW, t.CellSizeX},
               {edTFelderH, t.CellSizeZ},
               {edTtu, t.TileU},
               {edTtv, t.TileV},
               {edTfHeight, t.HeightScale}});
    edTQuadPattern->setText(IntText(t.QuadTreeDepth));
    cbTRenderFields->setChecked(t.DrawCells);
    cbShowQuadBounds->setChecked(t.ShowNodeBoxes);
    cbShowBlockBounds->setChecked(t.ShowBlockBoxes);
    lbLayer->clear();
    // Layer 0 is the ground itself, so three layers are listed as Baselayer, Layer 1 and Layer 2.
    for (std::uint8_t i = 0; i < t.LayerCount(); ++i)
        lbLayer->addItem(i == 0 ? QStringLiteral("Baselayer")
                                : QStringLiteral("Layer ") + IntText(i));
}

void TFEdit::ShowParticles(TParticlesystem& p) {
    PParticle->setVisible(true);
    lbObjekt->setText(QStringLiteral("D3DParticles"));
    const TParticleSettings& s = p.Settings;
    edPMax->setText(IntText(s.MaxParticles));
    SetFloats({{edREmitter, s.EmitRadius},      {edPBrate, s.EmitRate},
               {edPLife, s.ParticleLife},       {edvStartMinx, s.MinVelocity.x},
               {edvStartMiny, s.MinVelocity.y}, {edvStartMinz, s.MinVelocity.z},
               {edvStartMaxx, s.MaxVelocity.x}, {edvStartMaxy, s.MaxVelocity.y},
               {edvStartMaxz, s.MaxVelocity.z}, {edax, s.Acceleration.x},
               {eday, s.Acceleration.y},        {edaz, s.Acceleration.z},
               {edvRad, s.SpinSpeed},           {edSizeStartx, s.StartSize[0]},
               {edSizeStarty, s.StartSize[1]},  {edSizeEndx, s.EndSize[0]},
               {edSizeEndy, s.EndSize[1]},      {edClrStartr, s.StartColor.r},
               {edClrStartg, s.StartColor.g},   {edClrStartb, s.StartColor.b},
               {edClrStarta, s.StartColor.a},   {edClrEndr, s.EndColor.r},
               {edClrEndg, s.EndColor.g},       {edClrEndb, s.EndColor.b},
               {edClrEnda, s.EndColor.a}});
    // ShowSelectedObject has shown these rows before its switch, so hiding them has to happen
    // here, and the next selection brings them back.
    ShowScaleRows(false);
}

// ---- The object tree -----------------------------------------------------------------

void TFEdit::FillObjectTree() {
    // Clearing and refilling can change the current item, and TreeViewChanging would take that for
    // a new selection.
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    // Kinds 1 and 2 name their model after the id.
    auto root = [this](const char* caption, const auto& list, auto modelName) {
        // Passing the tree as parent hands it the node, so clear() above also deletes the nodes of
        // the previous filling.
        auto* node = new QTreeWidgetItem(TreeView, QStringList(QString::fromLatin1(caption)));
        for (auto* o : list) {
            // A removed object leaves an empty slot in its list, which is skipped.
            if (!o) continue;
            TObjectInfo info;
            o->GetObjectInfo(info);
            QString text = IntText(info.Id);
            // An empty optional means no brackets at all, while an empty name still gives "17 ()".
            // TreeViewChanging depends on the id coming first.
            if (const std::optional<std::string> name = modelName(*o))
                text += Text(" (" + *name + ")");
            new QTreeWidgetItem(node, QStringList(text));
        }
    };
    auto none = [](const TRenderobject&) { return std::optional<std::string>(); };
    root("D3DObject", Engine.D3DObjects,
         [](const TD3DObject& o) { return std::optional<std::string>(o.ModelName); });
    root("D3DMD2", Engine.MD2Objects, [this](const TD3DMD2& o) {
        return std::optional<std::string>(ResourceName(Engine.MD2Models, o.GetModelIndex()));
    });
    root("D3DParticles", Engine.ParticleSystems, none);
    root("D3DTerrain", Engine.Terrains, none);
    root("D3DImage", Engine.Images, none);
    root("D3DImageArray", Engine.ImageArrays, none);
}

void TFEdit::TreeViewChanging(QTreeWidgetItem* node) {
    // The caption nodes have no parent and name no object, so choosing one changes nothing.
    if (!node || !node->parent()) return;
    QString text = node->text(0);
    // The first bracket is the one FillObjectTree added, even if the model name contains others:
    // "17 (tree.x)" is cut to "17 ", trimmed and read as 17.
    const qsizetype bracket = text.indexOf('(');
    if (bracket >= 0) text = text.left(bracket);
    SelectedId = TextToInt(text.trimmed());
    ShowSelectedObject();
}

// ---- The timer and the animation panel -------------------------------------------------

void TFEdit::Timer1Timer() {
    TRenderobject* object = SelectedObject();
    if (!object) return;
    // 1
    lbVertices->setText(IntText(object->RenderResult));
    // 2, 3
    if (SelectedInfo.Kind == 12) {
        if (TParticlesystem* p = Slot(Engine.ParticleSystems, SelectedInfo.Index)) {
            lbAnzPartikel->setText(IntText(p->GetParticleCount()));
            // Draws the label at once instead of waiting for the next paint event.
            lbAnzPartikel->repaint();
        }
    } else if (TXFile* model = SelectedSkinnedModel()) {
        const double p = model->GetAnimationProgress(0);
        lbAPeriod->setText(QStringLiteral("Period: ") + FloatText(p));
        // Marks the coming slider move as the timer's own. Without it tbAnimationChange would set
        // the track position from the rounded slider value on every tick.
        tbAnimationTag = -1;
        // Progress is scaled to the slider's range and rounded to the nearest step: 0.25 on a
        // slider up to 100 gives 25.
        tbAnimation->setValue(int(std::lround(p * tbAnimation->maximum())));
        // A position that did not change sends no change: the tag is cleared
        // either way.
        tbAnimationTag = 0;
    }
    // 4: placement.
    if (bPlace->isChecked()) {
        const TD3DVector& p = Engine.LastPick.Point;
        // Compared with the pick stored by bPlaceClick, so only a new point counts; picking
        // exactly the same coordinates again is not noticed.
        if (p.x != PlacePoint.x || p.y != PlacePoint.y || p.z != PlacePoint.z) {
            PlacePoint = p;
            // The point goes through the position boxes because ApplyEdits takes the placement
            // from there, along with everything else typed in the window.
            SetFloats({{edPx, p.x}, {edPy, p.y}, {edPz, p.z}});
            // Released before ApplyEdits, so each press of the button places the object once.
            bPlace->setChecked(false);
            ApplyEdits();
        }
    }
}

void TFEdit::tbAnimationChange() {
    // Only a move by the user sets the animation's position; a tag of -1 means the timer moved the
    // slider.
    if (tbAnimationTag == 0) {
        TXFile* model = SelectedSkinnedModel();
        const int set = cbXAnimationset->currentIndex();
        if (model && set >= 0 && std::size_t(set) < AnimationInfo.Sets.size()) {
            // The slider is a share of the set's period: with a period of 4, position 25 of 100
            // gives 1. The result goes to track 0, the same track whose progress the timer shows.
            const double time = AnimationInfo.Sets[std::size_t(set)].Period * tbAnimation->value() /
                                tbAnimation->maximum();
            model->SetTrackPosition(0, time);
        }
    }
    // Cleared whichever way the move came, so that the next one by the user counts.
    tbAnimationTag = 0;
}

void TFEdit::btPauseClick() {
    if (TXFile* model = SelectedSkinnedModel()) model->SetPaused(btPause->isChecked());
}

void TFEdit::cbXAnimationsetChange() {
    const QSignalBlocker block(cbXAnimations);
    cbXAnimations->clear();
    // Back to the bare caption; the timer adds the number again at its next tick for a skinned
    // model.
    lbAPeriod->setText(QStringLiteral("Period: "));
    // A model without sets disables the list; the line after this block enables it again once a
    // model with sets is shown.
    if (AnimationInfo.Sets.empty()) {
        cbXAnimationset->setEnabled(false);
        return;
    }
    cbXAnimationset->setEnabled(true);
    const int set = cbXAnimationset->currentIndex();
    // The row is -1 when nothing is selected, for instance when a track names no valid set. The
    // animation list then stays empty.
    if (set < 0 || std::size_t(set) >= AnimationInfo.Sets.size()) return;
    for (const TSMAnimation& a : AnimationInfo.Sets[std::size_t(set)].Animations)
        cbXAnimations->addItem(Text(a.Name));
    if (cbXAnimations->count() > 0) cbXAnimations->setCurrentIndex(0);
}

void TFEdit::cbXTracksChange() {
    if (AnimationInfo.Tracks.empty()) {
        cbXTracks->setEnabled(false);
        return;
    }
    cbXTracks->setEnabled(true);
    const int track = cbXTracks->currentIndex();
    if (track < 0 || std::size_t(track) >= AnimationInfo.Tracks.size()) return;
    const TSMAnimTrack& t = AnimationInfo.Tracks[std::size_t(track)];
    {
        // The set is changed quietly and its handler called once below. If the row number stays
        // the same Qt sends no signal, yet the list of animations must still be refilled for a new
        // model.
        const QSignalBlocker block(cbXAnimationset);
        cbXAnimationset->setCurrentIndex(t.SetIndex);
    }
    cbXAnimationsetChange();
    edTWeight->setText(FloatText(t.Desc.Weight));
    edTSpeed->setText(FloatText(t.Desc.Speed));
    // The priority doubles as the row number: D3DXPRIORITY_LOW is 0 and D3DXPRIORITY_HIGH is 1,
    // matching the order in FormCreate and the test for row 1 in ApplyModel.
    cbTPriority->setCurrentIndex(int(t.Desc.Priority));
    cbTEnabled->setChecked(t.Desc.Enable != 0);
}

// ---- The window's own events ------------------------------------------------------------

void TFEdit::FormCreate() {
    // Negative means no object, so the handlers find nothing to act on before the first selection.
    ShownId = -1;
    // The order is fixed: row 0 must stay Low and row 1 High, because the row itself is used as
    // the priority.
    cbTPriority->addItem(QStringLiteral("Low"));
    cbTPriority->addItem(QStringLiteral("High"));
}

void TFEdit::FormShow() {
    // No button counts as held when the window opens, so EnginePick ignores picks until the middle
    // button is recorded as down again.
    MouseState.LeftDown = MouseState.RightDown = MouseState.MiddleDown = false;
    ShowSelectedObject();
    FillObjectTree();
    // Showing a selection that is gone closes the window again: the timer
    // runs only while the window is shown.
    if (isVisible()) Timer1->start();
    SelectedLight = 0;
}

void TFEdit::FormHide() {
    Timer1->stop();
}

void TFEdit::FormClose() {
    Timer1->stop();
    // With no sets or tracks left, the slider and list handlers do nothing until ShowSkinnedModel
    // fills the record again. Merely hiding the window keeps it.
    AnimationInfo = TSMAnimInfo{};
}

void TFEdit::FormMouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) MouseState.LeftDown = false;
    if (button == Qt::RightButton) MouseState.RightDown = false;
    // Ends the state that EnginePick requires, so later picks no longer change the selection.
    if (button == Qt::MiddleButton) MouseState.MiddleDown = false;
}

void TFEdit::OkClick() {
    ApplyEdits();
    // Reads everything back after applying, so the boxes show what the object really holds, such
    // as particle defaults that replaced values out of range.
    ShowSelectedObject();
}

void TFEdit::lbLightsClick() {
    SelectedLight = lbLights->currentRow();
    // Refills every page, not only the light's, so numbers typed but not yet applied are replaced
    // by the object's present values.
    ShowSelectedObject();
}
