/*
 * Builds boards, tables and pieces from the design tables for a snapshot scene; without the macro
 * the file compiles to nothing. Assets are first copied from the program directory into the
 * context's folder, then loaded through the engine, and a negative index stands for "none"
 * throughout. PlaceBoard and PlaceTable create objects and choose their lighting effect by which
 * maps were loaded, while DressPieces works on objects that already exist. A missing optional
 * texture leaves the object in place with a plainer look.
 */
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"

#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/designs/boarddesigns.h"
#include "game/designs/figurematerials.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace snapboards {

namespace {

// A negative ambient, the default, means "same as diffuse", alpha included; any other value gives
// a grey with alpha 1. So Mat(1, 1, 1, 1, 50, 0.6f, 0, 0.4f) is white with power 50, specular 0.6,
// no emission and ambient 0.4.
D3DMATERIAL9 Mat(float r, float g, float b, float a, float power, float specular = 1,
                 float emissive = 0, float ambient = -1) {
    D3DMATERIAL9 m{};
    m.Diffuse = D3DCOLORVALUE{r, g, b, a};
    m.Ambient = ambient < 0 ? m.Diffuse : D3DCOLORVALUE{ambient, ambient, ambient, 1};
    m.Specular = D3DCOLORVALUE{specular, specular, specular, 1};
    m.Emissive = D3DCOLORVALUE{emissive, emissive, emissive, 1};
    m.Power = power;
    return m;
}

// The game's piece materials with reflections on, White then Black.
void PieceMaterials(int n, D3DMATERIAL9& w, D3DMATERIAL9& b) {
    // Both outputs are assigned in every branch, and numbers without a case of their own take the
    // default pair, so the caller never sees an unset material.
    switch (n) {
        case 0:
            w = Mat(0.4f, 0.4f, 0.4f, 1, 250), b = Mat(0.14f, 0.14f, 0.14f, 1, 40);
            break;
        case 1:
        case 2:
            w = Mat(1, 1, 1, 1, 50, 0.6f, 0, 0.4f);
            // The last argument here is emissive, not ambient: Black glows by 0.1 and its ambient
            // stays equal to its diffuse, unlike White's above.
            b = Mat(1, 1, 1, 1, 10, 1, 0.1f);
            break;
        case 3:
            w = Mat(0.6f, 0.6f, 0.6f, 1, 10, 0.5f), b = Mat(0.4f, 0.4f, 0.4f, 1, 10, 0.5f);
            break;
        case 4:
            w = Mat(1, 1, 1, 1, 5), b = Mat(0.6f, 0.6f, 0.6f, 1, 5);
            break;
        case 5:
            w = b = Mat(1, 1, 1, 1, 6);
            break;
        case 6:
            w = Mat(0.9f, 0.9f, 0.9f, 1, 5, 0.8f), b = Mat(0.8f, 0.8f, 0.8f, 1, 5);
            break;
        case 7:
            w = Mat(1, 1, 1, 1, 10), b = Mat(0.6f, 0.5f, 0.3f, 1, 10);
            break;
        case 8:
            w = b = Mat(0.7f, 0.7f, 0.7f, 1, 150);
            break;
        case 9:
            w = b = Mat(1, 1, 1, 1, 150);
            break;
        case 10:
        case 11:
        case 12:
            w = Mat(0.5f, 0.5f, 0.5f, 1, 100, 0.7f), b = Mat(0.4f, 0.4f, 0.4f, 1, 100, 0.7f);
            break;
        case 13:
            w = Mat(1, 1, 1, 0.9f, 80), b = Mat(1, 1, 1, 0.9f, 50, 1, 0.2f);
            break;
        case 14:
            w = Mat(1, 1, 1, 0.92f, 50, 1, 0.1f), b = Mat(0.4f, 0.4f, 1, 0.92f, 50, 1, 0.1f);
            break;
        case 15:
            w = b = Mat(1, 1, 1, 1, 10);
            break;
        default:
            w = Mat(0.2f, 0.2f, 0.4f, 1, 50), b = Mat(0.1f, 0.3f, 0.1f, 1, 50);
            break;
    }
}

// Returns -1 both for an empty name and for a file that could not be copied, so callers can pass
// optional table entries unchecked. The copy must come first because the engine is given only the
// bare name.
std::int32_t Texture(TSnapContext& c, const std::string& name) {
    if (name.empty() || !Copy(c, "Textures/" + name)) return -1;
    return c.Engine().LoadTexture(name);
}

// Follows the same rule as Texture, with -1 for no name or no file, but registers the file as a
// cubic environment.
std::int32_t CubeMap(TSnapContext& c, const std::string& name) {
    if (name.empty() || !Copy(c, "Textures/" + name)) return -1;
    return c.Engine().AddCubicEnv(name, false);
}

}  // namespace

