// One registration point per object kind: the makers through which the
// engine's factories create scene objects. They start as this library's own
// classes; a test or a program may put makers of its own in their place
// (the recording classes of the engine tests), and the engine does not
// change.
#pragma once

#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sound.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"

#include <functional>

struct TObjectClasses {
    std::function<TXFile*(const std::string& name, const D3DVECTOR& scale, std::uint8_t loadMode,
                          std::uint16_t options, float detail)>
        XFile;  // kind 15
    std::function<TD3DObject*(std::int32_t model, const D3DVECTOR& position,
                              const D3DVECTOR& rotation, std::uint8_t category, std::int32_t index)>
        D3DObject;                             // kind 1
    std::function<TQuakeModel*()> QuakeModel;  // kind 16
    std::function<TD3DMD2*(std::int32_t skin, std::int32_t model, float scale, std::uint8_t value,
                           std::int32_t index)>
        MD2;  // kind 2
    std::function<TD3DTerrain*(const D3DVECTOR& position, std::uint8_t infoTag,
                               std::int32_t index)>
        Terrain;                                                      // kind 9
    std::function<TD3DSkyDome*(const std::string& texture)> SkyDome;  // kind 22
    std::function<TSObjCube*(std::int32_t index, const D3DVECTOR& position,
                             const D3DVECTOR& rotation, const D3DVECTOR& size, D3DCOLOR colour)>
        Cube;  // kind 11
    std::function<TSObjSphere*(std::int32_t index, const D3DVECTOR& position, float scale,
                               D3DCOLOR colour, std::int32_t slices, std::int32_t stacks)>
        Sphere;  // kind 11
    std::function<TD3DImage*(std::int32_t index, float width, float height,
                             const D3DVECTOR& position, const D3DVECTOR& rotation, std::uint8_t tag,
                             bool specular, bool twoSided, std::uint8_t billboardMode,
                             D3DCOLOR colour, std::uint8_t blendMode,
                             std::uint8_t anchor)>
        Image;  // kind 4
    std::function<TImageArray*(std::int32_t index, const D3DVECTOR& areaMin,
                               const D3DVECTOR& areaMax, const D3DVECTOR& swayVelocity,
                               std::int32_t countX, std::int32_t countZ, const D3DXVECTOR2& size,
                               std::uint8_t flags, const std::string& textureName, D3DCOLOR colour,
                               float fadeRange)>
        ImageArray;  // kind 5
    std::function<TD3DText*(std::int32_t index, const D3DVECTOR& position,
                            const D3DVECTOR& rotation, const TTextInfo& info, bool specular,
                            std::uint8_t billboardMode, D3DCOLOR colour, std::uint8_t anchor)>
        Text3D;  // kind 8
    std::function<TD2DText*(const std::string& description, const D3DVECTOR& position, float sizeX,
                            float sizeY, bool screenMode, bool billboard, std::uint8_t alignment,
                            std::uint8_t alpha)>
        Text2D;  // kind 6
    std::function<TD3DTextureFont*(const std::string& textureName, const std::string& text,
                                   const D3DVECTOR& position, TColor colorKey, bool temporary,
                                   std::int32_t lifetime, bool centred)>
        TextureFont;  // kind 7
    std::function<TD3DSprite*(std::int32_t index, const D3DXVECTOR2& position,
                              const D3DXVECTOR2& size, std::uint8_t mode, D3DCOLOR colour)>
        Sprite;  // kind 3
    std::function<TScreenText*(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t mode,
                               D3DCOLOR colour)>
        ScreenText;                            // kind 3
    std::function<TScreenQuad*()> ScreenQuad;  // the post-process quad
    std::function<TD3DEnvMirror*(const TD3DVector corners[4], const std::string& frameModel)>
        EnvMirror;
    std::function<TD3DLight*(const std::string& name, std::int32_t index)> Light;
    std::function<TD3DSound*(std::int32_t index, const std::string& name)> Sound;  // kind 19
    // Particle systems (kind 12) are made by the particle factory through the
    // constructors of particles.h; ParticleSystem wraps any of them.
    std::function<TParticlesystem*(TParticlesystem* made)> ParticleSystem;
};

// The makers in use.
TObjectClasses& ObjectClasses();
// Every maker back to this library's own class.
void RegisterLibraryClasses();
