// The options panel's scene, display, sound and music controls: the board
// design, the piece sets and material with their coupling, the scene chooser
// and the view it shows, the switch buttons, music and the six sliders.
#include <QComboBox>

#include <algorithm>

#include "app/engines/enginelog.h"
#include "app/mainwindow.h"
#include "app/optionrules.h"
#include "app/services.h"
#include "app/shellsettings.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/global.h"
#include "game/applydesign.h"
#include "game/board3d.h"
#include "game/designs/boarddesigns.h"
#include "game/designs/figurematerials.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"

namespace {

// Wires the panel's controls to handlers that write game::GameOptions and carry the change into
// the scene through ApplyBoardDesign, BuildEnvironment or the engine. RefreshOptionControls goes
// the other way and copies the options back into the lists and buttons. Where the engine may
// refuse an effect, the handler checks the result and puts the button back up. The physics and
// learning buttons only click here, as btOptionsCloseClick reads them when the panel closes.
// Layout2DPending and Resize3DPending put layout work off to a later time.
constexpr const char* NotSupported = "This effect is not supported by your graphics card";
// The device's texture capability of cube textures.
constexpr unsigned CubeTextureCaps = 0x800;

void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

// True only when neither side has a static piece set; one static set is enough for false.
bool BothAnimated() {
    const game::TGameOptions& o = game::GameOptions;
    return !game::IsStaticPieceSet(o.SetFigW) && !game::IsStaticPieceSet(o.SetFigS);
}

}  // namespace

