#include "assets/sounds/soundbank.h"

namespace sounds {

const std::vector<SoundRecipe>* SoundCategory(const std::string& category) {
    if (category == "sounds-game") return &GameSounds();
    if (category == "sounds-creatures") return &CreatureSounds();
    if (category == "sounds-scene") return &SceneSounds();
    return nullptr;
}

Buffer Render(const SoundRecipe& recipe) {
    Rng rng(SeedOf(recipe.name));
    Buffer b = recipe.make(rng);
    if (recipe.loop) {
        FinishLoop(b, recipe.level);
    } else {
        // Creature sounds are played at each step or blow: none shorter
        // than 0.3 s, so that a restarted one never sounds clipped.
        const bool creature = recipe.level == Level::Attack || recipe.level == Level::Creature;
        FinishShot(b, recipe.level, creature ? 0.3 : 0.0);
    }
    return b;
}

}  // namespace sounds
