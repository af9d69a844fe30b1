// Game-over claims after the engine's move, and the cheap corner stalemate test.
#ifndef GEN2006_GAMEOVER_H
#define GEN2006_GAMEOVER_H

namespace sloam {

int isgameover(int side);
int simplestalemate(int side);

} // namespace sloam

#endif
