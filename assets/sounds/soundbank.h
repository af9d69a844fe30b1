// The sounds of the program folder's Sound/ by category: each a file name, a
// loudness class, whether it loops, and its synthesis.
#pragma once

#include <string>
#include <vector>

#include "assets/sounds/dsp.h"
#include "assets/sounds/finish.h"

namespace sounds {

struct SoundRecipe {
    const char* name;  // file name in Sound/
    Level level;
    bool loop;
    Buffer (*make)(Rng& rng);  // raw signal; a loop's is already joined
};

// The game's 21 sounds in the order the game loads them.
const std::vector<SoundRecipe>& GameSounds();
// The creatures' move, attack and death sounds.
const std::vector<SoundRecipe>& CreatureSounds();
// The scenes' loops and one-shots.
const std::vector<SoundRecipe>& SceneSounds();

// The recipes of a category ("sounds-game", "sounds-creatures",
// "sounds-scene"), or nullptr.
const std::vector<SoundRecipe>* SoundCategory(const std::string& category);

// Synthesis from the name's own seed, then the finish of its class.
Buffer Render(const SoundRecipe& recipe);

}  // namespace sounds