// A file already in the folder is kept and not copied again, so repeated calls for a shared
// texture are cheap, but a changed source is not picked up. Failures of the copy land in ec and
// come back as false.
bool Copy(TSnapContext& c, const std::string& relative) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(REDUDE_PROGRAM_DIR) / relative;
    const fs::path to = fs::path(c.Folder) / relative;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!fs::exists(to)) fs::copy_file(from, to, ec);
    return !ec && fs::exists(to);
}

// The result speaks for the model file only; a texture that fails to copy is ignored. The names
// are found by searching the source as text, so a model that does not spell them this way is
// copied without textures.
bool CopyModel(TSnapContext& c, const std::string& model) {
    if (!Copy(c, "Data/" + model)) return false;
    // The textures its materials name, which the loader looks for in Textures/.
    std::ifstream in(std::filesystem::path(REDUDE_PROGRAM_DIR) / "Data" / model);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // For TextureFilename { "wood.jpg"; } the first group captures wood.jpg, with any white space
    // allowed around the brace. Being static, the expression is compiled once.
    static const std::regex name(R"re(TextureFilename\s*\{\s*"([^"]+)")re");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), name); m != std::sregex_iterator();
         ++m)
        Copy(c, "Textures/" + (*m)[1].str());
    return true;
}

// design must be a valid index into BoardDesigns. On failure the Board is returned as far as it
// was filled, so the caller has to check its indices; with model false no frame is made and the
// surface lies at position.y.
Board PlaceBoard(TSnapContext& c, int design, const D3DVECTOR& position, const D3DVECTOR& scale,
                 float unit, bool model) {
    TEngine& e = c.Engine();
    const TBoardDesign& d = BoardDesigns[design];
    Board b;
    if (!Copy(c, "Textures/h2.jpg")) return b;
    float surfaceY = position.y;
    if (model) {
        if (!CopyModel(c, d.BoardModel)) return b;
        // The environment builder: the model at scale 1, rescaled to the
        // scene's model scale, the surface on its top.
        b.model = e.AddD3DObject(d.BoardModel, position, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 5,
                                 0, 0, 0.75f, "");
        if (b.model < 0) return b;
        TD3DObject& board = *e.D3DObjects[std::size_t(b.model)];
        board.SetScaleEx(scale, true);
        // The bounds are refreshed after the rescale and before the box is read, since the model
        // was loaded at scale 1 and the surface height depends on its scaled size.
        board.UpdateBounds();
        const TD3DVector box = board.GetPhysicsBoxSize();
        // box.y is already in scene units while BoardHeight is still in model units, hence its
        // scale factor. With position.y = 0, box.y = 0.5, BoardHeight = 0.1 and scale.y = 2 the
        // surface lies at 0.7.
        surfaceY = position.y + box.y + d.BoardHeight * scale.y;
        // The applier: the frame texture and lighting on the model.
        if (!d.FrameTexture.empty() && Copy(c, "Textures/" + d.FrameTexture))
            board.LoadTexture(d.FrameTexture);
        // A cube map that is named but cannot be copied also ends in the else branch, so the frame
        // still gets per-pixel lighting.
        if (!d.FrameCubeMap.empty() && Copy(c, "Textures/" + d.FrameCubeMap))
            board.LoadEnvironmentMap(d.FrameCubeMap);
        else
            board.AddEffect(2, "PerPixelPointLighting");
    }
    b.surface = e.AddTerrainFromBitmap("h2.jpg", "", D3DVECTOR{position.x, surfaceY, position.z}, 0,
                                       2.7f * unit, 2.7f * unit, 8, 8, 1, 1, true, true, 3);
    b.centre = D3DVECTOR{position.x, surfaceY, position.z};
    if (b.surface < 0) return b;
    TD3DTerrain& t = *e.Terrains[std::size_t(b.surface)];
    const std::int32_t whole = Texture(c, d.BoardTexture);
    const std::int32_t wn = Texture(c, d.WhiteSquareNormalMap),
                       bn = Texture(c, d.BlackSquareNormalMap);
    // One texture for the whole board rules out the per-square ones, which then stay -1; the
    // normal maps are used in both cases.
    std::int32_t wt = whole >= 0 ? -1 : Texture(c, d.WhiteSquareTexture);
    std::int32_t bt = whole >= 0 ? -1 : Texture(c, d.BlackSquareTexture);
    // One normal map is enough to choose the normal mapping effect for the whole surface, even if
    // the other colour has none.
    if (wn >= 0 || bn >= 0)
        t.AddEffect(3, "NormalMappingPointLightingProjected");
    else
        t.AddEffect(2, "PerPixelPointLightingProjected");
    const std::int32_t wm = e.AddMaterial("W" + std::to_string(design), d.WhiteSquareMaterial);
    const std::int32_t bm = e.AddMaterial("B" + std::to_string(design), d.BlackSquareMaterial);
    int counter = 0;
    for (int cx = 0; cx < 8; ++cx) {
        for (int cy = 0; cy < 8; ++cy, ++counter) {
            const bool white = counter % 2 == 0;
            t.SetCellData(TPos{cx, cy}, white ? wm : bm, white ? wt : bt, white ? wn : bn, -1, -1,
                          -1, white ? 1 : 0);
        }
        // The extra step shifts the parity from one column to the next. The counter equals 9 * cx
        // + cy, so column 0 starts at 0 with white, column 1 at 9 with black and column 2 at 18
        // with white; without it the columns would be alike and form stripes.
        ++counter;
    }
    if (whole >= 0) t.SetTexture(whole);
    t.SortCells();
    return b;
}

void MainLight(TSnapContext& c, const D3DVECTOR& position, float radius, float ambient) {
    // The negated position points from the light to the origin: a light at (3, 5, -2) gets the
    // direction (-3, -5, 2).
    const D3DVECTOR down{-position.x, -position.y, -position.z};
    c.Scene.AddLight(position, down, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{ambient, ambient, ambient, 1}, D3DLIGHT_POINT, radius);
    // The call above takes no specular colour, so it is set on the last light in the list; this
    // has to follow AddLight directly, before another light is added.
    c.Engine().LightSources.back().Specular = D3DCOLORVALUE{1, 1, 1, 1};
}

// Returns the object's index, or a negative value if the model could not be copied or loaded.
std::int32_t PlaceTable(TSnapContext& c, const std::string& model, const std::string& texture,
                        const std::string& normalMap, const D3DVECTOR& position,
                        const D3DVECTOR& scale) {
    TEngine& e = c.Engine();
    if (!CopyModel(c, model)) return -1;
    const std::int32_t i =
        e.AddD3DObject(model, position, D3DVECTOR{0, 0, 0}, scale, 2, 0, 0, 0.75f, "");
    if (i < 0) return i;
    TD3DObject& o = *e.D3DObjects[std::size_t(i)];
    if (!texture.empty() && Copy(c, "Textures/" + texture)) o.LoadTexture(texture);
    // The order of the conditions matters: the map is loaded only once the effect has been
    // accepted, and a missing name, a failed copy or a refused effect all fall back to plain
    // per-pixel lighting.
    if (!normalMap.empty() && Copy(c, "Textures/" + normalMap) &&
        o.AddEffect(3, "NormalMappingPointLighting"))
        o.LoadNormalMap(normalMap);
    else
        o.AddEffect(2, "PerPixelPointLighting");
    return i;
}

// The lists hold indices into D3DObjects, and negative entries are skipped, so failed loads may be
// passed in. material must be a valid index into FigureMaterials.
void DressPieces(TSnapContext& c, int material, const std::vector<std::int32_t>& white,
                 const std::vector<std::int32_t>& black) {
    TEngine& e = c.Engine();
    const TFigureMaterial& f = FigureMaterials[material];
    D3DMATERIAL9 mats[2];
    PieceMaterials(material, mats[0], mats[1]);
    const std::string tex[2] = {f.WhiteTexture, f.BlackTexture};
    const std::string reflect[2] = {f.WhiteReflectTexture, f.BlackReflectTexture};
    const std::string second[2] = {f.WhiteSecondTexture, f.BlackSecondTexture};
    const std::string normal[2] = {f.WhiteNormalMap, f.BlackNormalMap};
    const std::string cube[2] = {f.WhiteCubeMap, f.BlackCubeMap};
    // Side 0 is White and side 1 Black in all the pairs above. Textures are loaded once per side
    // and their indices shared by its pieces.
    for (int side = 0; side < 2; ++side) {
        std::int32_t t = Texture(c, reflect[side]);
        const std::int32_t env = CubeMap(c, cube[side]);
        // The reflection texture is meant to go with a cube map. Without one the plain texture
        // replaces it, unless the design names none, in which case the reflection texture stays.
        if (env < 0 && !tex[side].empty()) t = Texture(c, tex[side]);
        const std::int32_t nm = Texture(c, normal[side]);
        // Despite its name this is the index of the second texture, or -1, and not that of a mesh.
        const std::int32_t model = Texture(c, second[side]);
        for (std::int32_t i : side == 0 ? white : black) {
            if (i < 0) continue;
            TD3DObject& o = *e.D3DObjects[std::size_t(i)];
            o.UpdateEffectState();
            o.SetTexture(t);
            o.SetEnvironmentMap(env);
            o.SetNormalMap(nm);
            // A normal map decides first. Otherwise per-pixel lighting is added only if there is
            // neither a cube map nor a second texture; with env = 4 and nm = -1, for example, no
            // effect is added here.
            if (nm >= 0)
                o.AddEffect(3, "NormalMappingPointLighting");
            else if (env < 0 && model < 0)
                o.AddEffect(2, "PerPixelPointLighting");
            o.LoadModelTexture(model, "");
            o.SetMaterial(mats[side]);
            o.OwnMaterial = true;
        }
    }
}

}  // namespace snapboards
#endif  // REDUDE_SNAP_DESIGNS