// The lists use activated, which Qt sends only for a choice by the user. The handlers and
// RefreshOptionControls can therefore call setCurrentIndex without starting a handler again.
void TFMain::ConnectOptionControls() {
    QObject::connect(cbDarstellungBrett, &QComboBox::activated, this,
                     [this] { cbDarstellungBrettChange(); });
    QObject::connect(cbFigurenSatzW, &QComboBox::activated, this,
                     [this] { cbFigurenSatzChange(TPieceList::WhiteSet); });
    QObject::connect(cbFigurenSatzS, &QComboBox::activated, this,
                     [this] { cbFigurenSatzChange(TPieceList::BlackSet); });
    QObject::connect(cbDarstellungFigurenTex, &QComboBox::activated, this,
                     [this] { cbFigurenSatzChange(TPieceList::Material); });
    QObject::connect(cbBack, &QComboBox::activated, this, [this] { cbBackClick(); });
    QObject::connect(cbMusik, &QComboBox::activated, this, [this] { cbMusikChange(); });
    QObject::connect(cbEnvMap, &QComboBox::activated, this, [this] { cbEnvMapChange(); });
    const struct {
        TSpeedButton* Button;
        void (TFMain::*Click)();
    } buttons[] = {
        {btMirrorBrett, &TFMain::MirrorBrettClick},   {btReflexion, &TFMain::btReflexionClick},
        {btSchatten, &TFMain::btSchattenClick},       {btAnimMD2, &TFMain::btAnimMD2Click},
        {btSchrift, &TFMain::btSchriftClick},         {btLern, &TFMain::btLernClick},
        {btOpenLib, &TFMain::btOpenLibClick},         {btUseODE, &TFMain::btUseODEClick},
        {btSoundOn, &TFMain::btSoundOnClick},         {btMusikOn, &TFMain::btMusikOnClick},
        {btStatistik, &TFMain::btStatistikClick},     {bt2DView, &TFMain::bt2DViewClick},
        // The set-up panel's side buttons carry the mirror board's handler.
        {btWeiss, &TFMain::MirrorBrettClick},         {btSchwarz, &TFMain::MirrorBrettClick},
    };
    // The member pointer is copied into the lambda, because the table is gone when this method
    // returns while the connection lives on.
    for (const auto& b : buttons) {
        const auto click = b.Click;
        QObject::connect(b.Button, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
    }

    using F = TSliderFormula;
    // A null Then means that the slider merely moves. The animation speed, for one, is read from
    // its slider when the panel closes.
    const struct {
        TProgressSlider* Slider;
        TSliderFormula Formula;
        void (TFMain::*Then)();
    } sliders[] = {
        {pgVolumeSnd, F::Volume, &TFMain::pgVolumeSndChange},
        {pgVolumeMusic, F::Volume, &TFMain::pgVolumeMusicChange},
        {pgAnimSpeed, F::AnimSpeed, nullptr},
        {pgBrightness, F::Span, &TFMain::pgBrightnessChange},
        {pgFigureSize, F::Span, &TFMain::ApplyFigureSize},
        {pgZughoehe, F::Span, nullptr},
    };
    for (const auto& row : sliders) {
        TProgressSlider* s = row.Slider;
        const TSliderFormula formula = row.Formula;
        const auto then = row.Then;
        // A press sets the mouse record's left button (the window's release
        // clears it) and counts as a move.
        s->OnMouse = [this, s, formula, then](int x, bool press) {
            if (press) MouseState.LeftDown = true;
            // The pointer passing over the slider with no button held changes nothing, and neither
            // does a negative x.
            if (!MouseState.LeftDown || x < 0) return;
            s->SetPosition(s->ValueAt(x));
            if (then) (this->*then)();
        };
        s->OnMouseRelease = [this] { FormMouseUp(Qt::LeftButton); };
        // The clamp keeps the position within Min and Max whatever the formula gives for x, so
        // handlers that narrow the position to a small integer get a value in the slider's range.
        s->ValueAt = [s, formula](int x) {
            return std::clamp(SliderValue(formula, x, s->width(), s->Min(), s->Max()), s->Min(),
                              s->Max());
        };
    }
}

// Applies the chosen board with the material now in the list and both piece sets unchanged. An
// empty list gives index -1 and stops here, before the index can reach BoardDesigns.
void TFMain::cbDarstellungBrettChange() {
    const game::TGameOptions& o = game::GameOptions;
    const int design = cbDarstellungBrett->currentIndex();
    const int material = cbDarstellungFigurenTex->currentIndex();
    if (design < 0 || design > 12 || material < 0 || material > 16) return;
    game::ApplyBoardDesign(std::int16_t(design), std::int16_t(material), o.SetFigW, o.SetFigS,
                           false);
    game::ArrangeCapturedFigures();
    // The new design's own flag replaces whatever the user had set on the mirror button for the
    // previous board.
    btMirrorBrett->SetDown(BoardDesigns[design].BoardDesignMirrorFlag);
    game::UpdateBoardMirror();
}

// Serves all three piece lists. CouplePieceChoice gets their present items and the list that
// changed, and returns a combination that fits together, so a choice in one list may move the
// others.
void TFMain::cbFigurenSatzChange(TPieceList changed) {
    game::TGameOptions& o = game::GameOptions;
    const TPieceChoice c =
        CouplePieceChoice({cbFigurenSatzW->currentIndex(), cbFigurenSatzS->currentIndex(),
                           cbDarstellungFigurenTex->currentIndex()},
                          changed);
    // The coupled result is checked as a whole before anything is written, so a refused choice
    // leaves lists, options and scene as they were.
    if (c.SetW < 0 || c.SetW >= cbFigurenSatzW->count() || c.SetS < 0 ||
        c.SetS >= cbFigurenSatzS->count() || c.Material < 0 || c.Material > 16)
        return;
    cbFigurenSatzW->setCurrentIndex(c.SetW);
    cbFigurenSatzS->setCurrentIndex(c.SetS);
    cbDarstellungFigurenTex->setCurrentIndex(c.Material);
    // Only picking a material can switch reflections on, and one reflecting texture or cube map on
    // either colour is enough. A material without them leaves the option as it is.
    if (changed == TPieceList::Material) {
        const auto& m = FigureMaterials[c.Material];
        if (!m.WhiteReflectTexture.empty() || !m.BlackReflectTexture.empty() ||
            !m.BlackCubeMap.empty())
            o.Reflections = true;
    }
    game::ApplyBoardDesign(o.TexBrett, std::int16_t(c.Material), std::uint8_t(c.SetW),
                           std::uint8_t(c.SetS), false);
    RefreshOptionControls();
    // The conditional covers the whole OR. With UseODEStatic set and UseODEAnim clear, the button
    // is up for two animated sets with animation on, and down in the other cases.
    btUseODE->SetDown(BothAnimated() && btAnimMD2->Down() ? o.UseODEAnim
                                                          : o.UseODEStatic || o.UseODEAnim);
}

// Choosing the environment already shown returns early, which spares rebuilding the scene.
void TFMain::cbBackClick() {
    game::TGameOptions& o = game::GameOptions;
    const int item = cbBack->currentIndex();
    if (item < 0 || item == o.Environment) return;
    game::BuildEnvironment(std::uint8_t(item), false);
    ApplyViewMode();
    game::UpdateBoardMirror();
    btUseODE->SetDown(BothAnimated() && btAnimMD2->Down() ? false : o.UseODEStatic);
}

// Item 0 of the scene list is the flat 2D board and higher items are 3D scenes. The mode comes
// from the list, not from Environment, so the list must hold the wanted item before this is
// called.
void TFMain::ApplyViewMode() {
    game::TGameOptions& o = game::GameOptions;
    o.GrafikMode = cbBack->currentIndex() > 0;
    if (o.GrafikMode) {
        // OpenOptionsPanel clears PhysicsOn, so after a scene change made in the panel the physics
        // normally wait for btOptionsCloseClick.
        if (o.PhysicsOn) game::CreateScenePhysics();
        brett2D_->hide();
        p2D->hide();
        pOut->show();
        // During set-up the position being edited is on the 2D board. It must be copied to the
        // player's board before the figures are rebuilt.
        if (bSetPos->Pressed()) GamePlayer().GameBoard = brett2D_->GetStellung();
        RebuildFiguresFromBoard(false, true);
        // A resize that was put off is done once the 3D view is shown. If the device isn't ready
        // the flag stays set, so a later call can still do it.
        if (Resize3DPending && game::DeviceReady()) {
            GameEngine->Resize();
            Resize3DPending = false;
        }
    } else {
        pOut->hide();
        RebuildFiguresFromBoard(true, false);
        brett2D_->show();
        p2D->show();
        Layout2DPending = true;
    }
    // This must follow the change of GrafikMode, which decides which controls are enabled.
    RefreshOptionControls();
    game::MarkThreatenedPieces(GamePlayer().SideToMove);
}

void TFMain::RefreshOptionControls() {
    const game::TGameOptions& o = game::GameOptions;
    // The shadow button shows the engine's state rather than a stored wish, as the engine can
    // decline shadows.
    if (GameEngine) btSchatten->SetDown(GameEngine->ShadowsOn);
    cbDarstellungBrett->setCurrentIndex(o.TexBrett);
    cbFigurenSatzW->setCurrentIndex(o.SetFigW);
    cbFigurenSatzS->setCurrentIndex(o.SetFigS);
    cbDarstellungFigurenTex->setCurrentIndex(o.TexFig);
    // These controls are greyed out in the 2D view. The casts give the braced list a single
    // element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(btMirrorBrett), static_cast<QWidget*>(btSchatten),
                       static_cast<QWidget*>(btReflexion), static_cast<QWidget*>(btAnimMD2),
                       static_cast<QWidget*>(bt2DView), static_cast<QWidget*>(pgAnimSpeed),
                       static_cast<QWidget*>(pgBrightness), static_cast<QWidget*>(btUseODE)})
        w->setEnabled(o.GrafikMode);
}

