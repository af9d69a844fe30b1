// The Add... factories through which the game, the shell and the scene
// objects create every scene object, and the small services around them.
#include "engine3d/core/engine.h"

#include "engine3d/core/dxsprite.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/pictures.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/sprites.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/paths.h"

#include <QImage>
#include <memory>
#include <stdexcept>

// The index returned by the latest factory that ended in Result: -1 before the first one and after
// one that failed. AddLight, AddLightSource, AddSkyDome and AddEnvMirror leave it alone.
std::int32_t LastObjectIndex = -1;

namespace {

// Every factory of a kind list ends here.
std::int32_t Result(std::int32_t index) {
    LastObjectIndex = index;
    return index;
}

// Frees the object in the slot and empties it. The list shrinks only if the slot was its last, so
// the indices of the other objects stay valid: in a list of five, dropping slot 4 shortens it to
// four, while dropping slot 2 leaves a null there. Deleting a null does nothing, so a factory may
// call this before its object was stored.
template <class T>
void DropSlot(std::vector<T*>& list, std::int32_t slot) {
    delete list[std::size_t(slot)];
    list[std::size_t(slot)] = nullptr;
    if (std::size_t(slot) + 1 == list.size()) list.pop_back();
}

// Bitmap frames of sprites become textures named with a number that never
// repeats in a run, so that two made at once never share an image.
std::string NextSpriteFrameName() {
    static std::uint64_t counter = 0;
    return "Sprite(" + std::to_string(++counter) + ")";
}

// The build runs in the slot; one that fails or raises leaves the slot
// empty again (the last slot of the list goes).
template <class Build>
std::int32_t PlaceTerrain(TEngine& e, const D3DVECTOR& position, std::uint8_t infoTag,
                          const std::string& textureName, Build&& build) {
    std::int32_t slot = TEngine::PlaceInList(e.Terrains, static_cast<TD3DTerrain*>(nullptr));
    TD3DTerrain* terrain = ObjectClasses().Terrain(position, infoTag, slot);
    e.Terrains[std::size_t(slot)] = terrain;
    std::int32_t texture = textureName.empty() ? -1 : e.LoadTexture(textureName, false, 0);
    bool built = false;
    // A build can fail by returning false or by raising. Both leave built false, so one exit below
    // serves them; only the raised error has a text to log.
    try {
        built = build(*terrain, texture);
    } catch (const std::exception& error) {
        if (e.OnLogText) e.OnLogText(error.what());
    }
    if (!built) {
        // The half-built terrain is freed here. Logging comes only after this exit, so
        // RemoveLoggedObjects never meets a terrain that failed.
        DropSlot(e.Terrains, slot);
        return Result(-1);
    }
    e.LogObject(9, slot);
    return Result(slot);
}

// The image is made in its slot and given its animations there; an image
// whose set-up raises (a texture that did not load, values out of range) is
// freed and leaves its slot empty again.
template <class Frames>
std::int32_t PlaceImage(TEngine& e, const D3DVECTOR& position, const D3DVECTOR& rotation,
                        float width, float height, std::uint8_t lastOption,
                        std::uint8_t billboardMode, bool specular, bool twoSided, bool pickable,
                        std::uint8_t anchor, std::uint8_t blendMode, std::int32_t repeatU,
                        std::int32_t repeatV, D3DCOLOR colour, Frames&& addFrames) {
    // The slot is taken outside the try so that the handler knows which one to drop. If making the
    // image itself raises, the slot still holds null and DropSlot has nothing to free.
    std::int32_t slot = TEngine::PlaceInList(e.Images, static_cast<TD3DImage*>(nullptr));
    try {
        TD3DImage* image =
            ObjectClasses().Image(slot, width, height, position, rotation, lastOption, specular,
                                  twoSided, billboardMode, colour, blendMode, anchor);
        // Stored before the frames are added: from here on an exception out of SetTextureScale or
        // addFrames frees the image through DropSlot.
        e.Images[std::size_t(slot)] = image;
        image->UserByte = lastOption;
        image->Pickable = pickable;
        image->SetTextureScale(float(repeatU), float(repeatV));
        addFrames(*image, slot);
    } catch (const std::exception& error) {
        if (e.OnLogText) e.OnLogText(std::string("AddImage: ") + error.what());
        DropSlot(e.Images, slot);
        return Result(-1);
    }
    e.LogObject(4, slot);
    return Result(slot);
}

// A frame record: mode, then frame count, columns, rows and speed (images
// and sprites alike).
template <class Owner>
void AddFrame(Owner& owner, const TAnimInfo& f, std::int32_t texture) {
    owner.AddAnimation(texture, f.Kind, f.V4, f.V1, f.V2, f.V3);
}

}  // namespace

