#include "assets/sounds/soundbank.h"

namespace sounds {

const std::vector<SoundSpec>* SoundCategory(const std::string& category) {
    if (category == "sounds-game") return &GameSounds();
    if (category == "sounds-creatures") return &CreatureSounds();
    if (category == "sounds-scene") return &SceneSounds();
    return nullptr;
}

Buffer Render(const SoundSpec& spec) {
    Rng rng(SeedOf(spec.name));
    Buffer b = spec.make(rng);
    if (spec.loop) {
        FinishLoop(b, spec.level);
    } else {
        // Creature sounds are played at each step or blow: none shorter
        // than 0.3 s, so that a restarted one never sounds clipped.
        const bool creature = spec.level == Level::Attack || spec.level == Level::Creature;
        FinishShot(b, spec.level, creature ? 0.3 : 0.0);
    }
    return b;
}

}  // namespace sounds
