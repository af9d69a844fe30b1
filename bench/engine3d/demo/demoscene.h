// The demo scene: a board of 64 squares and 32 box pieces as simple solids,
// one light, and a camera that circles the board.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>

#include <cmath>
#include <cstddef>
#include <cstdio>

// The first 64 simple solids are the squares, the next 32 the pieces.
constexpr std::size_t DemoSquares = 64, DemoPieces = 32;

inline void BuildDemoScene(TEngine& e) {
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const bool dark = (rank + file) % 2 == 0;
            e.AddCube(D3DVECTOR{float(file) - 3.5f, -0.1f, float(rank) - 3.5f}, D3DVECTOR{0, 0, 0},
                      D3DVECTOR{1, 0.2f, 1}, dark ? 0xFF6B4226 : 0xFFE8D0A0, true);
        }
    for (int rank : {0, 1, 6, 7})
        for (int file = 0; file < 8; ++file) {
            const bool white = rank < 2;
            const float height = rank == 0 || rank == 7 ? 0.9f : 0.5f;  // pieces taller than pawns
            e.AddCube(D3DVECTOR{float(file) - 3.5f, height / 2, float(rank) - 3.5f},
                      D3DVECTOR{0, 0, 0}, D3DVECTOR{0.5f, height, 0.5f},
                      white ? 0xFFF4F4F0 : 0xFF202830, true);
        }
    const D3DCOLORVALUE diffuse{1, 1, 1, 1}, ambient{0.3f, 0.3f, 0.3f, 1}, specular{0, 0, 0, 1};
    e.AddLightSource(D3DVECTOR{4, 10, -6}, diffuse, ambient, specular, 0, 0, 100,
                     D3DLIGHT_DIRECTIONAL);
    if (e.Device) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = diffuse;
        light.Ambient = ambient;
        light.Direction = D3DVECTOR{-0.4f, -1.0f, 0.6f};
        e.Device->SetLight(0, &light);
        e.Device->LightEnable(0, TRUE);
    }
    e.ClearColour = 0xFF203040;
    e.FieldOfView = 0.8f;
}

// Every solid lit per pixel through lights.fx (the file must lie in the
// Shader folder of ProgramFolder).
inline bool UseDemoLighting(TEngine& e) {
    bool all = true;
    for (TSimpleObj* o : e.SimpleObjects)
        if (o) all = o->AddEffect(2, "PerPixelPointLighting") && all;
    return all;
}

// Stencil shadows from the pieces, and from the squares too when told.
inline bool UseDemoShadows(TEngine& e, bool squaresCast) {
    for (std::size_t i = 0; i < e.SimpleObjects.size(); ++i)
        if (TSimpleObj* o = e.SimpleObjects[i]) o->CastsShadow = squaresCast || i >= DemoSquares;
    e.SetShadows(true);
    return e.ShadowsOn;
}

// The camera on a circle around the board, looking at its centre.
inline void PlaceDemoCamera(TEngine& e, int frame) {
    if (e.CurrentCamera < 0 || std::size_t(e.CurrentCamera) >= e.Cameras.size()) return;
    TKamera& cam = *e.Cameras[std::size_t(e.CurrentCamera)];
    const float radius = 11, height = 8;
    const float angle = 0.01f * float(frame);
    cam.Position = TD3DVector{radius * std::sin(angle), height, -radius * std::cos(angle)};
    // Looking toward the centre: the yaw turns +z toward it, the pitch down.
    cam.Rotation = TD3DVector{std::atan2(height, radius), -angle, 0};
}

// One frame as the game loop runs it: the window's events, then the frame.
inline void RunDemoFrame(TEngine& e, int frame) {
    QGuiApplication::processEvents();
    PlaceDemoCamera(e, frame);
    e.RenderFrame();
}

// Shows the window at that size and makes an engine in it with the demo
// scene built; null, the reason written under Name, without a device.
inline TEngine* StartDemoEngine(GLWindow& window, const char* name, int width, int height) {
    window.setTitle(name);
    window.resize(width, height);
    window.show();
    auto* engine = new TEngine();
    engine->Init(&window);
    if (!engine->Initialised) {
        std::fprintf(stderr, "%s: no device\n", name);
        delete engine;
        return nullptr;
    }
    BuildDemoScene(*engine);
    return engine;
}
