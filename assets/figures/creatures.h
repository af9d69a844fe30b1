// The figures: every creature of the animated piece sets and the scene's
// figures, each a body on a skeleton of one kind, its size, its skins, and
// the poses of its motions.
#pragma once

#include "assets/figures/body.h"
#include "assets/figures/frames.h"

#include <functional>
#include <string>
#include <vector>

namespace figures {

// The skeleton kinds; each moves in its own way (motion.cpp).
enum class Rig {
    Biped,
    Quadruped,
    Centaur,
    Hydra,
    Spider,
    Floater,
    Tank,
    Droid,
    Craft,
    Walker,
    Still
};

struct Creature {
    std::string model;         // "goblin" for Data/goblin.md2
    std::string skinW, skinB;  // skin files in Textures/ (empty: another row paints it)
    Rig rig = Rig::Biped;
    float size = 30;  // raw height (or length, whichever is larger) in model units
    std::function<void(Body&)> build;
    bool caster = false;  // attacks by casting rather than a blow
    std::string skinOf;   // shows the skin of that figure (its patches borrowed)
    float pixels = 0;     // pixels per model unit at the largest it is shown (0: not known)
};

const std::vector<Creature>& Creatures();
const Creature* FindCreature(const std::string& model);

// The body tessellated within the MD2 vertex limit, a piece's no finer than
// its largest size on screen asks for.
Body MakeBody(const Creature& c);

// The bone turns and root move of one frame's motion (motion.cpp).
void PoseOf(const Creature& c, const Body& b, const FrameMotion& m, std::vector<Vec3>& local,
            Xf& root);

// The positions of every frame of the table: posed, scaled to the figure's
// size (from the rest pose), standing on y 0 frame by frame.
std::vector<std::vector<Vec3>> PoseFrames(const Creature& c, const Body& b, const FrameTable& t);

// The MD2 file's bytes.
std::string MD2Of(const Creature& c, const FrameTable& t);

}  // namespace figures
