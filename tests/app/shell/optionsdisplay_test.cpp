// The options panel's scene, display, sound and music controls on a started
// main window (offscreen, the 2D view, an engine without a device): the
// sliders set by the mouse, the piece lists' coupling through their handler,
// the scene chooser, the effects the device cannot show, and the switches.
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include "app/shellsettings.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "game/options.h"
#include "platform/base/gui/messagebox.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using OptionsDisplayTest = GameTest;

// Delivers one left-button event straight to the slider, at its middle height, and returns once it
// has been handled. The held argument is the button state after the event, so a release passes
// none. The event can live on the stack because sendEvent, unlike postEvent, does not take it
// over.
void Mouse(TProgressSlider& s, QEvent::Type type, int x, Qt::MouseButtons held) {
    const QPoint at(x, s.height() / 2);
    QMouseEvent e(type, QPointF(at), QPointF(s.mapToGlobal(at)), Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&s, &e);
}

TEST_F(OptionsDisplayTest, SlidersSetByTheMouseAsOneTable) {
    TFMain& w = *window;
    w.OpenOptionsPanel();
    // Starts with the button up, so that the first row can show the slider pressing it.
    w.btSoundOn->SetDown(false);
    struct TRow {
        const char* Name;
        TProgressSlider* Slider;
        int PressX, MoveX;  // -1: the right end
        int Position;
        std::function<bool()> Setting;
    };
    const auto& o = game::GameOptions;
    // The rows run in order on one window and each begins where the last one ended. Both sound
    // rows leave the button down, yet volume 0 switches SoundOn off, and this is still so at the
    // end. Figure sizes are tenths: position 14 is a scale of 1.4 and 8 is 0.8, compared within a
    // small margin because the scale is a float.
    const TRow rows[] = {
        {"sound at the right end presses the sound button", w.pgVolumeSnd, 0, -1, 50,
         [&] { return o.VSound == 50 && o.SoundOn && w.btSoundOn->Down(); }},
        {"sound dragged to the left end is off with the button down", w.pgVolumeSnd, -1, 0, 0,
         [&] { return o.VSound == 0 && !o.SoundOn && w.btSoundOn->Down(); }},
        {"music in the middle", w.pgVolumeMusic, 0, -2, 25, [] { return VMusic == 25; }},
        {"figure size at the right end", w.pgFigureSize, 0, -1, 14,
         [&] { return o.Scale > 1.39f && o.Scale < 1.41f; }},
        {"figure size at the left end", w.pgFigureSize, -1, 0, 8,
         [&] { return o.Scale > 0.79f && o.Scale < 0.81f; }},
        {"move height at the left end", w.pgZughoehe, -1, 0, 0, [] { return true; }},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        TProgressSlider& s = *r.Slider;
        // Turns the table's marks into pixels: -1 is the full width, -2 half of it, anything else
        // is taken as it is. The width is read only now, from the slider itself.
        auto at = [&s](int x) { return x == -1 ? s.width() : x == -2 ? s.width() / 2 : x; };
        Mouse(s, QEvent::MouseButtonPress, at(r.PressX), Qt::LeftButton);
        // The press on a slider must also reach the shared mouse state, and the release must clear
        // it again.
        EXPECT_TRUE(MouseState.LeftDown);
        Mouse(s, QEvent::MouseMove, at(r.MoveX), Qt::LeftButton);
        Mouse(s, QEvent::MouseButtonRelease, at(r.MoveX), Qt::NoButton);
        EXPECT_FALSE(MouseState.LeftDown);
        EXPECT_EQ(s.Position(), r.Position);
        EXPECT_TRUE(r.Setting());
        // Without the press a move does nothing.
        Mouse(s, QEvent::MouseMove, at(r.PressX), Qt::LeftButton);
        // That move went back to where the press had been and still reported the left button as
        // held, so the slider has to remember its own press instead of trusting the event.
        EXPECT_EQ(s.Position(), r.Position);
    }
    // The animation speed is a 3D control: disabled in the 2D view.
    const int speed = w.pgAnimSpeed->Position();
    // A disabled widget does not take mouse events and Qt may offer them to its parents, so the
    // left button is let go through the form afterwards.
    Mouse(*w.pgAnimSpeed, QEvent::MouseButtonPress, w.pgAnimSpeed->width(), Qt::LeftButton);
    EXPECT_EQ(w.pgAnimSpeed->Position(), speed);
    w.FormMouseUp(Qt::LeftButton);
    w.btOptionsClose->click();
    // Closing the panel must not switch the sound on again just because its button is down.
    EXPECT_FALSE(game::GameOptions.SoundOn);
    EXPECT_EQ(game::GameOptions.VSound, 0);
}

