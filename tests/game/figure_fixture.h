// The figures on the null-device engine: a program folder of its own with
// box models for the static sets, small MD2 models for the creatures, the
// lighting effect file and tone sounds; the media null backend; the hand-
// driven engine clock; an 8 x 8 board surface of 0.54-unit squares with its
// layout; the fake main window; the game's log lines collected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/core/engine.h"
#include "game/figure.h"
#include "game/host/fakemainwindow.h"
#include "platform/d3d9/d3d9test.h"

class FigureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The static sets' models as boxes (Height model units tall), every
    // creature's MD2 model, the creatures' sounds.
    void WriteStaticModels(float height = 180.0f);
    void WriteCreatureModels();
    void WriteCreatureSounds();
    // A figure made as the game makes them, without a model yet.
    game::TFigur& Add(std::uint8_t kind, int colour, TBoardPos home);
    // The 32 figures of the start position.
    void AddAllFigures();
    // Update of every figure, Frames times, at a fixed frame time.
    void Step(int frames = 1, double frameTime = 0.02);
    // Engine frames with physics on the hand-driven clock (0.03 s each).
    void PhysicsFrames(int frames);
    // Lines the game logged that contain Text.
    int LogLines(const std::string& text) const;
    // The board surface's centre of square (x, y) at surface height.
    TD3DVector SquareCentre(int x, int y) const;
    // A model's engine objects (null when the figure has none).
    TRenderobject* Model(const game::TFigur& f) const { return f.ModelObject(); }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    std::unique_ptr<game::FakeMainWindow> window;
    std::vector<std::string> log;
};
