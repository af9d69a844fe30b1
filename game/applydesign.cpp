/*
 * Puts a board design, a piece material and the two piece sets onto the 3D scene and the 2D board
 * in one pass. ApplyBoardDesign leads: DressBoard sets squares, surface and board model, the 2D
 * patterns follow, then the piece sets change, and last the pieces or their 2D sheet are dressed.
 * 2D textures loaded on the way are noted in Taking, which takes the place of DesignTextures once
 * the new look is set. Engine steps need a ready device and 2D steps a main window; either half
 * can run without the other. An index of -1 means no texture throughout.
 */
#include "game/applydesign.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/pictures.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/designs/boarddesigns.h"
#include "game/designs/figurematerials.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "platform/base/pascal.h"

namespace game {

vcl::TBitmap PieceSheetBitmap;

TTechnique SurfaceTechnique(bool cubeMap, bool normalMap, bool secondLight) {
    // The empty technique has Kind 0, which Attach turns down before it reaches AddEffect.
    if (cubeMap) return {};
    if (normalMap)
        return {3, secondLight ? "NormalMappingPointLightingMultiPass2"
                               : "NormalMappingPointLightingProjected"};
    return {2, secondLight ? "PerPixelPointLightingMultiPass2" : "PerPixelPointLightingProjected"};
}

TTechnique FrameTechnique(bool environmentMap, bool normalMap, bool heightMap, bool lightSource) {
    if (environmentMap || !lightSource) return {};
    // A height map counts only together with a normal map: with a light and a height map alone the
    // result is kind 2, per-pixel lighting.
    if (normalMap && heightMap) return {4, "ParallaxNormalMappingPointLighting"};
    if (normalMap) return {3, "NormalMappingPointLighting"};
    return {2, "PerPixelPointLighting"};
}

namespace {

// Diffuse and ambient alike unless Ambient is given; specular white and
// emissive black unless given.
D3DMATERIAL9 Mat(float r, float g, float b, float a, float power, float specular = 1,
                 float emissive = 0, float ambient = -1) {
    const D3DCOLORVALUE diffuse = MakeColorValue(r, g, b, a);
    // Any negative ambient means "take the diffuse colour", alpha included. Mat(1, 1, 1, 1, 50,
    // 0.6f, 0, 0.4f) gives white diffuse, ambient grey 0.4, specular grey 0.6, black emissive and
    // power 50.
    return MakeMaterial(diffuse,
                        ambient < 0 ? diffuse : MakeColorValue(ambient, ambient, ambient, 1),
                        MakeColorValue(specular, specular, specular, 1),
                        MakeColorValue(emissive, emissive, emissive, 1), power);
}

D3DMATERIAL9 Grey(float v, float power, float specular = 1) {
    return Mat(v, v, v, 1, power, specular);
}

}  // namespace

TPieceMaterials PieceMaterials(int n, bool on, bool perPixel) {
    TPieceMaterials m;
    // Maps the 17 materials to the number in the 2D sheet's file name, and several share one:
    // materials 10, 11 and 12 all give class 6, so "fig2d6.bmp".
    static constexpr int classes[17] = {0, 1, 1, 1, 2, 2, 3, 4, 5, 5, 6, 6, 6, 7, 8, 0, 1};
    // This check has to stand before the table is indexed; it also means that the switch's default
    // is reached by 16 alone.
    if (n < 0 || n > 16) throw RangeError();
    m.PictureClass = classes[n];
    switch (n) {
        // Material 0 is the one case that looks at perPixel; the reflection flag makes no
        // difference to it.
        case 0:
            m.White = perPixel ? Grey(0.4f, 250) : Grey(0.3f, 250);
            m.Black = perPixel ? Grey(0.14f, 40) : Grey(0.04f, 28);
            break;
        case 1:
        case 2:
            m.White = Mat(1, 1, 1, 1, 50, 0.6f, 0, 0.4f);
            m.Black = Mat(1, 1, 1, 1, 10, 1, 0.1f);
            break;
        case 3:
            m.White = Grey(0.6f, 10, 0.5f);
            m.Black = Grey(0.4f, 10, 0.5f);
            break;
        case 4:
            m.White = on ? Grey(1, 5) : Mat(0.5f, 0.6f, 0.6f, 1, 5);
            m.Black = on ? Grey(0.6f, 5) : Mat(0.2f, 0.3f, 0.3f, 1, 5);
            break;
        case 5:
            m.White = m.Black = on ? Grey(1, 6) : Grey(1, 10);
            break;
        case 6:
            m.White = on ? Grey(0.9f, 5, 0.8f) : Mat(0.1961f, 0.1961f, 0.2157f, 1, 10);
            m.Black = on ? Grey(0.8f, 5) : Mat(0.1176f, 0.1176f, 0.1569f, 1, 10);
            break;
        case 7:
            m.White = on ? Grey(1, 10) : Mat(0.3922f, 0.3137f, 0.1961f, 1, 10);
            m.Black = on ? Mat(0.6f, 0.5f, 0.3f, 1, 10) : Mat(0.2353f, 0.1569f, 0.0392f, 1, 10);
            break;
        case 8:
            m.White = m.Black = Grey(0.7f, 150);
            break;
        case 9:
            m.White = m.Black = Grey(1, 150);
            break;
        case 10:
        case 11:
        case 12:
            m.White = Grey(0.5f, 100, 0.7f);
            m.Black = Grey(0.4f, 100, 0.7f);
            break;
        case 13:
            // Materials 13 and 14 are the ones with a diffuse alpha below 1. No ambient is given
            // for them, so their ambient colour carries the same alpha.
            m.White = on ? Mat(1, 1, 1, 0.9f, 80) : Mat(0.4f, 0.4f, 0.4f, 0.95f, 80);
            m.Black =
                on ? Mat(1, 1, 1, 0.9f, 50, 1, 0.2f) : Mat(0.2f, 0.18f, 0.2f, 0.95f, 60, 1, 0.2f);
            break;
        case 14:
            m.White =
                on ? Mat(1, 1, 1, 0.92f, 50, 1, 0.1f) : Mat(0.4f, 0.4f, 0.4f, 0.95f, 80, 1, 0.1f);
            m.Black = on ? Mat(0.4f, 0.4f, 1, 0.92f, 50, 1, 0.1f)
                         : Mat(0.5f, 0.5f, 0.4f, 0.95f, 80, 1, 0.1f);
            break;
        case 15:
            m.White = m.Black = on ? Grey(1, 10) : Grey(1, 50);
            break;
        default:
            m.White = Mat(0.2f, 0.2f, 0.4f, 1, 50);
            m.Black = Mat(0.1f, 0.3f, 0.1f, 1, 50);
            break;
    }
    return m;
}

namespace {

// The texture references of the design being applied, and of the last one
// applied: those go back once the next has taken its own, so that what both
// show stays loaded.
TEngine::TTextureRefs Taking, DesignTextures;

// Through the texture cache, the reference the design's; -1 for an empty
// name or a file that does not load.
std::int32_t Texture(TEngine& e, const std::string& name) {
    if (name.empty()) return -1;
    // The holder in force is put back after the load, so that just this texture is booked to
    // Taking and later loads go to whoever held them before.
    TEngine::TTextureRefs* const outer = e.TextureHolder;
    e.TextureHolder = &Taking;
    const std::int32_t index = e.LoadTexture(name);
    e.TextureHolder = outer;
    return index;
}

// What the board and its squares show that an earlier design or the scene
// chose (a design that names no frame texture keeps the board's) is held
// by this design too.
void HoldShownTextures(TEngine& e) {
    TD3DTerrain* surface = BoardSurface();
    // The surface's indices are held even when this design did not set them, since releasing the
    // last design's references could otherwise unload a texture still on show.
    if (surface && !e.Terrains.empty()) {
        e.HoldTexture(surface->TextureIndex, Taking);
        e.HoldTexture(surface->NormalMapIndex, Taking);
    }
    if (TEngine::IsValidSlot(&e.D3DObjects, BoardModel)) {
        const TD3DObject& board = *e.D3DObjects[std::size_t(BoardModel)];
        e.HoldTexture(board.TextureIndex, Taking);
        e.HoldTexture(board.NormalMapIndex, Taking);
        e.HoldTexture(board.HeightMapIndex, Taking);
    }
}

std::int32_t CubeMap(TEngine& e, const std::string& name) {
    // No name gives -1, the same mark for "none" that Texture uses, so callers can test both kinds
    // of index with < 0.
    return name.empty() ? -1 : e.AddCubicEnv(name, false);
}

// Trims white space at both ends and raises the letters, so that model names compare without
// regard to case or padding: " Board.x " and "BOARD.X" give the same key. A blank name becomes
// empty. The casts to unsigned char are needed because isspace and toupper are undefined for
// negative values.
std::string Key(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// False means either that there was nothing to attach or that AddEffect refused it; DressBoard
// tells the two apart by its own normal flag.
bool Attach(TRenderobject& o, const TTechnique& t) {
    return t.Kind != 0 && o.AddEffect(t.Kind, t.Name);
}

// Step 2: the squares, the board model and its dressing.
void DressBoard(TEngine& e, std::int16_t n, const TBoardDesign& d) {
    TD3DTerrain* surface = BoardSurface();
    if (e.Terrains.empty() || !surface) return;
    surface->UpdateEffectState();
    const std::int32_t whole = Texture(e, d.BoardTexture);
    const std::int32_t wholeNormal = Texture(e, d.BoardNormalMap);
    const std::int32_t cube = CubeMap(e, d.BoardCubeMap);
    // The squares' own textures only where neither a whole-board texture
    // nor the cube map's variants take their place.
    std::int32_t whiteTex = -1, blackTex = -1;
    if (whole < 0 && cube < 0) {
        whiteTex = Texture(e, d.WhiteSquareTexture);
        blackTex = Texture(e, d.BlackSquareTexture);
    }
    std::int32_t whiteNormal = Texture(e, d.WhiteSquareNormalMap);
    std::int32_t blackNormal = Texture(e, d.BlackSquareNormalMap);
    if (cube < 0) {
        // One normal map among the three is enough to choose normal mapping for the whole surface,
        // because the technique is attached to the surface and not to single squares.
        const bool normal = whiteNormal >= 0 || blackNormal >= 0 || wholeNormal >= 0;
        const TTechnique t = SurfaceTechnique(false, normal, surface->LightIndices[1] > -1);
        // If the normal mapping effect is refused, the squares go without their normal maps. A
        // refused per-pixel effect changes no index.
        if (!Attach(*surface, t) && normal) whiteNormal = blackNormal = -1;
    } else {
        // With a cube map the squares take the Env variants of their textures, and no lighting
        // technique is attached to the surface.
        whiteTex = Texture(e, d.WhiteSquareTextureEnv);
        blackTex = Texture(e, d.BlackSquareTextureEnv);
    }
    // The design number is part of the material's name, so design 3 adds "W3" and "B3" and does
    // not share a name with another design.
    const std::int32_t whiteMat = e.AddMaterial("W" + std::to_string(n), d.WhiteSquareMaterial);
    const std::int32_t blackMat = e.AddMaterial("B" + std::to_string(n), d.BlackSquareMaterial);
    const TPos o = BoardLayout.CellOffset;
    // Where the board's 64 cells lie in a landscape, a whole-board texture
    // goes on them alone, each square showing its eighth of it; the ground
    // round them keeps its own texture.
    const bool landscape = surface->Cols != 8 || surface->Rows != 8;
    const bool spread = landscape && whole >= 0;
    if (spread) {
        whiteTex = blackTex = whole;
        if (wholeNormal >= 0) whiteNormal = blackNormal = wholeNormal;
    }
    int counter = 0;
    for (int cx = o.X; cx <= o.X + 7; ++cx) {
        for (int cy = o.Y; cy <= o.Y + 7; ++cy, ++counter) {
            if (counter % 2 == 0)
                surface->SetCellData(TPos{cx, cy}, whiteMat, whiteTex, whiteNormal, -1, cube, -1,
                                     1);
            else
                surface->SetCellData(TPos{cx, cy}, blackMat, blackTex, blackNormal, -1, cube, -1,
                                     0);
            // The window is the cell's place in eighths of the texture: the cell 3 across and 5
            // down from the offset shows u 0.375 to 0.5 and v 0.625 to 0.75. Without spreading,
            // the full window 0 to 1 is written, which also clears one left by an earlier design.
            const float u = float(cx - o.X) / 8, v = float(cy - o.Y) / 8;
            if (spread)
                surface->SetCellTextureWindow(TPos{cx, cy}, u, v, u + 0.125f, v + 0.125f);
            else
                surface->SetCellTextureWindow(TPos{cx, cy}, 0, 0, 1, 1);
        }
        // The extra step shifts the parity from one column to the next. The first column counts 0
        // to 7 and begins with the white material; the second begins at 9, which is odd, and so
        // with the black one. Without it the board would show stripes.
        ++counter;
    }
    // On a plain 8 by 8 surface the whole-board texture goes on the surface itself, while the
    // cells were given no texture of their own unless a cube map is in use.
    if (whole >= 0 && !landscape) {
        surface->SetTexture(whole);
        if (wholeNormal >= 0) surface->SetNormalMap(wholeNormal);
    }

    if (!TEngine::IsValidSlot(&e.D3DObjects, BoardModel)) return;
    TD3DObject& board = *e.D3DObjects[std::size_t(BoardModel)];
    // The model is loaded again only when its name really differs, so designs that share a board
    // model skip the loading and the repositioning.
    if (!d.BoardModel.empty() && Key(d.BoardModel) != Key(board.ModelName)) {
        const std::int32_t model = e.LoadXFile(d.BoardModel, TD3DVector(1, 1, 1), 0, 0, -1.0f);
        if (TEngine::IsValidSlot(&e.XFiles, model)) {
            TXFile& x = *e.XFiles[std::size_t(model)];
            TD3DVector now;
            x.GetScale(false, now);
            const TD3DVector want = board.GetScaleEx(true);
            // The ratio brings the new file to the scale the board object had before: a wanted 2
            // over a present 0.5 sets 4. The wanted scale is read before SetModel exchanges the
            // model.
            x.SetScale(TD3DVector(want.x / now.x, want.y / now.y, want.z / now.z));
            board.SetModel(model);
            TD3DVector p = board.GetPosition();
            p.y = BoardBaseHeight;
            board.SetPosition(p);
            board.UpdateBounds();
            TD3DVector s = surface->GetPosition();
            // The playing surface rests on the model: base height plus the model's box height plus
            // the design's own scaled height. With base 0, box 2, BoardHeight 0.1 and scale 10 it
            // lies at 3. UpdateBounds comes first, before the box is measured.
            s.y = BoardBaseHeight + board.GetPhysicsBoxSize().y + d.BoardHeight * BoardModelScale.y;
            surface->SetPosition(s);
        } else {
            // A failed load is logged and the old model stays; the dressing below still goes on
            // with it.
            LogLine("ApplyBoardDesign: no board model " + d.BoardModel);
        }
    }
    board.UpdateEffectState();
    if (!d.FrameTexture.empty()) board.SetTexture(Texture(e, d.FrameTexture));
    // The maps, the own material and the specular flag of the last design are cleared first,
    // because the branches below set just what this design names.
    board.SetEnvironmentMap(-1);
    board.SetNormalMap(-1);
    board.SetHeightMap(-1);
    board.OwnMaterial = false;
    board.SetSpecular(false);
    if (!d.FrameModelTexture.empty())
        board.LoadModelTexture(Texture(e, d.FrameModelTexture), "");
    const bool light = !e.LightSources.empty();
    const bool env = !d.FrameCubeMap.empty(), normal = !d.FrameNormalMap.empty(),
               height = !d.FrameHeightMap.empty();
    if (env) {
        board.LoadEnvironmentMap(d.FrameCubeMap);
        // The environment map excludes the rest: normal and height maps named by the same design
        // are not loaded, in line with FrameTechnique.
        return;
    }
    if (normal) board.SetNormalMap(Texture(e, d.FrameNormalMap));
    if (normal && height) board.SetHeightMap(Texture(e, d.FrameHeightMap));
    Attach(board, FrameTechnique(false, normal, height, light));
    // A normal map without a height map gets a white material of power 10, and OwnMaterial marks
    // it as the object's own. The flag was reset above, so other designs do not inherit it.
    if (normal && !height) {
        board.SetMaterial(Mat(1, 1, 1, 1, 10));
        board.OwnMaterial = true;
    }
}

// Step 3: the 2D board's square patterns; a picture that does not load
// leaves the pattern it has.
void LoadSquarePattern(TBrett& brett, const std::string& name, bool white) {
    QImage image;
    // An empty name takes the same path as a failed load: it is logged and the pattern stays.
    if (name.empty() || !LoadPictureFile(image, name, false, 0)) {
        LogLine("ApplyBoardDesign: no square picture " + name);
        return;
    }
    vcl::TBitmap pattern;
    pattern.SetImage(image);
    if (white)
        brett.SetWhiteSquarePattern(&pattern);
    else
        brett.SetBlackSquarePattern(&pattern);
}

// Asked both for the choice of the materials and in DressPieces, so that colours and cube maps
// follow the same answer. Without an engine it is false.
bool Reflections(const TEngine* e) {
    return GameOptions.Reflections && e && (e->Caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
}

// Steps 6 and 7: the static pieces' textures and materials.
void DressPieces(TEngine& e, const TFigureMaterial& f, const TPieceMaterials& m) {
    const bool reflect = Reflections(&e);
    // Index 0 is White and 1 is Black, the same numbers as Info.Category, which picks the entry in
    // the loop below.
    std::int32_t tex[2] = {-1, -1}, cube[2] = {-1, -1};
    if (reflect) {
        tex[0] = Texture(e, f.WhiteReflectTexture);
        tex[1] = Texture(e, f.BlackReflectTexture);
        cube[0] = CubeMap(e, f.WhiteCubeMap);
        cube[1] = CubeMap(e, f.BlackCubeMap);
    }
    // The plain texture steps in where there is no cube map, be it switched off, unnamed or
    // failed. If it has no name either, the reflection texture stays.
    if (cube[0] < 0 && !f.WhiteTexture.empty()) tex[0] = Texture(e, f.WhiteTexture);
    if (cube[1] < 0 && !f.BlackTexture.empty()) tex[1] = Texture(e, f.BlackTexture);
    const std::int32_t normal[2] = {Texture(e, f.WhiteNormalMap), Texture(e, f.BlackNormalMap)};
    const std::int32_t second[2] = {Texture(e, f.WhiteSecondTexture),
                                    Texture(e, f.BlackSecondTexture)};
    const D3DMATERIAL9 material[2] = {m.White, m.Black};
    const bool light = !e.LightSources.empty();
    for (TD3DObject* o : e.D3DObjects) {
        // Categories above 1 are left alone; they would also index past the two-element arrays.
        if (!o || o->Info.Category > 1 || !DeviceReady()) continue;
        const int c = o->Info.Category;
        o->UpdateEffectState();
        o->SetTexture(tex[c]);
        o->SetEnvironmentMap(cube[c]);
        o->SetNormalMap(normal[c]);
        if (light) {
            // A normal map decides first. Per-pixel lighting is added just for pieces with neither
            // cube map nor second texture.
            if (normal[c] >= 0)
                o->AddEffect(3, "NormalMappingPointLighting");
            else if (cube[c] < 0 && second[c] < 0)
                o->AddEffect(2, "PerPixelPointLighting");
        }
        o->LoadModelTexture(second[c], "");
        o->SetMaterial(material[c]);
        o->OwnMaterial = true;
    }
}

bool LoadSheet(vcl::TBitmap& sheet, const std::string& name) {
    QImage* image = nullptr;
    if (!LoadBitmapFile(image, name, false, 0xFF0000) || !image) {
        LogLine("ApplyBoardDesign: no piece sheet " + name);
        return false;
    }
    // The loader hands over a heap image; the pointer frees it once the sheet has been set from
    // it. On failure the sheet is not touched.
    const std::unique_ptr<QImage> owned(image);
    sheet.SetImage(*image);
    return true;
}

int CreatureClass(std::uint8_t set) {
    // Sets 0 to 6 share one picture class. With White on set 3 and Black on set 8 the files are
    // "fig2d9w.bmp" and "fig2d11s.bmp".
    if (set <= 6) return 9;
    if (set == 7) return 10;
    if (set == 8) return 11;
    return 12;
}

// Step 8: the creatures' one-row pairs, White's six then Black's, side by side.
bool LoadCreatureSheet(vcl::TBitmap& sheet) {
    vcl::TBitmap white, black;
    if (!LoadSheet(white, "fig2d" + std::to_string(CreatureClass(GameOptions.SetFigW)) + "w.bmp") ||
        !LoadSheet(black, "fig2d" + std::to_string(CreatureClass(GameOptions.SetFigS)) + "s.bmp"))
        return false;
    // Sheets of 300 by 50 and 300 by 60 give one of 600 by 60; the blue fill shows under the lower
    // one. The target is assigned at the very end, so a missing half leaves it unchanged.
    QImage both(white.Width() + black.Width(), std::max(white.Height(), black.Height()),
                QImage::Format_RGB32);
    both.fill(QColor(0, 0, 255));
    vcl::TBitmap joined;
    joined.SetImage(both);
    joined.Draw(0, 0, white);
    joined.Draw(white.Width(), 0, black);
    sheet = joined;
    return true;
}

}  // namespace

void ApplyBoardDesign(std::int16_t design, std::int16_t material, std::uint8_t setWhite,
                      std::uint8_t setBlack, bool force) {
    // Thrown before the cursor, the scene or the options are touched, so a bad number leaves all
    // as it was.
    if (design < 0 || design > 12 || material < 0 || material > 16) throw RangeError();
    const TBoardDesign& d = BoardDesigns[design];
    const bool hasWindow = HasMainWindow();
    if (hasWindow) MainWindow().SetScreenCursor(CursorHand3);
    TEngine* e = GameEngine;
    // After the last run's swap this still lists the references that were released then; they must
    // not be counted again.
    Taking.clear();
    if (DeviceReady()) DressBoard(*e, design, d);
    if (DeviceReady()) UpdateBoardCoordinates();
    if (hasWindow) {
        TBrett& brett = MainWindow().Brett2D();
        LoadSquarePattern(brett, d.WhiteSquareTexture, true);
        LoadSquarePattern(brett, d.BlackSquareTexture, false);
    }
    // These calls come before the sheet is chosen, because the branch below and LoadCreatureSheet
    // read the sets from GameOptions and not from the parameters.
    if (GameOptions.SetFigW != setWhite || force) ChangePieceSet(setWhite, 1, force);
    if (GameOptions.SetFigS != setBlack || force) ChangePieceSet(setBlack, -1, force);

    const TPieceMaterials m = PieceMaterials(material, Reflections(e), PerPixelLighting);
    vcl::TBitmap sheet;
    bool loaded = false;
    // The creature sheet needs both sides on creature sets and GrafikMode off. One static set is
    // enough to take the material's sheet and dress the pieces.
    if (!IsStaticPieceSet(GameOptions.SetFigW) && !IsStaticPieceSet(GameOptions.SetFigS) &&
        !GameOptions.GrafikMode) {
        loaded = LoadCreatureSheet(sheet);
    } else {
        if (DeviceReady()) DressPieces(*e, FigureMaterials[material], m);
        loaded = LoadSheet(sheet, "fig2d" + std::to_string(m.PictureClass) + ".bmp");
    }
    if (e) {
        // The order matters: first hold what is still shown, then let the last design's references
        // go, then make the new list the current one. Released earlier, a texture that both
        // designs use could be unloaded between them.
        HoldShownTextures(*e);
        e->ReleaseTextureRefs(DesignTextures);
        DesignTextures.swap(Taking);
    }
    // If no sheet loaded, the previous one stays here and on the 2D board, which is still redrawn
    // for its new square patterns.
    if (loaded) PieceSheetBitmap = sheet;
    if (hasWindow) {
        TBrett& brett = MainWindow().Brett2D();
        if (loaded) brett.AssignPieceSheet(PieceSheetBitmap, User);
        brett.RedrawAll();
    }
    Board2DOverlayDirty = true;
    GameOptions.TexBrett = design;
    GameOptions.TexFig = material;
    if (hasWindow) MainWindow().SetScreenCursor(CursorDefault);
}

}  // namespace game
