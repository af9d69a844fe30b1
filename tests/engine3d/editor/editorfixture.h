// The scene editor window against an engine on the null device, under an
// offscreen Qt application; a scripted dialog service answers the file
// dialogs from a queue and records which were asked; a recording message
// handler keeps what ShowMessage was given.
#pragma once

#include "engine3d/editor/editordialogs.h"
#include "engine3d/editor/fedit.h"
#include "tests/engine3d/support/nullengine.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One scripted answer: a file name, or nullopt for a cancelled dialog.
class TScriptedDialogs final : public TEditorDialogService {
public:
    bool OpenFile(QWidget*, const TOpenDialog& dialog, std::string& file) override {
        Asked.push_back(dialog.Name);
        if (Answers.empty() || !Answers.front()) {
            if (!Answers.empty()) Answers.pop_front();
            return false;
        }
        file = *Answers.front();
        Answers.pop_front();
        return true;
    }
    std::deque<std::optional<std::string>> Answers;
    std::vector<std::string> Asked;
};

void EnsureEditorApplication();

class EditorTest : public NullEngineTest {
protected:
    EditorTest() : NullEngineTest("editor") {}
    void SetUp() override;
    void TearDown() override;
    // The engine on the null device and the window on it (hidden).
    TFEdit& StartEditor();

    TScriptedDialogs dialogs;
    std::vector<std::string> messages;
    std::unique_ptr<TFEdit> edit;
};