// ---- Services ------------------------------------------------------------------

void TEngine::LogObject(std::uint8_t kind, std::int32_t index) {
    // Objects are noted only while RecordObjects is set. A pair of kind and index already listed
    // is not added twice, so a slot that is freed and filled again during the recording is still
    // removed once. The search runs through the whole list for each new object.
    if (!RecordObjects) return;
    for (const TLoggedObject& e : LoggedObjects)
        if (e.Kind == kind && e.Index == index) return;
    LoggedObjects.push_back({index, kind});
}

// Removes the objects noted by LogObject and ends the recording. Their textures are not released
// yet: while DeferredTextureRefs points to RemovedSceneTextures, GiveBackTexture only collects
// references, and the scene's own join them at the end. ReleaseSceneTextures gives them up later,
// so a texture taken up again in between is still loaded.
void TEngine::RemoveLoggedObjects() {
    // The loop works on a copy, with the list emptied and the recording off first, so nothing that
    // RemoveObject sets off can change the list being walked.
    TLoggedObjects group = LoggedObjects;
    LoggedObjects.clear();
    RecordObjects = false;
    TTextureRefs* const outer = DeferredTextureRefs;
    DeferredTextureRefs = &RemovedSceneTextures;
    for (const TLoggedObject& e : group) RemoveObject(e.Kind, e.Index);
    // The former target is put back, not null, so a deferral that was already active stays in
    // force.
    DeferredTextureRefs = outer;
    RemovedSceneTextures.insert(RemovedSceneTextures.end(), SceneTextures.begin(),
                                SceneTextures.end());
    SceneTextures.clear();
}

void TEngine::ReleaseSceneTextures() {
    ReleaseTextureRefs(RemovedSceneTextures);
}

void TEngine::ReleaseTextureRefs(TTextureRefs& refs) {
    // Swapping empties refs before anything is released, so a reference added to it during the
    // loop is kept for the next call, and a second call does not release the same reference again.
    TTextureRefs given;
    given.swap(refs);
    // The slot may hold another texture by now, and Serial tells the two apart: a reference with
    // index 7 and serial 12 is ignored when slot 7 is empty or its texture has serial 15.
    for (const TSceneTexture& r : given)
        if (IsValidSlot(&Textures, r.Index) && Textures[std::size_t(r.Index)]->Serial == r.Serial)
            ReleaseResource(13, r.Index);
}

void TEngine::FreeUnusedEffects() {
    // Freed entries become null and are not erased, so the indices of the remaining effects do not
    // move.
    for (TEffectFile*& e : Effects)
        if (e && e->Users <= 0) {
            delete e;
            e = nullptr;
        }
}

void TEngine::GiveBackTexture(const TSceneTexture& ref) {
    if (!IsValidSlot(&Textures, ref.Index) || Textures[std::size_t(ref.Index)]->Serial != ref.Serial)
        return;
    // With a deferral list set, the reference is parked there and the texture stays loaded until
    // ReleaseTextureRefs runs over that list. The serial is tested again then, because the slot
    // may change in the meantime.
    if (DeferredTextureRefs)
        DeferredTextureRefs->push_back(ref);
    else
        ReleaseResource(13, ref.Index);
}

