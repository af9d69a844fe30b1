// The generated MD2 figures: the six creature sets as a contact sheet (a
// row per set, White's six in the light skin then Black's in the dark one,
// at frame 0), and below them the goblin through its attack and its death,
// at the game's model scale and piece-size factor, lit per pixel.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/md2.h"

#include <filesystem>
#include <string>

namespace {

struct Row {
    const char* model[6];
    float m[6];
    const char* white[6];
    const char* black[6];
};

// The game's piece-set table: models, scales m and skins of sets 5 to 10.
const Row kSets[6] = {
    {{"goblin", "ogro", "moench", "centaur", "hydra", "wraith"},
     {0.011f, 0.015f, 0.015f, 0.015f, 0.015f, 0.015f},
     {"md2goblinw", "md2ogrow", "md2moenchw", "md2centaurw", "md2hydraw", "md2wraithw"},
     {"md2goblinb", "md2ogrob", "md2moenchb", "md2centaurb", "md2hydrab", "md2wraithb"}},
    {{"hogman", "berzerka", "minotaur", "dogotaur", "sorceres", "viking"},
     {0.0083f, 0.014f, 0.011f, 0.011f, 0.016f, 0.011f},
     {"md2hogmw", "md2berzw", "md2minow", "md2dogow", "md2sorcw", "md2vikingw"},
     {"md2hogmb", "md2berzb", "md2minow", "md2dogob", "md2sorcb", "md2vikingb"}},
    {{"avatar", "turm", "zauberer", "khorse", "angle", "sman"},
     {0.013f, 0.01f, 0.012f, 0.023f, 0.01f, 0.006f},
     {"md2avatarw", "md2turmw", "md2zaubererw", "md2khorsew", "md2anglew", "md2smanw"},
     {"md2avatarb", "md2turmb", "md2zaubererb", "md2khorseb", "md2angleb", "md2smanb"}},
    {{"r5d5", "devestator", "fstorm", "slingshot", "spider", "ontra"},
     {0.008f, 0.011f, 0.013f, 0.016f, 0.019f, 0.013f},
     {"md2slingsw", "md2devestw", "md2fstormw", "md2slingsw", "md2spiderw", "md2ontraw"},
     {"md2slingsb", "md2devestb", "md2fstormb", "md2slingsb", "md2spiderb", "md2ontrab"}},
    {{"pig", "zombie", "skeleton", "sukubus", "witch", "belzebub"},
     {0.015f, 0.04f, 0.017f, 0.014f, 0.014f, 0.016f},
     {"md2pigw", "md2zombiew", "md2skeletonw", "md2sukuw", "md2witchw", "md2belzebubw"},
     {"md2pigb", "md2zombieb", "md2skeletonb", "md2sukub", "md2witchb", "md2belzebubb"}},
    {{"hellhound", "corpse", "mummy", "mutant", "spectre", "drfreak"},
     {0.015f, 0.015f, 0.014f, 0.014f, 0.015f, 0.016f},
     {"md2hhoundw", "md2corpsew", "md2mummyw", "md2mutantw", "md2spectrew", "md2drfreakw"},
     {"md2hhoundb", "md2corpseb", "md2mummyb", "md2mutantb", "md2spectreb", "md2drfreakb"}},
};

void Copy(TSnapContext& c, const std::string& relative) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path to = fs::path(c.Folder) / relative;
    if (!fs::exists(to)) fs::copy_file(fs::path(REDUDE_PROGRAM_DIR) / relative, to, ec);
}

void Place(TSnapContext& c, const std::string& model, const std::string& skin, float m,
           D3DVECTOR at, float frame, std::uint8_t group) {
    Copy(c, "Data/" + model + ".md2");
    Copy(c, "Textures/" + skin + ".jpg");
    TEngine& e = c.Engine();
    // Turned toward the camera (at yaw 0 a figure faces +x) and a little to its left.
    const std::int32_t i = e.AddMD2Object(model + ".md2", skin + ".jpg", at,
                                          D3DVECTOR{0, 1.5707963f + 0.45f, 0}, m * 1.4f, group);
    if (i < 0) return;
    TD3DMD2& o = *e.MD2Objects[std::size_t(i)];
    o.SetAnimation(0, -1, frame, frame, 0);
    o.FramePosition = frame;
    o.AddEffect(2, "PerPixelPointLighting");
}

}  // namespace

void SnapAssetMD2(TSnapContext& c) {
    TEngine& e = c.Engine();
    for (int set = 0; set < 6; ++set)
        for (int k = 0; k < 12; ++k) {
            const int kind = k % 6;
            const bool white = k < 6;
            const Row& r = kSets[set];
            Place(c, r.model[kind], white ? r.white[kind] : r.black[kind], r.m[kind],
                  D3DVECTOR{(float(k) - 5.5f) * 0.75f, 0, (2.5f - float(set)) * 1.1f + 0.8f}, 0,
                  white ? 0 : 1);
        }
    // The goblin's attack (16 .. 23) and death (24 .. 33), in front.
    const float frames[8] = {16, 18, 20, 22, 25, 28, 31, 33};
    for (int i = 0; i < 8; ++i)
        Place(c, "goblin", "md2goblinw", 0.011f, D3DVECTOR{(float(i) - 3.5f) * 1.0f, 0, -3.2f},
              frames[i], 0);
    c.Scene.AddLight(D3DVECTOR{-4, 9, -9}, D3DVECTOR{0.4f, -0.6f, 0.6f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 1}, D3DLIGHT_POINT, 60);
    e.ClearColour = 0xFF405060;
    e.SetFieldOfView(0.42f);
    c.Scene.LookAt(D3DVECTOR{0, 13, -25}, D3DVECTOR{0, 0.3f, 0.2f});
}
