// The tables of the eleven piece sets per colour: 0..4 static X-model sets,
// 5..10 animated MD2 creature sets; 11 marks a figure without a set yet.
// The lookups by set, kind and colour, the engine's resources they name, and
// ApplyPieceSettings, which writes a creature's values into its figure.
#pragma once

#include <cstdint>
#include <string>

namespace game {

constexpr std::uint8_t NoPieceSet = 11;

// One animation entry that a creature overrides.
struct TAnimOverride {
    std::uint8_t Entry;
    std::int32_t Start, End;  // -1 -1: the frames stay (only mode and speed change)
    float Speed;
    std::int16_t Mode;  // -1: the entry's mode stays
};

// The particle system a creature carries, linked to its model object.
enum class TCreatureEffect : std::uint8_t { None, Embers, BlueSmoke, GreenSmoke, Swarm, Fire };

// One row of the creature table: files, rates, sounds and animation ranges.
struct TCreature {
    const char* Model;
    const char* SkinWhite;
    const char* SkinBlack;
    const char* MoveSound;  // null: none
    const char* AttackSound;
    const char* DeathSound;
    float RateFactor;                     // K: the move animation's rate before the scene's factor
    float ModelScale;                     // m
    std::int32_t StepFrame1, StepFrame2;  // -1: the defaults stay
    std::uint8_t MoveSoundMode;
    bool AttackSoundLoop;
    TCreatureEffect Effect;
    const TAnimOverride* Overrides;
    std::uint8_t OverrideCount;
};

// The row of an animated set (5..10) and kind (0..5), else null.
const TCreature* FindCreature(std::uint8_t set, std::uint8_t kind);

// True for sets below 5 and for set 11.
bool IsStaticPieceSet(std::uint8_t set);

// The model file of a set and kind; empty for a set above 10 or a kind
// above 5.
std::string PieceModelFile(std::uint8_t set, std::uint8_t kind);
// The MD2 skin of an animated set (Colour 1 White, any other value Black);
// empty for the static sets, set 11 and anything out of range.
std::string PieceSkinFile(std::uint8_t set, std::uint8_t kind, std::uint8_t colour);
// Animated figures carry no normal map: empty for every set, kind and colour.
std::string PieceNormalMapFile(std::uint8_t set, std::uint8_t kind, std::uint8_t colour);
// The uniform scale a static set's model is loaded at; 1 for every other set.
float StaticModelScale(std::uint8_t set, std::uint8_t kind);
// The creature models whose shared mesh-cleaning flag is cleared.
bool KeepsMeshUncleaned(std::uint8_t set, std::uint8_t kind);

// The engine's X or MD2 model of the colour's set and Kind, and the engine
// texture of its skin; -1 without a ready device or when not loaded.
std::int32_t FindKindModelResource(int colour, std::uint8_t kind);
std::int32_t FindKindSkinResource(int colour, std::uint8_t kind);

// The sounds, animation table, speeds, scales and effect of the creature
// (Set, Kind) into Figures[FigureIndex]; the defaults for a static set.
// Nothing without a ready device.
void ApplyPieceSettings(int figureIndex, std::uint8_t set, std::uint8_t kind);

}  // namespace game
