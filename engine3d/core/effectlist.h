// The engine's effect list: which file and shader versions each effect kind
// needs, and loading an effect of a kind and technique once into
// TEngine::Effects (or as the post-process effect).
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx/d3dx9effect.h"

class TEngine;

// Path (ProgramFolder + "\Shader\" + file) and the vertex- and pixel-shader
// versions a kind needs (0: none). False, with an empty path and both
// versions 0, for kinds above 10; false also when the file is missing.
bool GetEffectFileName(std::uint8_t kind, std::string& path, float& vertexShader,
                       float& pixelShader);

// The kind's file exists and the device's shader versions reach its needs.
bool EffectSupported(const TEngine& engine, std::uint8_t kind);

// Index in engine.Effects of the effect with that kind and technique (exact
// comparison), or -1.
std::int32_t FindEffect(const TEngine& engine, std::uint8_t kind, const std::string& technique);

// Makes sure the effect of that kind and technique is loaded and returns its
// index in engine.Effects; with postProcess it becomes engine.PostEffect
// instead and the result is 0. -1 when it cannot be loaded; a failure is not
// remembered.
std::int32_t LoadEffect(TEngine& engine, std::uint8_t kind, const std::string& technique,
                        bool postProcess);

// D3DXCreateEffectFromFileA as the loader calls it; on failure *errors holds
// the text of the error buffer.
HRESULT CreateEffectFromFile(IDirect3DDevice9* device, const std::string& path,
                             ID3DXEffect** effect, std::string* errors);
