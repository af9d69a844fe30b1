// Piece-square tables: a middle-game and an end-game value per side, piece, square.
#ifndef GEN2006_PST_H
#define GEN2006_PST_H

namespace sloam {

struct PstEntry {
    int mg;
    int eg;
};

extern PstEntry pst[2][8][64];

void init_pst();

} // namespace sloam

#endif
