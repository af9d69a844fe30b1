// What the game's null-device benchmarks share: a program folder of their
// own, box models of a static set, the 8 x 8 board surface and the 32
// figures of the start position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "tests/engine3d/support/xwriter.h"

namespace benchboard {

// A fresh folder below the temporary one, named after the program and its
// process; ProgramFolder points at it.
inline std::filesystem::path MakeFolder(const std::string& program) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (program + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Data");
    ProgramFolder = folder.string();
    return folder;
}

// The set's six models as boxes of subdivided sides, a piece's size in
// triangles, a third of a square wide.
inline void WriteBoxModels(const std::filesystem::path& data, std::uint8_t set) {
    for (std::uint8_t kind = 0; kind <= 5; ++kind) {
        const float half = 0.09f / game::StaticModelScale(set, kind);
        const float height = (0.3f + 0.05f * kind) / game::StaticModelScale(set, kind);
        const auto box = fixtures::XBox(TD3DVector(-half, 0, -half), TD3DVector(half, height, half),
                                        {fixtures::ColourMaterial(0xFFFFFFFF)}, 12);
        fixtures::WriteBytes((data / game::PieceModelFile(set, kind)).string(),
                             fixtures::XMeshFile(box));
    }
}

// The board surface: 8 x 8 squares of 0.54 units around the origin, and the
// contact values every scene sets.
inline void MakeBoard(TEngine& engine) {
    game::BoardTerrain =
        engine.AddTerrain("", D3DVECTOR{-2.16f, 0, -2.16f}, 8, 8, 0.54f, 0.54f, 1, 1, false, 5);
    game::BoardLayout.SquareRect = game::BoardSurface()->GetCellRect(TPos{0, 0});
    game::BoardLayout.Unit = 0.2f;
    ContactParams = TContactParams{0.4f, 0, 0, 0.6f, 0.1f, 0, 1.0f, 0, 0, 0.2f, 0.000001f, 0};
}

// The 32 figures of the start position, without models yet.
inline void AddStartFigures() {
    game::GameOptions.SetFigW = game::GameOptions.SetFigS = game::NoPieceSet;
    static const std::uint8_t back[8] = {1, 3, 2, 4, 5, 2, 3, 1};
    for (const int colour : {-1, 1})
        for (int x = 0; x < 8; ++x) {
            game::AddFigure(0, colour, TBoardPos{x, colour == 1 ? 6 : 1});
            game::AddFigure(back[x], colour, TBoardPos{x, colour == 1 ? 7 : 0});
        }
}

}  // namespace benchboard
