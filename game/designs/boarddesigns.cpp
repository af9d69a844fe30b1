/*
 * Builds the constant table of board designs. MakeBoardDesigns makes each entry with Design, which
 * sets square textures, model, height and frame, and then adds the maps, materials and flag that
 * some entries need on top.
 */
#include "game/designs/boarddesigns.h"

#include "engine3d/core/global.h"

namespace {

TBoardDesign Design(const char* white, const char* black, const char* model, float height = 0,
                    const char* frame = "") {
    // Fields without a parameter keep the struct's defaults, zeroed materials and empty names.
    TBoardDesign d;
    d.WhiteSquareTexture = white;
    d.BlackSquareTexture = black;
    d.BoardModel = model;
    d.BoardHeight = height;
    d.FrameTexture = frame;
    return d;
}

RangeArray<TBoardDesign, 0, 12> MakeBoardDesigns() {
    RangeArray<TBoardDesign, 0, 12> t;
    t[0] = Design("white.jpg", "black.jpg", "brett0.x", -2.67f);                        // Klassisch
    t[1] = Design("whiteQz.jpg", "blackQz.jpg", "brettqz.x", -1.0f, "BrettQzR_D.jpg");  // Jaspa
    // Extra fields must be set after the call of Design, since assigning the entry replaces the
    // whole struct and would wipe them.
    t[1].BoardTexture = "brettqz_d.jpg";
    t[2] = Design("test2.jpg", "wood38.jpg", "brett12.x", 0, "wood39.jpg");           // Holz Eiche
    t[3] = Design("white2a.jpg", "black2a.jpg", "brett9a.x", -0.67f, "ewalnut.jpg");  // Nußbaum
    t[4] = Design("white3.jpg", "black3.jpg", "brett10.x", 0, "metalbr.jpg");         // Metall
    t[4].FrameCubeMap = "metal1.dds";
    t[4].BoardDesignMirrorFlag = true;
    // Entry 4 alone sets square materials; the others leave them zeroed.
    t[4].WhiteSquareMaterial = MakeMaterial(
        MakeColorValue(0.5f, 0.5f, 1.0f, 1.0f), MakeColorValue(0.5f, 0.5f, 1.0f, 1.0f),
        MakeColorValue(1.0f, 1.0f, 1.0f, 1.0f), MakeColorValue(0.0f, 0.0f, 0.0f, 1.0f), 5.0f);
    t[4].BlackSquareMaterial = MakeMaterial(
        MakeColorValue(0.0f, 0.0f, 0.0f, 1.0f), MakeColorValue(0.05f, 0.05f, 0.05f, 1.0f),
        MakeColorValue(0.1f, 0.1f, 0.1f, 1.0f), MakeColorValue(0.0f, 0.0f, 0.0f, 1.0f), 5.0f);
    t[5] = Design("white4.jpg", "black4.jpg", "brett4a.x", -1.67f, "marblewhite.jpg");  // Royal
    t[6] = Design("white12.jpg", "black12.jpg", "brett4b.x", -1.67f, "marble26.jpg");   // Petrol
    t[7] = Design("white1.jpg", "black1.jpg", "brett0b.x", -2.67f);                     // Stein
    t[8] = Design("white9.jpg", "black9.jpg", "brett7.x", 0, "border8.jpg");            // Leder
    t[9] = Design("white6.jpg", "black6.jpg", "brett3.x", 0, "watermarble.jpg");        // Dungeon
    t[10] = Design("white5.jpg", "black5.jpg", "brett2.x", 0, "bmedieval.jpg");  // Mittelalter
    t[11] = Design("white7.jpg", "black7.jpg", "brett7.x", 0, "backg15.jpg");    // Science Fiction
    t[11].WhiteSquareNormalMap = "bPlatte4.jpg";
    t[11].BlackSquareNormalMap = "bPlatte4.jpg";
    t[12] = Design("white8.jpg", "black8.jpg", "bretth.x");  // Horror
    return t;
}

}  // namespace

// Filled during static initialisation, so initialisers of globals in other source files must not
// read it: the order between source files is not fixed.
const RangeArray<TBoardDesign, 0, 12> BoardDesigns = MakeBoardDesigns();
