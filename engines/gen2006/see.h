// Static exchange evaluation of a move on its destination square.
#ifndef GEN2006_SEE_H
#define GEN2006_SEE_H

namespace sloam {

int swap(int move, int side);

} // namespace sloam

#endif
