/*
 * Turns a compact table of file names into the piece materials that the game looks up by index.
 * MakeFigureMaterials copies each pair of kRows into the separate white and black strings of
 * TFigureMaterial, once, when FigureMaterials is initialised.
 */
#include "game/designs/figurematerials.h"

namespace {

// Plain textures, reflect textures, second textures, normal maps, cube maps;
// each pair White then Black.
struct Row {
    // The members stand in the order of the braces in kRows. They share one type, so swapping two
    // of them would still compile but put the names into the wrong fields.
    const char* tex[2];
    const char* reflect[2];
    const char* second[2];
    const char* normal[2];
    const char* cube[2];
};

constexpr Row kRows[17] = {
    {{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}},  // Klassisch
    {{"wood_w.jpg", "wood_b.jpg"}, {"", ""}, {"", ""}, {"wood_n.jpg", "wood_n.jpg"}, {"", ""}},
    {{"test2.jpg", "marbp2.jpg"}, {"test2.jpg", "marbp2.jpg"}, {"", ""}, {"", ""}, {"", ""}},
    {{"cabin.jpg", "cabin.jpg"}, {"cabin.jpg", "cabin.jpg"}, {"", ""}, {"", ""}, {"", "3.dds"}},
    {{"eisen.jpg", "eisen.jpg"},
     {"eisen.jpg", "eisen.jpg"},
     {"eisenmodw.jpg", "eisenmodb.jpg"},
     {"", ""},
     {"metal1.dds", "metal1.dds"}},
    {{"metalm.jpg", "metalm.jpg"},
     {"metalm.jpg", "metalm.jpg"},
     {"white0.jpg", "metal2.jpg"},
     {"", ""},
     {"", ""}},
    {{"metalw.jpg", "metalw.jpg"},
     {"metalw.jpg", "metalw.jpg"},
     {"", ""},
     {"", ""},
     {"metal1.dds", "metal1s.dds"}},
    {{"sand.jpg", "marbp3a.jpg"},
     {"cabin.jpg", "cabin.jpg"},
     {"", ""},
     {"", ""},
     {"3.dds", "3.dds"}},
    {{"marble13.jpg", "marbp4.jpg"}, {"marble13.jpg", "marbp4.jpg"}, {"", ""}, {"", ""}, {"", ""}},
    {{"marmorg.jpg", "marmorg.jpg"},
     {"marmorg.jpg", "marmorg.jpg"},
     {"white0.jpg", "gold3.jpg"},
     {"", ""},
     {"", ""}},
    {{"stonewh1.jpg", "stonebl2.jpg"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}},
    {{"stonewh2.jpg", "stonebl1.jpg"},
     {"", ""},
     {"", ""},
     {"oldstonen.jpg", "oldstonen.jpg"},
     {"", ""}},
    {{"waterback.jpg", "water01.jpg"},
     {"waterback.jpg", "water01.jpg"},
     {"", ""},
     {"", ""},
     {"glanz1.dds", "glanz1.dds"}},
    {{"glass1.jpg", "glass1.jpg"}, {"", ""}, {"", ""}, {"", ""}, {"2.dds", "1.dds"}},
    {{"glass3.jpg", "glass2.jpg"},
     {"glass3.jpg", "glass2.jpg"},
     {"", ""},
     {"", ""},
     {"2.dds", "2.dds"}},
    {{"modern.jpg", "modern.jpg"},
     {"modern.jpg", "modern.jpg"},
     {"white0.jpg", "gold2.jpg"},
     {"", ""},
     {"", ""}},
    {{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}},  // Kunststoff bunt
};

RangeArray<TFigureMaterial, 0, 16> MakeFigureMaterials() {
    RangeArray<TFigureMaterial, 0, 16> t;
    // The bound has to match both the length of kRows and the range 0 to 16.
    for (int i = 0; i < 17; ++i) {
        const Row& r = kRows[i];
        TFigureMaterial& m = t[i];
        m.WhiteTexture = r.tex[0];
        m.BlackTexture = r.tex[1];
        m.WhiteReflectTexture = r.reflect[0];
        m.BlackReflectTexture = r.reflect[1];
        m.WhiteSecondTexture = r.second[0];
        m.BlackSecondTexture = r.second[1];
        m.WhiteNormalMap = r.normal[0];
        m.BlackNormalMap = r.normal[1];
        m.WhiteCubeMap = r.cube[0];
        m.BlackCubeMap = r.cube[1];
    }
    return t;
}

}  // namespace

const RangeArray<TFigureMaterial, 0, 16> FigureMaterials = MakeFigureMaterials();
