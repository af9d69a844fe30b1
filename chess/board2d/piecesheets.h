#pragma once
// Built-in data of the 2D board: the run tables of the fourteen piece sets and
// the bitmap resources (the mark dot). The data is generated at build time by
// assets/pieces and linked in with the library chess_piece_sheets.

#include <cstdint>
#include <string_view>

namespace board2d {

// One piece set as run lengths: column by column from the left, each column
// from the top, starting white and switching colour after every run, until
// the column is 2 * Size high. The sheet is 12 * Size wide: the upper Size
// rows hold the twelve pieces, the lower Size rows their silhouettes.
struct TPieceRunTable {
    int Size;
    int Length;
    const std::uint8_t* Runs;
};

constexpr int BuiltInPieceSetCount = 14;

// Set k = 1..14 in the order of TFigurenset; any other k gives set 1.
const TPieceRunTable& BuiltInPieceTable(int k);

// A bitmap compiled into the program, pixels 0xRRGGBB row by row.
struct TBitmapResource {
    int Width;
    int Height;
    const std::uint32_t* Pixels;
};

// nullptr when no resource of that name exists.
const TBitmapResource* FindBitmapResource(std::string_view name);

}  // namespace board2d
