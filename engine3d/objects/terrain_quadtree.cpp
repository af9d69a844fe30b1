// The terrain body's culled index list: without a quadtree every cell
// without a texture of its own, with one the cells of the nodes that meet
// the view frustum. The walk marks each cell it reaches as visited, which the
// cell passes of the same frame read and clear. Also the debug boxes of the
// quadtree's nodes and of the blocks.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/simpleobj.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace {

// The comma depends on s being empty, so there is none before the first value: {3, 7} gives "3,7".
std::string Joined(std::initializer_list<std::int32_t> values) {
    std::string s;
    for (std::int32_t v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

}  // namespace

// ---- The tree ------------------------------------------------------------------

void TD3DTerrain::SetQuadTree(std::int32_t level, std::uint8_t mode) {
    FreeQuadTree(QuadTreeRoot);
    if (level > 0) {
        QuadTreeRoot = new TQuadTreeNode;
        BuildNode(QuadTreeRoot, 0, 0, Cols, Rows, level);
        // Mode and depth are recorded only along with a new tree; a level of 0 or less leaves
        // their previous values standing.
        QuadTreeMode = mode;
        QuadTreeDepth = level;
    }
    // New nodes start without a debug box, so boxes that are switched on have to be made again for
    // them.
    if (ShowNodeBoxes) UpdateNodeBoxes(QuadTreeRoot);
    IndexListDirty = true;
}

// Builds one node over the grid range x0..x1, z0..z1 and recurses into four quarters. The level is
// halved on each descent and 1 is a leaf, so it is not a depth: level 4 gives nodes at 4, 2 and 1,
// which is three tiers with 16 leaves.
void TD3DTerrain::BuildNode(TQuadTreeNode* node, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                            std::int32_t z1, std::int32_t level) {
    // The corners with the terrain's translation only; every node spans the
    // terrain's whole height.
    const std::uint32_t corners[4] = {VertexIndexAt(x0, z0), VertexIndexAt(x1, z0),
                                      VertexIndexAt(x0, z1), VertexIndexAt(x1, z1)};
    for (int k = 0; k < 4; ++k) {
        const TD3DVector p = corners[k] < Vertices.size()
                                 ? VecAdd(Vertices[corners[k]].Position, Position)
                                 : TD3DVector(Position);
        if (k == 0) {
            node->Box.Min = node->Box.Max = p;
        } else {
            ExtendBox(node->Box.Min, node->Box.Max, p);
        }
    }
    node->Box.MinY = WorldBox.MinY;
    node->Box.MaxY = WorldBox.MaxY;
    // -1 means no box yet; UpdateNodeBoxes tells from it whether to create one or refit one.
    node->DebugBox = -1;
    const TD3DVector size = VecSub(node->Box.Max, node->Box.Min);
    node->Centre = VecAdd(node->Box.Min, VecScale(size, 0.5f));
    node->Radius = VecLength(size) / 2;
    if (level > 1) {
        // The quarters share the middle lines, so an odd range loses nothing: 0..5 splits into
        // 0..2 and 2..5.
        const std::int32_t xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
        const std::int32_t child = level / 2;
        const std::int32_t ranges[4][4] = {
            {x0, zm, xm, z1}, {xm, zm, x1, z1}, {x0, z0, xm, zm}, {xm, z0, x1, zm}};
        for (int k = 0; k < 4; ++k) {
            node->Children[k] = new TQuadTreeNode;
            BuildNode(node->Children[k], ranges[k][0], ranges[k][1], ranges[k][2], ranges[k][3],
                      child);
        }
    } else {
        // A node has either four children or none. CreateIndexList and UpdateNodeBoxes test
        // Children[0] alone and rely on this.
        std::fill(std::begin(node->Children), std::end(node->Children), nullptr);
    }
}

// ---- The culled list ---------------------------------------------------------------

bool TD3DTerrain::WriteCellIndices(const TTerrainCell& cell) {
    // A cell is written whole or not at all: with fewer than six indices of room left nothing is
    // touched, and the false result keeps the callers from counting it.
    if (!IndexCursor || LockedCapacity < 6) return false;
    const std::uint32_t* from = Indices.data() + cell.FirstIndex;
    if (IndexSize == 2) {
        auto* out = static_cast<std::uint16_t*>(IndexCursor);
        // Two-byte indices can name vertices up to 65535 only; the narrowing cuts off anything
        // higher.
        for (int k = 0; k < 6; ++k) out[k] = std::uint16_t(from[k]);
        IndexCursor = out + 6;
    } else {
        auto* out = static_cast<std::uint32_t*>(IndexCursor);
        std::memcpy(out, from, 6 * sizeof(std::uint32_t));
        IndexCursor = out + 6;
    }
    // The room is counted in indices, not bytes, so this step is the same for both index sizes.
    LockedCapacity -= 6;
    return true;
}

void TD3DTerrain::ClearVisited() {
    for (std::vector<TTerrainCell>& column : Cells)
        for (TTerrainCell& c : column) c.Visited = false;
}

// Walks down from the node, dropping subtrees outside the frustum and writing the cells of the
// nodes it accepts. Only the root call passes reset; the children go on from the cursor, the
// counts and the vertex range that the earlier siblings left.
void TD3DTerrain::CreateIndexList(TQuadTreeNode* node, std::int32_t& minIndex,
                                  std::int32_t& maxIndex, bool reset) {
    if (reset) {
        // An inverted range, so that the first cell written sets both ends. If no cell is written
        // it stays inverted, with a count of 0.
        minIndex = VertexCount;
        maxIndex = 0;
        IndexCursor = LockedIndices;
    }
    if (GameEngine && (GameEngine->RenderOptions & (1u << RenderNoCulling))) {
        // Everything, the cells with a texture of their own included.
        const std::int32_t n = std::min(IndexCount, LockedCapacity);
        if (IndexSize == 2) {
            auto* out = static_cast<std::uint16_t*>(IndexCursor);
            for (std::int32_t k = 0; k < n; ++k) out[k] = std::uint16_t(Indices[std::size_t(k)]);
        } else {
            std::memcpy(IndexCursor, Indices.data(), std::size_t(n) * sizeof(std::uint32_t));
        }
        LockedCapacity -= n;
        DrawnIndexCount = n;
        minIndex = 0;
        maxIndex = VertexCount - 1;
        return;
    }
    if (!node || !GameEngine || !GameEngine->BoxInFrustum(node->Box)) return;
    // Both ends of the box's diagonal inside count as the whole node inside, which saves the
    // descent. If another corner sticks out, the only cost is some cells that a descent might have
    // culled.
    const bool inside =
        GameEngine->PointInFrustum(node->Box.Min) && GameEngine->PointInFrustum(node->Box.Max);
    // A leaf that is only partly in view has nothing to descend into and falls through to be
    // written whole.
    if (node->Children[0] && !inside) {
        for (TQuadTreeNode* child : node->Children)
            CreateIndexList(child, minIndex, maxIndex, false);
        return;
    }
    // A node's far and right borders map to its neighbour's first cells, so
    // neighbouring ranges overlap; Visited keeps a cell from coming twice.
    const TPos from = WorldToCell(node->Box.MinX, node->Box.MaxZ);
    const TPos to = WorldToCell(node->Box.MaxX, node->Box.MinZ);
    // Declared outside the try block so that the handler can report the cell at which the walk
    // stopped.
    std::int32_t i = from.X, j = from.Y;
    try {
        for (i = from.X; i <= to.X; ++i)
            for (j = from.Y; j <= to.Y; ++j) {
                TTerrainCell& cell = Cells.at(std::size_t(i)).at(std::size_t(j));
                if (cell.Visited) continue;
                // Marked before the texture test, so a cell with its own texture is flagged as
                // reached although its indices stay out of this list.
                cell.Visited = true;
                if (cell.TextureIndex != -1 || !WriteCellIndices(cell)) continue;
                minIndex = std::min(minIndex, cell.MinVertex);
                maxIndex = std::max(maxIndex, cell.MaxVertex);
                DrawnIndexCount += 6;
            }
    } catch (const std::exception&) {
        // The at() calls throw on a cell outside the grid. Indices written up to then stay
        // counted, and the walk continues with the next sibling.
        GameEngine->LogAndShow("Exception in Terrain.CreateIndexList\nnAnzIndizes: " +
                               std::to_string(DrawnIndexCount) + "\nxmin,xmax,zmin,zmax: " +
                               Joined({from.X, to.X, from.Y, to.Y}) + "\ni,j: " + Joined({i, j}));
    }
}

void TD3DTerrain::RebuildIndexList() {
    // Zeroed before anything can fail, so a failed lock leaves a count of 0 rather than last
    // frame's.
    DrawnIndexCount = 0;
    MinDrawnVertex = 0;
    // The full vertex range is what the path without a tree keeps; the walk replaces it with a
    // narrower one.
    MaxDrawnVertex = VertexCount - 1;
    if (!IndexBuffer) return;
    D3DINDEXBUFFER_DESC desc{};
    // D3DLOCK_DISCARD gives up the old contents, so the whole list has to be written anew on each
    // lock.
    void* data = nullptr;
    if (FAILED(IndexBuffer->GetDesc(&desc)) ||
        FAILED(IndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;  // written nothing: the flag stays and the next frame tries again
    LockedIndices = IndexCursor = data;
    // 1200 bytes at two bytes an index make room for 600 indices, or 100 cells. An index size of 0
    // gives no room, and every cell is then refused.
    LockedCapacity = IndexSize > 0 ? std::int32_t(desc.Size / UINT(IndexSize)) : 0;
    if (!QuadTreeRoot) {
        for (std::vector<TTerrainCell>& column : Cells)
            for (TTerrainCell& cell : column)
                if (cell.TextureIndex == -1 && WriteCellIndices(cell)) DrawnIndexCount += 6;
    } else {
        // A pass that did not run last frame may have left flags set.
        ClearVisited();
        CreateIndexList(QuadTreeRoot, MinDrawnVertex, MaxDrawnVertex, true);
    }
    IndexBuffer->Unlock();
    // The locked memory is invalid after Unlock; with a null cursor WriteCellIndices refuses to
    // write.
    LockedIndices = IndexCursor = nullptr;
    LockedCapacity = 0;
    CulledIndexCount = DrawnIndexCount;
    IndexListDirty = false;
}

// ---- Debug boxes -------------------------------------------------------------------

void TD3DTerrain::ShowQuadTreeBoxes(bool show) {
    ShowNodeBoxes = show;
    UpdateNodeBoxes(QuadTreeRoot);
}

// Brings the node and its subtree in line with ShowNodeBoxes: a missing box is created, an
// existing one refitted to the node, and with the flag off it is removed.
void TD3DTerrain::UpdateNodeBoxes(TQuadTreeNode* node) {
    if (!node || !GameEngine) return;
    if (ShowNodeBoxes) {
        if (node->DebugBox < 0) {
            node->DebugBox =
                GameEngine->AddCubeBetween(node->Box.Min, node->Box.Max, 0xFFFF0000, false);
        } else if (TEngine::IsValidSlot(&GameEngine->SimpleObjects, node->DebugBox)) {
            FitObjectToBox(GameEngine->SimpleObjects[std::size_t(node->DebugBox)], node->Box.Min,
                           node->Box.Max);
        }
    } else if (node->DebugBox > -1) {
        GameEngine->RemoveObject(11, node->DebugBox);
        // Forgets the slot, so that the next showing makes a new box instead of refitting whatever
        // holds that number by then.
        node->DebugBox = -1;
    }
    if (node->Children[0])
        for (TQuadTreeNode* child : node->Children) UpdateNodeBoxes(child);
}

void TD3DTerrain::SetShowBlockBoxes(bool show) {
    ShowBlockBoxes = show;
    // Entries of the block grid may be null and are passed over.
    for (auto& column : Blocks)
        for (auto& block : column)
            if (block) block->ShowBoundingBox(show);
}
