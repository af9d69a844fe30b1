/*
 * Copies piece models out of the program folder into the case's Data folder and adds them to the
 * engine's scene as lit, coloured objects. PlacePiece does the work for one piece: Model picks
 * file and scale, Material the colour, and the object's index comes back, negative on failure.
 * StartPosition calls it 32 times around a given centre. PlainBoard is independent and builds its
 * squares from cubes round the origin, so the two line up when StartPosition keeps its default
 * centre.
 */
#include "bench/engine3d/scene_snap/assetpieces.h"

#include "engine3d/objects/models.h"
#include "engine3d/objects/simpleobj.h"

#include <filesystem>
#include <string>

namespace snapassets {

namespace {

struct ModelOf {
    const char* file;
    float s;
};

// The model files and scales of the static sets (the game's piece-set and
// figure-model tables).
ModelOf Model(int set, int kind) {
    // Both name tables and the scale columns follow the order of Kind, in which Bishop comes
    // before Knight. Neither index is checked: set must be 0 to 4 and kind 0 to 5.
    static const char* kNames[6] = {"bauer", "turm", "laeufer", "springer", "dame", "koenig"};
    static const char* kEgypt[6] = {"vexpawn",   "vexrook",  "vexbishop",
                                    "vexknight", "vexqueen", "vexking"};
    static const float kScale[5][6] = {{0.002f, 0.002f, 0.002f, 0.0018f, 0.0018f, 0.0018f},
                                       {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f},
                                       {0.0022f, 0.0021f, 0.0021f, 0.0021f, 0.002f, 0.002f},
                                       {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f},
                                       {0.25f, 0.25f, 0.25f, 0.26f, 0.25f, 0.25f}};
    // ModelOf carries a bare pointer, so the text has to outlive the call. The next call on the
    // same thread overwrites it, so use one result before asking for another. Set 2, kind 3 gives
    // "springer2.x"; set 4, kind 3 gives "vexknight.x".
    static thread_local std::string name;
    name = set == 4 ? std::string(kEgypt[kind]) + ".x"
                    : std::string(kNames[kind]) + std::to_string(set) + ".x";
    return {name.c_str(), kScale[set][kind]};
}

D3DMATERIAL9 Material(bool white) {
    // Piece material 0 where the device runs the lighting effect.
    const float v = white ? 0.4f : 0.14f;
    D3DMATERIAL9 m{};
    m.Diffuse = m.Ambient = D3DCOLORVALUE{v, v, v, 1};
    m.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    m.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
    // A higher power makes a tighter highlight, so white pieces get a smaller, sharper glint than
    // black ones.
    m.Power = white ? 250.0f : 40.0f;
    return m;
}

}  // namespace

std::int32_t PlacePiece(TSnapContext& c, int set, int kind, bool white, const D3DVECTOR& at) {
    namespace fs = std::filesystem;
    const ModelOf model = Model(set, kind);
    const fs::path from = fs::path(REDUDE_PROGRAM_DIR) / "Data" / model.file;
    const fs::path to = fs::path(c.Folder) / "Data" / model.file;
    std::error_code ec;
    // A file already in the case is reused, so eight pawns cost one copy. The error-code overload
    // reports a missing source through ec instead of throwing, and the piece then yields -1.
    if (!fs::exists(to)) fs::copy_file(from, to, ec);
    if (ec || !fs::exists(to)) return -1;
    const float scale = model.s * 1.4f;  // the model scale times the piece-size factor
    // White faces +z, toward Black; Black faces -z.
    const D3DVECTOR rotation{0, white ? 3.1415927f : 0.0f, 0};
    const std::int32_t index = c.Engine().AddD3DObject(
        model.file, at, rotation, D3DVECTOR{scale, scale, scale}, white ? 0 : 1, 0, 0, 0.75f, "");
    if (index < 0) return index;
    TD3DObject& o = *c.Engine().D3DObjects[std::size_t(index)];
    o.SetMaterial(Material(white));
    o.OwnMaterial = true;
    o.AddEffect(2, "PerPixelPointLighting");
    return index;
}

void PlainBoard(TSnapContext& c) {
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const bool dark = (file + rank) % 2 == 0;  // a1 is dark
            // A height of 0.04 centred at -0.02 brings the top to 0. File 0 is centred at -3.5 *
            // 0.54 = -1.89.
            const std::int32_t i = c.Engine().AddCube(
                D3DVECTOR{(float(file) - 3.5f) * kSquare, -0.02f, (float(rank) - 3.5f) * kSquare},
                D3DVECTOR{0, 0, 0}, D3DVECTOR{kSquare, 0.04f, kSquare},
                dark ? 0xFF6A4A32 : 0xFFD8C8A8, true);
            if (i >= 0) c.Engine().SimpleObjects[std::size_t(i)]->CastsShadow = false;
        }
}

void StartPosition(TSnapContext& c, int set, const D3DVECTOR& centre,
                   std::vector<std::int32_t>* white, std::vector<std::int32_t>* black) {
    static const int kBack[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    // A piece that could not be placed is still recorded, with its negative index, so each list
    // given grows by 16.
    auto keep = [](std::vector<std::int32_t>* list, std::int32_t i) {
        if (list) list->push_back(i);
    };
    for (int file = 0; file < 8; ++file) {
        const float x = centre.x + (float(file) - 3.5f) * kSquare;
        auto at = [&](int rank) {
            // Ranks count from 1 and files from 0, hence 4.5 here against 3.5 above: rank 1 lies
            // at -1.89 and rank 8 at +1.89 from the centre.
            return D3DVECTOR{x, centre.y, centre.z + (float(rank) - 4.5f) * kSquare};
        };
        keep(white, PlacePiece(c, set, kBack[file], true, at(1)));
        keep(white, PlacePiece(c, set, Pawn, true, at(2)));
        keep(black, PlacePiece(c, set, Pawn, false, at(7)));
        keep(black, PlacePiece(c, set, kBack[file], false, at(8)));
    }
}

}  // namespace snapassets
