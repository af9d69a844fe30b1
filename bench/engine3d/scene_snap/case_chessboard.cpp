// The game's board surface: a flat 8 x 8 terrain over a picture with no
// texture of its own, its squares two generated wood textures with the
// design's materials through lights.fx, sorted into batches, e2 marked with
// the game's marker material; on a dark frame, from White's side.
#include "bench/engine3d/scene_snap/snapcase.h"
#include "bench/engine3d/scene_snap/terrainpictures.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/pictures.h"

void SnapChessboard(TSnapContext& c) {
    TEngine& e = c.Engine();
    fixtures::Picture(16, 16, Qt::gray, Qt::gray)
        .save(QString::fromStdString(c.Path("Textures/h2.bmp")), "BMP");
    snapterrain::WoodSquare(128, true, 3)
        .save(QString::fromStdString(c.Path("Textures/light.bmp")), "BMP");
    snapterrain::WoodSquare(128, false, 4)
        .save(QString::fromStdString(c.Path("Textures/dark.bmp")), "BMP");
    // Squares of one unit; the surface's top at y 0.
    const std::int32_t index = e.AddTerrainFromBitmap("h2.bmp", "", D3DVECTOR{0, 0, 0}, 0, 0.5f,
                                                      0.5f, 8, 8, 1, 1, true, true, 3);
    if (index < 0) return;
    TD3DTerrain& board = *e.Terrains[std::size_t(index)];
    const std::int32_t light = e.LoadTexture("light.bmp"), dark = e.LoadTexture("dark.bmp");
    const D3DCOLORVALUE white{1, 1, 1, 1}, black{0, 0, 0, 1}, shine{0.35f, 0.35f, 0.35f, 1};
    const std::int32_t whiteSquares =
        e.AddMaterial("W0", MakeMaterial(white, white, shine, black, 40));
    const std::int32_t blackSquares =
        e.AddMaterial("B0", MakeMaterial(white, white, shine, black, 40));
    // The game's count: a1 (column 0, the near row) is dark.
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t r = 0; r < 8; ++r) {
            const bool lightSquare = (i + r) % 2 == 0;
            board.SetCellData(MakePos(i, r), lightSquare ? whiteSquares : blackSquares,
                              lightSquare ? light : dark, -1, -1, -1, -1, lightSquare ? 1 : 0);
        }
    board.AddEffect(2, "PerPixelPointLighting");
    const D3DCOLORVALUE grey{0.8f, 0.8f, 0.8f, 1}, half{0.5f, 0.5f, 0.5f, 1};
    board.MarkedMaterial = MakeMaterial(grey, half, half, black, 10);
    board.SortCells();
    board.MarkCell(MakePos(4, 6));  // e2

    const std::int32_t frame = e.AddCube(D3DVECTOR{0, -0.3f, 0}, D3DVECTOR{0, 0, 0},
                                         D3DVECTOR{9, 0.58f, 9}, 0xFF3C2616, true);
    if (frame >= 0) e.SimpleObjects[std::size_t(frame)]->CastsShadow = false;
    c.Scene.AddLight(D3DVECTOR{-4, 9, -6}, D3DVECTOR{0.4f, -0.8f, 0.5f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 1}, D3DLIGHT_POINT, 40);
    e.ClearColour = 0xFF1C2630;
    e.SetFieldOfView(0.5f);
    c.Scene.LookAt(D3DVECTOR{0, 12, -15.5f}, D3DVECTOR{0, -0.6f, 0.2f});
}
