/*
 * Turns a set and kind into a finished piece model, or into the text of its X file. PieceXFile
 * calls BuildPiece, which looks up the shape, has the set's builder make the design, and then
 * scales, grounds and welds it. The constant table supplies the model scale and file name. Its
 * height and base are not applied here, so each set's builder must itself draw to those sizes.
 */
#include "assets/piecemodels/pieceset.h"

#include "assets/piecemodels/sets.h"

#include <stdexcept>

namespace assets::pieces {

// Rows must stay grouped by set and follow the order of Kind, because ShapeOf computes the row and
// never compares the set and kind fields.
const std::array<PieceShape, kSets * kKinds>& PieceShapes() {
    // Heights and base diameters in squares; s as the game loads each model.
    static const std::array<PieceShape, kSets* kKinds> shapes = {{
        {0, Pawn, "bauer0.x", 0.002f, 0.95f, 0.46f},
        {0, Rook, "turm0.x", 0.002f, 1.10f, 0.54f},
        {0, Bishop, "laeufer0.x", 0.002f, 1.40f, 0.52f},
        {0, Knight, "springer0.x", 0.0018f, 1.27f, 0.54f},
        {0, Queen, "dame0.x", 0.0018f, 1.62f, 0.58f},
        {0, King, "koenig0.x", 0.0018f, 1.80f, 0.60f},
        {1, Pawn, "bauer1.x", 0.002f, 0.78f, 0.56f},
        {1, Rook, "turm1.x", 0.002f, 0.92f, 0.64f},
        {1, Bishop, "laeufer1.x", 0.002f, 1.15f, 0.62f},
        {1, Knight, "springer1.x", 0.002f, 1.06f, 0.64f},
        {1, Queen, "dame1.x", 0.002f, 1.33f, 0.68f},
        {1, King, "koenig1.x", 0.002f, 1.48f, 0.70f},
        {2, Pawn, "bauer2.x", 0.0022f, 0.85f, 0.55f},
        {2, Rook, "turm2.x", 0.0021f, 1.00f, 0.64f},
        {2, Bishop, "laeufer2.x", 0.0021f, 1.25f, 0.62f},
        {2, Knight, "springer2.x", 0.0021f, 1.15f, 0.64f},
        {2, Queen, "dame2.x", 0.002f, 1.45f, 0.70f},
        {2, King, "koenig2.x", 0.002f, 1.60f, 0.72f},
        {3, Pawn, "bauer3.x", 0.002f, 0.88f, 0.60f},
        {3, Rook, "turm3.x", 0.002f, 1.04f, 0.70f},
        {3, Bishop, "laeufer3.x", 0.002f, 1.30f, 0.66f},
        {3, Knight, "springer3.x", 0.002f, 1.20f, 0.70f},
        {3, Queen, "dame3.x", 0.002f, 1.52f, 0.74f},
        {3, King, "koenig3.x", 0.002f, 1.68f, 0.78f},
        {4, Pawn, "vexpawn.x", 0.25f, 0.80f, 0.52f},
        {4, Rook, "vexrook.x", 0.25f, 1.10f, 0.58f},
        {4, Bishop, "vexbishop.x", 0.25f, 1.25f, 0.58f},
        {4, Knight, "vexknight.x", 0.26f, 1.18f, 0.62f},
        {4, Queen, "vexqueen.x", 0.25f, 1.42f, 0.64f},
        {4, King, "vexking.x", 0.25f, 1.55f, 0.68f},
    }};
    return shapes;
}

const PieceShape& ShapeOf(int set, int kind) {
    if (set < 0 || set >= kSets || kind < 0 || kind >= kKinds)
        throw std::out_of_range("no such piece");
    // Set 2, Knight (3) gives row 2 * 6 + 3 = 15, springer2.x.
    return PieceShapes()[std::size_t(set * kKinds + kind)];
}

Mesh BuildPieceDesign(int set, int kind) {
    // There is no range check here: any set outside 0 to 3 gets the Egypt design. BuildPiece calls
    // ShapeOf first, which throws for a bad set or kind.
    switch (set) {
        case 0:
            return TalloPiece(kind);
        case 1:
            return JaspaPiece(kind);
        case 2:
            return StauntonPiece(kind);
        case 3:
            return RoyalPiece(kind);
        default:
            return EgyptPiece(kind);
    }
}

Mesh BuildPiece(int set, int kind) {
    const PieceShape& shape = ShapeOf(set, kind);
    Mesh m = BuildPieceDesign(set, kind);
    // At s = 0.002 a square is 0.54 / 0.0028 = 192.9 units, so a design height of 100 becomes
    // 192.9.
    Scale(m, UnitsPerSquare(shape.s) / 100);
    // Measured after scaling, so that the shift is in model units.
    const Box3 b = Bounds(m);
    Translate(m, {0, -b.min.y, 0});
    // One vertex per position: the shadow volumes find the silhouette by
    // vertex index, so an edge split along a seam or crease would be found
    // twice.
    FoldSeamU(m);
    WeldPositions(m, 1e-4f * UnitsPerSquare(shape.s));
    return m;
}

std::string PieceXFile(int set, int kind) {
    const PieceShape& shape = ShapeOf(set, kind);
    std::string name = shape.file;
    // Drops the ".x" that every table entry ends with: "bauer0.x" becomes "bauer0".
    name = name.substr(0, name.size() - 2);
    XMaterial white;
    white.diffuse = {1, 1, 1};
    white.power = 40;
    white.specular = {0.8f, 0.8f, 0.8f};
    return ToXFile(BuildPiece(set, kind), name, white);
}

}  // namespace assets::pieces