// Takes one reference on a texture and notes it in refs with the serial, the form that
// ReleaseTextureRefs and GiveBackTexture need to give it back. Each successful call needs one
// release. An invalid index returns false and leaves refs as it was.
bool TEngine::HoldTexture(std::int32_t index, TTextureRefs& refs) {
    if (!IsValidSlot(&Textures, index)) return false;
    TTexture& t = *Textures[std::size_t(index)];
    t.AddRef();
    refs.push_back({index, t.Serial});
    return true;
}

bool TEngine::ObjectExists(std::int32_t id) {
    if (id <= 0) return false;
    TObjectInfo info;
    return DecodeObjectId(id, info);
}

std::int32_t TEngine::LinkObjects(std::int32_t parentId, std::int32_t childId) {
    TRenderobject* parent = GetRenderObject(parentId);
    return parent ? parent->LinkObject(childId) : -1;
}

void TEngine::ShowMessage(const std::string& text) {
    ::ShowMessage(text);
}

// ---- Render objects ----------------------------------------------------------------

std::int32_t TEngine::AddD3DObject(const std::string& fileName, const D3DVECTOR& position,
                                   const D3DVECTOR& rotation, const D3DVECTOR& scale,
                                   std::uint8_t category, std::uint8_t loadMode,
                                   std::uint16_t options, float detail,
                                   const std::string& textureName) {
    std::int32_t model = LoadXFile(fileName, scale, loadMode, options, detail);
    if (model < 0) return Result(-1);
    std::int32_t slot = PlaceInList(D3DObjects, static_cast<TD3DObject*>(nullptr));
    TD3DObject* object = ObjectClasses().D3DObject(model, position, rotation, category, slot);
    D3DObjects[std::size_t(slot)] = object;
    if (!textureName.empty()) object->LoadTexture(textureName);
    LogObject(1, slot);
    return Result(slot);
}

std::int32_t TEngine::AddD3DObjectEx(const D3DVECTOR& position, const D3DVECTOR& rotation,
                                     const D3DVECTOR& scale, const std::string& fileName,
                                     const std::string& textureName) {
    return AddD3DObject(fileName, position, rotation, scale, 5, 3, 0, -1.0f, textureName);
}

std::int32_t TEngine::AddMD2Object(const std::string& fileName, const std::string& skinName,
                                   const D3DVECTOR& position, const D3DVECTOR& rotation,
                                   float scale, std::uint8_t infoTag) {
    std::int32_t model = LoadMD2File(fileName);
    if (model < 0) return Result(-1);
    std::int32_t slot = PlaceInList(MD2Objects, static_cast<TD3DMD2*>(nullptr));
    // The skin's reference is the object's, given back when it goes.
    TTextureRefs skinRef;
    TTextureRefs* const outer = TextureHolder;
    // While TextureHolder points at skinRef, the reference taken by LoadTexture is recorded there.
    // The former holder has to be put back straight after, or later loads would be recorded in a
    // local list that is gone once this method returns.
    TextureHolder = &skinRef;
    std::int32_t skin = LoadTexture(skinName, false, 0);
    TextureHolder = outer;
    if (OnLogText) OnLogText("Create MD2Object " + fileName);
    TD3DMD2* object = ObjectClasses().MD2(skin, model, scale, infoTag, slot);
    MD2Objects[std::size_t(slot)] = object;
    // skinRef stays empty when no reference was recorded, and the object then has none to give
    // back. Index and serial are handed over together so that a slot used again for another
    // texture can be recognised.
    if (!skinRef.empty()) object->AdoptSkin(skinRef.front().Index, skinRef.front().Serial);
    object->SetPosition(position);
    object->SetRotation(rotation);
    object->RefreshMatrix();
    if (OnLogText) OnLogText("Ok MD2Object " + fileName);
    LogObject(2, slot);
    return Result(slot);
}

