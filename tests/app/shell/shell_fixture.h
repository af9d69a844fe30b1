// The shell in one process, offscreen: a temporary program folder (the
// engine manager's test kit), scripted services that record notices and
// answer questions, and the start-up of a real main window through its
// splash up to the point where the game loop would begin. Tests then drive
// the loop's pass themselves.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/services.h"
#include "tests/app/engines/enginetestkit.h"

class ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    // Creates the main window (FormCreate), shows it and lets the splash run
    // the graphics start-up; True when the start timer is then armed.
    bool StartUp();
    // The lines the fake peer received.
    std::vector<std::string> PeerLines;

    std::unique_ptr<TempProgramFolder> folder;
    TScriptedServices services;
    std::unique_ptr<TFMain> window;
};