TEST_F(OptionsDisplayTest, ThePieceListsCoupleThroughTheirHandler) {
    TFMain& w = *window;
    w.OpenOptionsPanel();
    struct TRow {
        const char* Name;
        QComboBox* List;
        int Item;
        int SetW, SetS, Material;
    };
    // The rows build on each other. White's 3 replaces Black's 8 from the row before, material 1
    // then pulls both sets to 1, and Black's 2 takes White along and moves the material on to 3.
    const TRow rows[] = {
        {"two animated sets", w.cbFigurenSatzW, 6, 6, 6, 2},
        {"Black animated beside animated White", w.cbFigurenSatzS, 8, 6, 8, 2},
        {"a static set for White goes to Black", w.cbFigurenSatzW, 3, 3, 3, 2},
        {"material 1 sets both sets to 1", w.cbDarstellungFigurenTex, 1, 1, 1, 1},
        {"another set under material 1 gives material 3", w.cbFigurenSatzS, 2, 2, 2, 3},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        r.List->setCurrentIndex(r.Item);
        // Setting the index from code does not emit activated, which Qt keeps for the user's
        // choice, so the signal is sent by hand after the index has changed.
        emit r.List->activated(r.Item);
        EXPECT_EQ(w.cbFigurenSatzW->currentIndex(), r.SetW);
        EXPECT_EQ(w.cbFigurenSatzS->currentIndex(), r.SetS);
        EXPECT_EQ(w.cbDarstellungFigurenTex->currentIndex(), r.Material);
        // The game's options must agree with the lists after each step, also for a list the user
        // did not touch.
        EXPECT_EQ(game::GameOptions.SetFigW, r.SetW);
        EXPECT_EQ(game::GameOptions.SetFigS, r.SetS);
        EXPECT_EQ(game::GameOptions.TexFig, r.Material);
    }
}

