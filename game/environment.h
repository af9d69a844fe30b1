// The environment builder: the scene around the board (eleven environments)
// and the scene variables it writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine3d/core/global.h"

class TD3DTerrain;

namespace game {

// The board's geometry on its surface (the terrain BoardTerrain).
struct TBoardLayout {
    TRect2D SquareRect{};   // MaxX, MinX, MaxZ, MinZ of square (0, 0)
    float Unit = 0;         // the scene's length unit
    float LabelScale = 1;   // size factor of the coordinate labels
    TPos CellOffset{0, 0};  // the surface's grid cell of square (0, 0)
};

extern TBoardLayout BoardLayout;
// Engine indexes: the board surface (a terrain) and the board design's
// model (a mesh), -1 none.
extern std::int32_t BoardTerrain;
extern std::int32_t BoardModel;
// The y of the board model's position and the model's scale.
extern float BoardBaseHeight;
extern TD3DVector BoardModelScale;
// The scene's figure size factor (1.0 by default).
extern float FigureScaleFactor;
// Extra distance of the captured rows from the board.
extern float CapturedRowMargin;
// Height of the physics ground plane, fallback height of the captured rows.
extern float GroundLevel;
// The static slab the physics uses when there is no table object.
extern TBoundingBox TableBounds;
// The environment's extra light sources (and kept scenery objects), -1 empty.
extern std::array<std::int32_t, 6> LightSourceIds;
// Particle systems removed at the next build, -1 empty.
extern std::array<std::int32_t, 6> FireIds;
// The environment's looping sound, -1 none.
extern std::int32_t AmbientSoundId;
// The environment's check sound (one of the five check sounds).
extern std::int32_t CheckSound;

// The engine index the environment keeps in slot I (0..5) of LightSourceIds.
std::int32_t SceneObjectId(int i);

// Scenery gets it in place of a lighting technique without per-pixel lighting.
extern const D3DMATERIAL9 DefaultMaterial;

// The parameters of one environment (a blank keeps the build's default).
struct TMainLight {
    TD3DVector Position{};
    bool KeepPosition = false;  // the per-frame update places it
    D3DCOLORVALUE Diffuse{}, Ambient{}, Specular{};
    float BaseRadius = 0, MinRadius = 0;
};

struct TEnvironmentParams {
    // The design, piece material and sets that go with the scene, -1 the user's.
    std::int16_t Design = -1, Material = -1, SetWhite = -1, SetBlack = -1;
    std::string TableModel, TableTexture, TableNormalMap;
    TD3DVector TablePosition{-0.55f, 0.62f, -0.28f};
    TD3DVector TableScale{0.052f, 0.052f, 0.052f};
    TD3DVector BoardPosition{-0.5f, -0.01f, 3.0f};
    TD3DVector ModelScale{0.05222f, 0.0523f, 0.05222f};
    bool ShowBoardModel = true;
    float Unit = 0.2f;
    TPos CellOffset{0, 0};
    float LabelScale = 1.0f;
    float FigureScale = 1.0f;
    float RowMargin = 0;
    float Ground = -6.4f;
    bool SoftContacts = false;
    float Attenuation = 0.5f;
    bool MirrorButtonUp = false;
    bool PhysicsOff = false;
    int Brightness = -1;  // the brightness bar, -1 kept at 170
    float FarPlane = 150.0f;
    float FieldOfView = 0;  // 0: pi/12
    float GroundClearance = 0.0f;
    float FollowDistance = 8.0f;
    // The camera box, all zero: computed round the board; BoxFromBoard: relative
    // to BoardPosition.
    TBoundingBox CameraBox{};
    bool BoxFromBoard = false;
    float MarginH = 0, MarginV = 0;
    bool SetsMainLight = true;
    TMainLight Light;
    int AmbientLevel = 100, AmbientMinimum = 50;
    // The frame's clear colour, -1 left as it is.
    std::int64_t ClearColour = 0x00000000;
};

// Env 0..10; above 10 the bare board with a default light.
TEnvironmentParams EnvironmentParams(std::uint8_t env);

// A random event of the scene, run by the per-frame update.
struct TTimedEvent {
    bool Active = false;
    std::int32_t Index = -1;  // engine object or sound index
    std::uint8_t Kind = 0;    // 2 an animated model, 19 a sound
    double LastTime = 0;      // engine clock, seconds
    std::int32_t MinInterval = 0;
    std::int32_t RandomInterval = 0;  // seconds
};
extern std::array<TTimedEvent, 11> TimedEvents;

// The terrain BoardTerrain, null without an engine or when its slot is empty.
TD3DTerrain* BoardSurface();

void BuildEnvironment(std::uint8_t env, bool firstBuild);

// The scene effects of the per-frame update (lights and fires of some
// environments, timed events), in the 3D view only.
void UpdateEnvironmentEffects();

}  // namespace game
