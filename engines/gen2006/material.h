// Material combinations: game phase, bishop pair, scale factors and draw recognisers.
#ifndef GEN2006_MATERIAL_H
#define GEN2006_MATERIAL_H

namespace sloam {

int material_comp_info(int scale[2], int mg[2], int eg[2], int *phase, int side);
void draw_init_list(int *list, int colour);
int kpk_draw(int pawn, int king, int dking, int stm);
int kbpk_draw(int pawn, int bishop, int dking);
int bishop_can_attack(int square, int colour);
int draw_kpkq(const int *list, int stm);
int draw_kpkr(const int *list, int stm);

} // namespace sloam

#endif
