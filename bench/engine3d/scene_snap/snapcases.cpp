// The table of scene-snap's cases. A new case is a function in a file of its
// own (case_<name>.cpp) and one line here, kept in name order.
#include "bench/engine3d/scene_snap/snapcase.h"

#ifdef REDUDE_SNAP_DESIGNS
// These cases exist only when REDUDE_SNAP_DESIGNS is defined. The table below repeats the same
// condition, and the two blocks must stay in step: a row whose function is not declared does not
// compile, and without the switch nothing here refers to the functions, so they need not be
// linked.
void SnapAssetBoard(TSnapContext& c);
void SnapAssetDesigns(TSnapContext& c);
void SnapAssetEnv1(TSnapContext& c);
// Sorted as text, 10 comes before 2, since the character 1 is less than 2.
void SnapAssetEnv10(TSnapContext& c);
void SnapAssetEnv2(TSnapContext& c);
void SnapAssetEnv3(TSnapContext& c);
void SnapAssetEnv4(TSnapContext& c);
void SnapAssetEnv5(TSnapContext& c);
void SnapAssetEnv6(TSnapContext& c);
void SnapAssetEnv7(TSnapContext& c);
void SnapAssetEnv8(TSnapContext& c);
void SnapAssetEnv9(TSnapContext& c);
void SnapAssetMaterials(TSnapContext& c);
#endif
// From here on the functions are needed in either build; a row without a linked definition fails
// at link time, not here.
void SnapAssetMD2(TSnapContext& c);
void SnapAssetPieces(TSnapContext& c);
// Build passes nothing but the context, so a row cannot hand over a set number and each set has a
// function of its own.
void SnapAssetSet0(TSnapContext& c);
void SnapAssetSet1(TSnapContext& c);
void SnapAssetSet2(TSnapContext& c);
void SnapAssetSet3(TSnapContext& c);
void SnapAssetSet4(TSnapContext& c);
void SnapBoardMirror(TSnapContext& c);
void SnapChessboard(TSnapContext& c);
void SnapGrass(TSnapContext& c);
void SnapLabels(TSnapContext& c);
void SnapLandscape(TSnapContext& c);
void SnapLitCube(TSnapContext& c);
void SnapMD2(TSnapContext& c);
void SnapParticleKinds(TSnapContext& c);
// Its 75 updates at 0.02 s make 1.5 s, exactly one ParticleLife, so the fountain has run for a
// full life before main draws the first frame.
void SnapParticles(TSnapContext& c);
// The red sprite starts 16 pixels right of and below the white one: (64 - 32) / 2 = 16, which
// centres it on the square.
void SnapScreenText(TSnapContext& c);
// Sets the track to 0.5 and then pauses the model, so that the frames main draws do not move the
// pose on.
void SnapSkinned(TSnapContext& c);
// The clouds come from a generator with the fixed seed 3, so they repeat from run to run; another
// standard library may spread the same numbers differently.
void SnapSky(TSnapContext& c);
void SnapSolids(TSnapContext& c);

// The table is built on the first call and lives until the program ends, so references to it and
// pointers to its rows can be kept. main uses it both for --list and to find the chosen case.
const std::vector<TSnapCase>& SnapCases() {
    // Each row follows the field order of TSnapCase: name, description, function. The name is what
    // --case must match exactly. Names have to be unique, as FindCase would not reach a second row
    // of the same name, and should fit the 16 characters that --list pads them to.
    static const std::vector<TSnapCase> cases{
#ifdef REDUDE_SNAP_DESIGNS
        {"asset_board", "design 1 on the marble table with set 2 in material 2, the start camera",
         SnapAssetBoard},
        {"asset_designs", "the 13 board designs side by side", SnapAssetDesigns},
        {"asset_env1", "the default scene: the furnished room round the board, the start camera",
         SnapAssetEnv1},
        {"asset_env10",
         "environment 10: the candle room seen through its near wall, the start camera",
         SnapAssetEnv10},
        {"asset_env2", "environment 2: the living room round the coffee table, the start camera",
         SnapAssetEnv2},
        {"asset_env3", "environment 3: the bedroom round the round table, the start camera",
         SnapAssetEnv3},
        {"asset_env4", "environment 4's landscape with its scenery under the cloud dome",
         SnapAssetEnv4},
        {"asset_env6", "environment 6's sand with the volcanoes, bases and saucer, smoky sky",
         SnapAssetEnv6},
        {"asset_env5", "environment 5: the cellar kitchen round the plank table, the start camera",
         SnapAssetEnv5},
        {"asset_env7",
         "environment 7: the station's deck round the board in space, the start camera",
         SnapAssetEnv7},
        {"asset_env8", "environment 8: the dragon hall round the stone table, the start camera",
         SnapAssetEnv8},
        {"asset_env9", "environment 9: the torch hall round the board, the start camera",
         SnapAssetEnv9},
        {"asset_materials", "a king of set 2 in each of the 17 piece materials, White and Black",
         SnapAssetMaterials},
#endif
        {"asset_md2",
         "the 36 creatures at frame 0 in both skins, and the goblin's attack and death frames",
         SnapAssetMD2},
        {"asset_pieces", "set 2 in the start position on a plain board, the game's start camera",
         SnapAssetPieces},
        {"asset_set0", "set 0 \"Tallo\": White's six and Black's six in a row", SnapAssetSet0},
        {"asset_set1", "set 1 \"Jaspa\": White's six and Black's six in a row", SnapAssetSet1},
        {"asset_set2", "set 2 \"Klassisch\": White's six and Black's six in a row", SnapAssetSet2},
        {"asset_set3", "set 3 \"Royal\": White's six and Black's six in a row", SnapAssetSet3},
        {"asset_set4", "set 4 \"Aegypten\": White's six and Black's six in a row", SnapAssetSet4},
        {"board_mirror", "a red cube and a yellow sphere over a grey board in the board mirror",
         SnapBoardMirror},
        {"chessboard", "the game's board: an 8 x 8 terrain of two wood squares, e2 marked",
         SnapChessboard},
        {"grass", "grass of image arrays swaying on hills, seen from low over the ground",
         SnapGrass},
        {"labels", "the game's board with its letters and digits laid flat on the frame",
         SnapLabels},
        {"landscape", "hills of a height map, tiled ground with its normal map, lit by a sun",
         SnapLandscape},
        {"lit_cube", "a red X-model cube under a point light on its left", SnapLitCube},
        {"md2", "three sheets of a waving MD2 model at a key frame and two blends, lit", SnapMD2},
        {"particle_kinds", "the factory's fire, smoke and sparks side by side", SnapParticleKinds},
        {"particles", "images in the three blend modes and a fountain of particles", SnapParticles},
        {"screen_text", "screen texts, one with a picture, and a half transparent sprite",
         SnapScreenText},
        {"skinned", "the two-bone bar bent at half its period with its part cube, and a tree",
         SnapSkinned},
        {"sky", "the sky dome with generated clouds, seen from just above its rim", SnapSky},
        {"solids", "a cube and a textured sphere as simple solids under a light", SnapSolids},
    };
    return cases;
}