std::int32_t TEngine::AddTerrain(const std::string& textureName, const D3DVECTOR& position,
                                 std::uint8_t cols, std::uint8_t rows, float cellSizeX,
                                 float cellSizeZ, float tileU, float tileV, bool centered,
                                 std::uint8_t infoTag) {
    return PlaceTerrain(*this, position, infoTag, textureName,
                        [&](TD3DTerrain& t, std::int32_t texture) {
                            return t.BuildGrid(cols, rows, cellSizeX, cellSizeZ, texture, tileU,
                                               tileV, centered, 1.0f);
                        });
}

std::int32_t TEngine::AddTerrainFromBitmap(const std::string& heightMapName,
                                           const std::string& textureName,
                                           const D3DVECTOR& position, float heightScale,
                                           float scaleX, float scaleZ, std::int32_t stepX,
                                           std::int32_t stepZ, float tileU, float tileV,
                                           bool fixedGrid, bool centered, std::uint8_t infoTag) {
    // A folder in heightMapName is cut off; the bare name is then looked for in Textures, in the
    // program folder and in the pak. If none of them has it, the method returns before a bitmap is
    // loaded or a slot taken.
    std::string name = ExtractFileName(heightMapName);
    if (!FileExists(ProgramFolder + "\\Textures\\" + name) &&
        !FileExists(ProgramFolder + "\\" + name) && FindInPak(name) < 0)
        return Result(-1);
    QImage* loaded = nullptr;
    LoadBitmapFile(loaded, name, false, 0xFF0000);
    std::unique_ptr<QImage> bitmap(loaded);  // freed whatever the build gives
    return PlaceTerrain(
        *this, position, infoTag, textureName, [&](TD3DTerrain& t, std::int32_t texture) {
            // A bitmap that did not load leaves a null pointer; the test then yields false, and
            // PlaceTerrain drops the slot and returns -1.
            return bitmap &&
                   t.BuildFromHeightMap(bitmap.get(), texture, tileU, tileV, heightScale, scaleX,
                                        scaleZ, stepX, stepZ, fixedGrid, centered);
        });
}

std::int32_t TEngine::AddCube(const D3DVECTOR& position, const D3DVECTOR& rotation,
                              const D3DVECTOR& size, D3DCOLOR colour, bool solid) {
    std::int32_t slot = PlaceInList(SimpleObjects, static_cast<TSimpleObj*>(nullptr));
    TSObjCube* cube = ObjectClasses().Cube(slot, position, rotation, size, colour);
    SimpleObjects[std::size_t(slot)] = cube;
    cube->SetWireframe(!solid);
    LogObject(11, slot);
    return Result(slot);
}

std::int32_t TEngine::AddCubeBetween(const D3DVECTOR& a, const D3DVECTOR& b, D3DCOLOR colour,
                                     bool solid) {
    // Turns two opposite corners into the centre and size that AddCube wants. For a = (0, 0, 0)
    // and b = (2, 4, 6) the size is (2, 4, 6) and the centre is a plus half of it, (1, 2, 3). The
    // corners are not put in order: where b is below a on an axis, that part of the size is
    // negative.
    TD3DVector size = VecSub(b, a);
    return AddCube(VecAdd(a, VecScale(size, 0.5f)), TD3DVector(0, 0, 0), size, colour, solid);
}

std::int32_t TEngine::AddSphere(const D3DVECTOR& position, D3DCOLOR colour, float scale, bool solid,
                                std::int32_t slices, std::int32_t stacks) {
    std::int32_t slot = PlaceInList(SimpleObjects, static_cast<TSimpleObj*>(nullptr));
    TSObjSphere* sphere = ObjectClasses().Sphere(slot, position, scale, colour, slices, stacks);
    SimpleObjects[std::size_t(slot)] = sphere;
    sphere->SetWireframe(!solid);
    LogObject(11, slot);
    return Result(slot);
}

