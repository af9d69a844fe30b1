// The effect parameter binder: sets every parameter of an effect's table
// from the engine's state and the drawn object's record, switching on the
// parameter code alone (no name look-ups while drawing).
#pragma once

#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"

#include <cstdint>

class TEngine;

// Binds the effect params->EffectIndex of engine.Effects (the post-process
// effect with postProcess) through Subset when it is given and not empty,
// else through the effect's whole table. Texture-index fields it binds read
// TextureAlreadyBound afterwards, the texture references are released and
// SkipViewParams is cleared. Nothing happens for a null record, an effect
// index of -1 or outside the list, or postProcess without a post-process
// effect.
void BindEffectParams(TEngine& engine, TEffectParams* params, const TArrEffectParam* subset,
                      bool postProcess);

// The effect file at Index of engine.Effects, or null.
TEffectFile* EffectFileAt(const TEngine& engine, std::int32_t index);
