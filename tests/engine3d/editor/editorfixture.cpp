/*
 * Puts a Qt application, a fresh editor state and recording hooks around each test, then takes the
 * hooks and the window away again.
 */
#include "tests/engine3d/editor/editorfixture.h"

#include "platform/base/gui/messagebox.h"

#include <QApplication>
#include <QLocale>

void EnsureEditorApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps references to these, so they must outlive the call.
    static int argc = 1;
    static char name[] = "editor_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void EditorTest::SetUp() {
    NullEngineTest::SetUp();
    EnsureEditorApplication();
    QLocale::setDefault(QLocale::c());
    SetEditorDialogService(&dialogs);
    SetMessageBoxHandler([this](std::string_view text) { messages.emplace_back(text); });
    SelectedId = 0;
    SelectedSubset = 0;
    PickPoint = TD3DVector{0, 0, 0};
    PlacePoint = TD3DVector{0, 0, 0};
    AnimationInfo = TSMAnimInfo{};
}

// When the engine's Editor holds the same window as edit, it lets go first; otherwise both would
// delete it.
void EditorTest::TearDown() {
    // The window before the engine it looks at.
    if (engine && engine->Editor.get() == edit.get()) (void)engine->Editor.release();
    edit.reset();
    SetEditorDialogService(nullptr);
    SetMessageBoxHandler(nullptr);
    QLocale::setDefault(QLocale::c());
    NullEngineTest::TearDown();
}

TFEdit& EditorTest::StartEditor() {
    Start();
    edit = std::make_unique<TFEdit>(*engine);
    return *edit;
}