// ---- Sprites and images -------------------------------------------------------------

std::int32_t TEngine::AddSprite(QImage* bitmap, const D3DXVECTOR2& position,
                                const D3DXVECTOR2& size, std::uint8_t mode, D3DCOLOR colour) {
    // Wraps the bitmap in a list of one frame, so that a single picture and an animation share
    // AddSpriteFrames. With a null bitmap, that method would take its LoadTexture branch instead.
    TAnimInfo frame;
    frame.Kind = 0;
    frame.V1 = frame.V2 = frame.V3 = 1;
    frame.V4 = 0;
    frame.Picture = bitmap;
    return AddSpriteFrames(position, size, TArrAnimInfo{frame}, mode, colour);
}

std::int32_t TEngine::AddSpriteFrames(const D3DXVECTOR2& position, const D3DXVECTOR2& size,
                                      const TArrAnimInfo& frames, std::uint8_t mode,
                                      D3DCOLOR colour) {
    if (frames.empty()) return Result(-1);
    if (!SpriteHolder) SpriteHolder = new TDXSprite();
    std::int32_t slot = PlaceInList(Sprites, static_cast<TD3DSprite*>(nullptr));
    try {
        TD3DSprite* sprite = ObjectClasses().Sprite(slot, position, size, mode, colour);
        Sprites[std::size_t(slot)] = sprite;
        for (const TAnimInfo& f : frames) {
            // A frame's bitmap wins over its TextureName. If either way raises, or AddFrame does,
            // the handler gives up the whole sprite, including the frames already added.
            std::int32_t texture = f.Picture
                                       ? CreateTextureFromBitmap(f.Picture, NextSpriteFrameName(),
                                                                 f.B != 0, f.A, false, 1, -1)
                                       : LoadTexture(f.TextureName, f.B != 0, f.A);
            AddFrame(*sprite, f, texture);
        }
    } catch (const std::exception& error) {
        // A frame whose texture did not load, or values out of range.
        if (OnLogText) OnLogText(std::string("AddSprite: ") + error.what());
        DropSlot(Sprites, slot);
        return Result(-1);
    }
    LogObject(3, slot);
    return Result(slot);
}

std::int32_t TEngine::AddImage(const D3DVECTOR& position, const D3DVECTOR& rotation,
                               const TArrAnimInfo& frames, float width, float height,
                               std::uint8_t lastOption, std::uint8_t billboardMode, bool specular,
                               bool twoSided, bool pickable, std::uint8_t anchor,
                               std::uint8_t blendMode, std::int32_t repeatU, std::int32_t repeatV,
                               D3DCOLOR colour) {
    if (frames.empty()) return Result(-1);
    return PlaceImage(*this, position, rotation, width, height, lastOption, billboardMode, specular,
                      twoSided, pickable, anchor, blendMode, repeatU, repeatV, colour,
                      [&](TD3DImage& image, std::int32_t) {
                          // Frames are loaded by TextureName alone here; a Picture in the record
                          // is not looked at. AddImageAnim is the way in for a bitmap.
                          for (const TAnimInfo& f : frames)
                              AddFrame(image, f, LoadTexture(f.TextureName, f.B != 0, f.A));
                      });
}

std::int32_t TEngine::AddImageAnim(const D3DVECTOR& position, const D3DVECTOR& rotation,
                                   const TAnimInfo& frame, float width, float height,
                                   std::uint8_t lastOption, std::uint8_t billboardMode,
                                   bool specular, bool twoSided, bool pickable, std::uint8_t anchor,
                                   std::uint8_t blendMode, std::int32_t repeatU,
                                   std::int32_t repeatV, D3DCOLOR colour) {
    return PlaceImage(*this, position, rotation, width, height, lastOption, billboardMode, specular,
                      twoSided, pickable, anchor, blendMode, repeatU, repeatV, colour,
                      [&](TD3DImage& image, std::int32_t slot) {
                          const std::int32_t texture =
                              frame.Picture ? CreateTextureFromBitmap(
                                                  frame.Picture, "Img" + std::to_string(slot),
                                                  frame.B != 0, frame.A, false, 1, -1)
                                            : LoadTexture(frame.TextureName, frame.B != 0, frame.A);
                          AddFrame(image, frame, texture);
                      });
}