// UpdateBoardMirror reports whether the mirror could be set. On failure the button always goes up,
// but the notice appears only while the options panel is open, since the set-up panel's side
// buttons come here too.
void TFMain::MirrorBrettClick() {
    ButtonSound();
    if (!game::DeviceReady()) return;
    if (!game::UpdateBoardMirror()) {
        if (!pOptionen->isHidden()) ShowNotice(NotSupported);
        btMirrorBrett->SetDown(false);
    }
}

// The button has already changed when the click arrives, so Down() is the wanted state. Switching
// on needs cube textures on the device; switching off needs no test.
void TFMain::btReflexionClick() {
    game::TGameOptions& o = game::GameOptions;
    ButtonSound();
    if (!game::DeviceReady()) return;
    if (btReflexion->Down()) {
        if (GameEngine->Caps.TextureCaps & CubeTextureCaps) {
            o.Reflections = true;
        } else {
            if (!pOptionen->isHidden()) ShowNotice(NotSupported);
            btReflexion->SetDown(false);
        }
    } else {
        o.Reflections = false;
    }
    // No list item has the index -1, so the material passed below differs from TexFig even though
    // the user has not changed it.
    o.TexFig = -1;
    const int material = cbDarstellungFigurenTex->currentIndex();
    if (material < 0 || material > 16) return;
    game::ApplyBoardDesign(o.TexBrett, std::int16_t(material), o.SetFigW, o.SetFigS, false);
}

// Asks the engine for the wanted state and then reads back what it really set. Without an engine
// the result counts as off, so a pressed button comes up again.
void TFMain::btSchattenClick() {
    const bool wanted = btSchatten->Down();
    if (GameEngine) GameEngine->SetShadows(wanted);
    const bool on = GameEngine && GameEngine->ShadowsOn;
    if (on != wanted) {
        if (!pOptionen->isHidden()) ShowNotice(NotSupported);
        btSchatten->SetDown(on);
    }
}

void TFMain::btAnimMD2Click() {
    ButtonSound();
    game::GameOptions.Animated = btAnimMD2->Down();
}

void TFMain::btSchriftClick() {
    game::TGameOptions& o = game::GameOptions;
    ButtonSound();
    o.ShowKO = btSchrift->Down();
    game::UpdateBoardCoordinates();
    for (QWidget* border : {static_cast<QWidget*>(ImgBorderO), static_cast<QWidget*>(ImgBorderl),
                            static_cast<QWidget*>(ImgBorderR), static_cast<QWidget*>(ImgBorderu)})
        border->setVisible(o.ShowKO);
    // The 2D board's place depends on the borders.
    Layout2DPending = true;
}

