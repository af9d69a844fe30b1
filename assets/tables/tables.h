// The environments' tables, each in its own units: the game places a table
// at its position and scale and the board model on its top, so each top
// lies at (board y - table y) / scale y and is centred under the board at
// (board - table) / scale in x and z; the feet stand on the environment's
// floor. See assets/README.md for the figures.
#pragma once

#include "assets/common/mesh.h"

#include <string>
#include <vector>

namespace tables {

struct TableModel {
    const char* file;        // "table1.x"
    float top;               // height of the top surface
    float centreX, centreZ;  // the board's centre
    float floor;             // the feet's level
    float halfX, halfZ;      // half sizes of the top (for a round top: halfX is its radius)
    const char* texture;     // the texture its material names
};

const std::vector<TableModel>& TableModels();

assets::Mesh BuildTable(const TableModel& model);
std::string TableXFile(const TableModel& model);

}  // namespace tables