TEST_F(OptionsDisplayTest, TheSceneShownChosenAgainDoesNothingAndItemZeroIsThe2DBoard) {
    TFMain& w = *window;
    auto& o = game::GameOptions;
    // As if scene 3 were shown in 3D.
    o.Environment = 3;
    o.GrafikMode = true;
    // Only the flags and the visible panels are set; no 3D scene is started. Choosing scene 3
    // again must leave them alone.
    w.pOut->show();
    w.p2D->hide();
    w.OpenOptionsPanel();
    // Opening the panel takes the shown scene over into the list. Without that, the next signal
    // would not be a choice of the same scene.
    ASSERT_EQ(w.cbBack->currentIndex(), 3);
    emit w.cbBack->activated(3);
    EXPECT_TRUE(o.GrafikMode);
    EXPECT_TRUE(w.p2D->isHidden());

    w.cbBack->setCurrentIndex(0);
    emit w.cbBack->activated(0);
    EXPECT_EQ(o.Environment, 0);
    EXPECT_FALSE(o.GrafikMode);
    // isHidden looks at the widget's own state, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(w.p2D->isHidden());
    EXPECT_TRUE(w.pOut->isHidden());
    // The 3D-only controls are disabled in the 2D view.
    for (QWidget* c : {static_cast<QWidget*>(w.btMirrorBrett), static_cast<QWidget*>(w.btSchatten),
                       static_cast<QWidget*>(w.btReflexion), static_cast<QWidget*>(w.btAnimMD2),
                       static_cast<QWidget*>(w.bt2DView), static_cast<QWidget*>(w.pgAnimSpeed),
                       static_cast<QWidget*>(w.pgBrightness), static_cast<QWidget*>(w.btUseODE)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // The board's look applies to the 2D view as well, so this list stays usable.
    EXPECT_TRUE(w.cbDarstellungBrett->isEnabled());
}

TEST_F(OptionsDisplayTest, EffectsTheDeviceCannotShowReleaseTheirButton) {
    TFMain& w = *window;
    ASSERT_NE(GameEngine, nullptr);
    // The whole test rests on this: an engine object exists but has no device.
    ASSERT_FALSE(GameEngine->Initialised);
    const std::string refused = "This effect is not supported by your graphics card";
    struct TRow {
        const char* Name;
        TSpeedButton* Button;
        bool PanelOpen;
        bool StaysDown;
        std::size_t Notices;
    };
    const TRow rows[] = {
        {"shadows with the panel open", w.btSchatten, true, false, 1},
        {"shadows with the panel closed say nothing", w.btSchatten, false, false, 0},
        // Without a 3D scene nothing else happens.
        {"the mirror board", w.btMirrorBrett, true, true, 0},
        {"reflections", w.btReflexion, true, true, 0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        services.Notices.clear();
        if (r.PanelOpen) w.OpenOptionsPanel();
        // These buttons are disabled in the 2D view, and click() on a disabled button does
        // nothing. Starting from up, the click presses the button, so being up afterwards means
        // that the handler released it.
        r.Button->setEnabled(true);
        r.Button->SetDown(false);
        r.Button->click();
        EXPECT_EQ(r.Button->Down(), r.StaysDown);
        // Has to stop the test on a mismatch, since the first notice is read next.
        ASSERT_EQ(services.Notices.size(), r.Notices);
        if (r.Notices) {
            EXPECT_EQ(services.Notices[0], refused);
        }
        // Closed again after each such row, because the row for the closed panel relies on it.
        if (r.PanelOpen) w.btOptionsClose->click();
    }
    EXPECT_FALSE(GameEngine->ShadowsOn);
}

TEST_F(OptionsDisplayTest, CoordinatesLibraryAndMusicFollowTheirButtons) {
    TFMain& w = *window;
    auto& o = game::GameOptions;
    w.OpenOptionsPanel();
    // The button starts down and each click toggles it, so the first click hides the coordinates
    // and the second brings them back.
    ASSERT_TRUE(w.btSchrift->Down());
    w.btSchrift->click();
    EXPECT_FALSE(o.ShowKO);
    EXPECT_TRUE(w.ImgBorderu->isHidden());
    w.btSchrift->click();
    EXPECT_TRUE(o.ShowKO);
    EXPECT_FALSE(w.ImgBorderu->isHidden());

    // Sets a known start, so the first click must switch the library off whatever the option was
    // before.
    w.btOpenLib->SetDown(true);
    w.btOpenLib->click();
    EXPECT_FALSE(o.UseOpenLib);
    w.btOpenLib->click();
    EXPECT_TRUE(o.UseOpenLib);

    // A file that cannot be played leaves music off, and nothing raises; the
    // engine's own message about it goes to the message service, as the
    // program installs it.
    SetMessageBoxHandler([this](std::string_view text) { services.Notices.emplace_back(text); });
    // The text has the first four bytes of a MIDI file but no valid header after them, so the file
    // is found and fails only when it is loaded.
    WriteFile(folder->Root() + "/Music/broken.mid", "MThd broken");
    // The list is given the new file by hand; as the last item it can be chosen by the count.
    w.cbMusik->addItem("broken.mid");
    w.cbMusik->setCurrentIndex(w.cbMusik->count() - 1);
    w.btMusikOn->SetDown(false);
    w.btMusikOn->click();
    EXPECT_FALSE(MusicOn);
    // A failed start has to take everything back: the flag, the button and the list that goes with
    // it.
    EXPECT_FALSE(w.btMusikOn->Down());
    EXPECT_FALSE(w.cbMusik->isEnabled());
    // The handler holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    SetMessageBoxHandler(nullptr);
}

}  // namespace