// The learning mode itself changes on closing the panel, when this button is read into Lernmodus.
void TFMain::btLernClick() {
    ButtonSound();
}

void TFMain::btOpenLibClick() {
    ButtonSound();
    game::GameOptions.UseOpenLib = btOpenLib->Down();
    // The library is opened afresh each time it is switched on; switching off only clears the
    // flag.
    if (game::GameOptions.UseOpenLib) OpeningLibrary().ReopenOpeningLibrary();
}

// Physics are down while the panel is open, so the button only records the choice for
// btOptionsCloseClick.
void TFMain::btUseODEClick() {
    ButtonSound();
}

void TFMain::btSoundOnClick() {
    game::TGameOptions& o = game::GameOptions;
    // The click is requested before SoundOn changes, so it still falls under the old setting.
    ButtonSound();
    o.SoundOn = btSoundOn->Down();
    // A negative id means there is no ambient sound to start or stop.
    if (!GameEngine || game::AmbientSoundId < 0) return;
    if (o.SoundOn)
        GameEngine->PlaySound(game::AmbientSoundId, true, true, 0);
    else
        GameEngine->StopSound(game::AmbientSoundId);
}

// Returns false for an empty choice and a missing engine as well as for a file the engine refuses,
// so callers need only one test.
bool TFMain::PlayChosenMusic() {
    const std::string name = cbMusik->currentText().toStdString();
    if (name.empty() || !GameEngine) return false;
    return GameEngine->PlayMedia(ProgramFolder + "/Music/" + name, VolumeHundredthsDb(VMusic), 0);
}

void TFMain::MusicRefused() {
    // A file that cannot be played leaves music off.
    MusicOn = false;
    btMusikOn->SetDown(false);
    cbMusik->setEnabled(false);
}

void TFMain::btMusikOnClick() {
    ButtonSound();
    MusicOn = btMusikOn->Down();
    cbMusik->setEnabled(MusicOn);
    if (GameEngine) GameEngine->SetMusicVolume(VolumeHundredthsDb(VMusic));
    // The other branch covers both music switched off and music switched on with nothing chosen;
    // either way playback stops.
    if (MusicOn && cbMusik->currentIndex() >= 0) {
        if (!PlayChosenMusic()) MusicRefused();
    } else if (GameEngine) {
        GameEngine->StopMedia();
    }
}

void TFMain::cbMusikChange() {
    if (!MusicOn) return;
    if (GameEngine) GameEngine->StopMedia();
    // An empty choice is no failure: the old piece has stopped, and music stays on for the next
    // choice.
    if (!cbMusik->currentText().isEmpty() && !PlayChosenMusic()) MusicRefused();
}

void TFMain::btStatistikClick() {
    UpdateEngineLogWindow();
}

void TFMain::cbEnvMapChange() {
    if (!GameEngine) return;
    const int item = cbEnvMap->currentIndex();
    const std::string name = item > 0 ? cbEnvMap->currentText().toStdString() : "";
    // Only slots that hold a cube map are replaced, each under its own index; empty slots stay
    // empty.
    for (std::size_t i = 0; i < GameEngine->CubeMaps.size(); ++i)
        if (GameEngine->CubeMaps[i]) GameEngine->ReplaceCubicEnv(name, std::int32_t(i), false);
}

// Moving the slider presses the sound button, but SoundOn also needs a volume above 0. At 0 the
// button is down and sound is off, by the same rule that btOptionsCloseClick applies.
void TFMain::pgVolumeSndChange() {
    game::TGameOptions& o = game::GameOptions;
    o.VSound = std::int8_t(pgVolumeSnd->Position());
    btSoundOn->SetDown(true);
    o.SoundOn = o.VSound > 0;
    game::ApplySoundVolume();
}

void TFMain::pgVolumeMusicChange() {
    VMusic = std::int8_t(pgVolumeMusic->Position());
    if (GameEngine) GameEngine->SetMusicVolume(VolumeHundredthsDb(VMusic));
}

void TFMain::pgBrightnessChange() {
    game::SetupLights();
}

// The slider counts in tenths, so position 12 gives a scale of 1.2. OpenOptionsPanel does the
// reverse when it loads the slider. Empty entries among the figures are skipped.
void TFMain::ApplyFigureSize() {
    game::GameOptions.Scale = float(pgFigureSize->Position()) / 10;
    for (auto& figure : game::Figures)
        if (figure) figure->SetScale(game::GameOptions.Scale * 1.0f);
}