std::int32_t TEngine::AddImageArray(const D3DVECTOR& areaMin, const D3DVECTOR& areaMax,
                                    const D3DVECTOR& swayVelocity, std::int32_t countX,
                                    std::int32_t countZ, const D3DXVECTOR2& size,
                                    std::uint8_t flags, const std::string& textureName,
                                    D3DCOLOR colour, float swayRangeX, float swayRangeZ,
                                    float fadeRange) {
    std::int32_t slot = PlaceInList(ImageArrays, static_cast<TImageArray*>(nullptr));
    TImageArray* array =
        ObjectClasses().ImageArray(slot, areaMin, areaMax, swayVelocity, countX, countZ, size,
                                   flags, textureName, colour, fadeRange);
    ImageArrays[std::size_t(slot)] = array;
    array->SetSwayRange(swayRangeX, swayRangeZ);
    LogObject(5, slot);
    return Result(slot);
}

// ---- Texts ----------------------------------------------------------------------------

std::int32_t TEngine::Add2DText(const std::string& text, const D3DVECTOR& position, float sizeX,
                                float sizeY, bool screenMode, bool billboard, bool lit,
                                const std::string& description, bool removeWhenOutOfView,
                                std::uint8_t alignment, std::uint8_t alpha) {
    std::int32_t slot = PlaceInList(Texts2D, static_cast<TD2DText*>(nullptr));
    // The constructor is given the description; the string to show follows through SetText. Unlike
    // images and sprites, the text is not told its slot here, and RenderScene passes its own loop
    // index to RemoveObject when the text asks to go.
    TD2DText* t = ObjectClasses().Text2D(description, position, sizeX, sizeY, screenMode, billboard,
                                         alignment, alpha);
    Texts2D[std::size_t(slot)] = t;
    t->SetLighting(lit);
    t->SetText(text);
    t->RemoveWhenOutOfView = removeWhenOutOfView;
    LogObject(6, slot);
    return Result(slot);
}

std::int32_t TEngine::Add3DText(const std::string& fontName, const std::string& text,
                                std::int32_t size, TColor colour, const D3DVECTOR& a,
                                const D3DVECTOR& b, std::int32_t shadowOffset, const TSingleArray&,
                                std::uint8_t transparency, TColor shadowColour) {
    if (fontName.empty() || size < 1) return Result(-1);
    TTextInfo info;
    info.Text = text;
    info.FontName = fontName;
    info.Size = size;
    info.Colour = colour;
    info.ShadowOffset = shadowOffset;
    info.ShadowColour = shadowColour;
    info.TextureIndex = -1;
    // The text's colour as opaque ARGB (TColor holds blue in its high byte).
    const D3DCOLOR argb =
        D3DCOLOR_ARGB(255, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    std::int32_t slot = PlaceInList(Texts3D, static_cast<TD3DText*>(nullptr));
    // info.Colour keeps the TColor form, while argb has red and blue exchanged: 0x00FF8040 holds
    // red 0x40, green 0x80 and blue 0xFF, and becomes 0xFF4080FF.
    TD3DText* t = ObjectClasses().Text3D(slot, a, b, info, false, ImageFixed, argb, 1);
    Texts3D[std::size_t(slot)] = t;
    // Transparency runs against alpha: 0 gives alpha 1, 51 gives 1 - 51/255 = 0.8, and 255 gives
    // 0.
    t->SetAlpha(1.0f - float(transparency) / 255.0f);
    LogObject(8, slot);
    return Result(slot);
}

std::int32_t TEngine::AddTextureFont(const std::string& textureName, const std::string& text,
                                     const D3DVECTOR& position, bool temporary,
                                     std::int32_t lifetime, bool centred) {
    // Failure comes in two forms: the constructor raises, and the slot still holds null, or it
    // finishes with Usable false, and the slot holds a font that DropSlot must free. The caller
    // sees -1 for both.
    std::int32_t slot = PlaceInList(TextureFonts, static_cast<TD3DTextureFont*>(nullptr));
    TD3DTextureFont* font = nullptr;
    try {
        font = ObjectClasses().TextureFont(textureName, text, position, 0, temporary, lifetime,
                                           centred);
    } catch (const std::exception&) {
        // The font image did not load ("Can not create Texture Font").
        DropSlot(TextureFonts, slot);
        return Result(-1);
    }
    TextureFonts[std::size_t(slot)] = font;
    if (!font->Usable) {
        DropSlot(TextureFonts, slot);
        return Result(-1);
    }
    LogObject(7, slot);
    return Result(slot);
}

// ---- Lights ------------------------------------------------------------------------------

std::int32_t TEngine::AddLight(const std::string& name) {
    // The light is told the list's size before the push, which is the same number returned below:
    // with three lights already there, it is 3. Lights are not logged, so RemoveLoggedObjects
    // leaves them alone.
    Lights.push_back(ObjectClasses().Light(name, std::int32_t(Lights.size())));
    return std::int32_t(Lights.size()) - 1;
}

std::int32_t TEngine::AddLightSource(const D3DVECTOR& position, const D3DCOLORVALUE& diffuse,
                                     const D3DCOLORVALUE& ambient, const D3DCOLORVALUE& specular,
                                     float valueA, float valueB, float range,
                                     std::int32_t lightType) {
    // Light sources are stored by value at the end of the list, switched on and with a zero
    // direction, so a light type that uses a direction needs it set afterwards. The result is an
    // index because a growing vector may move its elements, which would break a pointer.
    TLightSource light;
    light.Position = position;
    light.Direction = TD3DVector(0, 0, 0);
    light.InnerAngle = valueA;
    light.OuterAngle = valueB;
    light.Range = range;
    light.Diffuse = diffuse;
    light.Ambient = ambient;
    light.Specular = specular;
    light.LightType = lightType;
    light.Enabled = true;
    LightSources.push_back(light);
    return std::int32_t(LightSources.size()) - 1;
}

// ---- Single objects --------------------------------------------------------------------------

bool TEngine::AddSkyDome(const std::string& textureName) {
    // There is a single dome. The pointer is cleared before the new one is made, so if that
    // raises, no pointer to the freed dome remains. With no list to index, it is logged as kind 22
    // with index 0.
    delete SkyDome;
    SkyDome = nullptr;
    SkyDome = ObjectClasses().SkyDome(textureName);
    LogObject(22, 0);
    return true;
}

bool TEngine::AddEnvMirror(const D3DVECTOR& cornerA, const D3DVECTOR& cornerB,
                           const D3DVECTOR& cornerC, const D3DVECTOR& cornerD,
                           const std::string& frameModel) {
    // The old mirror goes first, so a call that fails leaves no mirror at all, not the former one.
    FreeEnvMirror();
    const TD3DVector corners[4] = {cornerA, cornerB, cornerC, cornerD};
    // A mirror whose device objects cannot be made raises; like one the
    // device's texture size does not allow, it makes no mirror.
    try {
        EnvMirror = ObjectClasses().EnvMirror(corners, frameModel);
    } catch (const std::exception&) {
        EnvMirror = nullptr;
        return false;
    }
    // A mirror can be made and still not be Valid. Freeing it leaves EnvMirror null, which
    // RenderFrame takes as its sign to skip the mirror pass.
    if (!EnvMirror->Valid) FreeEnvMirror();
    return EnvMirror != nullptr;
}
