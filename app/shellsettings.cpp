/*
 * Carries the settings record into the player table, the game's options and the window's controls,
 * and gathers it back at close. Some values, such as the move height, animation speed and
 * brightness, are read back from their controls alone, so the controls must still exist when
 * CollectSettings runs. Others return from the options or the player table.
 */
#include "app/shellsettings.h"

#include <QComboBox>

#include "app/engines/chessengine.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/pascal.h"

bool MusicOn = false;
std::int8_t VMusic = 50;

// FormCreate overwrites this record with what it read, and CollectSettings later copies it.
ShellSettings& StartupSettings() {
    static ShellSettings settings;
    return settings;
}

namespace {

// The position is a row of the player list: 0 is a human, 1 the built-in player, and from 2 on the
// outside engines. Row 3 gives engine 1, which is started, and StartEngine's result becomes the
// index kept. Rows 0 and 1 give -2 and -1, so nothing is started.
void ApplyPlayer(game::TPlayerInfo& player, int position) {
    player.IsComputer = position > 0;
    player.EngineIndex = std::int16_t(position - 2);
    if (player.EngineIndex >= 0) player.EngineIndex = std::int16_t(StartEngine(player.EngineIndex));
}

}  // namespace

// Needs the engines registered and the player and strength lists filled (steps 7 to 9 of
// FormCreate), since setCurrentIndex can select only rows that exist.
void ApplySettings(TFMain& w, const ShellSettings& s) {
    game::TGameOptions& o = game::GameOptions;

    ApplyPlayer(game::Players[0], s.PlayerWhite);
    ApplyPlayer(game::Players[1], s.PlayerBlack);
    w.cbOptWhitePlayer->setCurrentIndex(s.PlayerWhite);
    w.cbOptBlackPlayer->setCurrentIndex(s.PlayerBlack);

    game::Players[0].Level = s.LevelWhite;
    game::Players[1].Level = s.LevelBlack;
    // Levels count from 1 and rows from 0: level 4 selects row 3.
    w.cbStrengthWhite->setCurrentIndex(s.LevelWhite - 1);
    w.cbStrengthBlack->setCurrentIndex(s.LevelBlack - 1);

    o.Scale = s.Scale;
    // The slider counts tenths, so a scale of 1.2 is position 12; rounding keeps a product just
    // below a whole number from losing a step.
    w.pgFigureSize->SetPosition(int(Round(double(o.Scale) * 10)));
    w.pgZughoehe->SetPosition(s.Zughoehe);
    VMusic = s.VMusic;
    o.VSound = s.VSound;
    o.SoundOn = s.SoundOn();
    w.btSoundOn->SetDown(o.SoundOn);
    w.pgVolumeSnd->SetPosition(o.VSound);
    w.pgVolumeMusic->SetPosition(VMusic);
    o.Animated = s.Animated;
    w.btAnimMD2->SetDown(o.Animated);
    w.pgAnimSpeed->SetPosition(s.AnimSpeed);
    w.Brett2D().SetAnimation(std::uint8_t(w.pgAnimSpeed->Position()));
    o.ShowKO = s.ShowKO;
    w.btSchrift->SetDown(o.ShowKO);
    for (QWidget* border :
         {static_cast<QWidget*>(w.ImgBorderO), static_cast<QWidget*>(w.ImgBorderl),
          static_cast<QWidget*>(w.ImgBorderR), static_cast<QWidget*>(w.ImgBorderu)})
        border->setVisible(o.ShowKO);
    o.UseOpenLib = s.UseOpenLib;
    w.btOpenLib->SetDown(o.UseOpenLib);
    w.bt2DView->SetDown(s.Show2DView);
    o.UseODEStatic = s.UseODEStatic;
    o.UseODEAnim = s.UseODEAnim;
    // Derived here and not stored: either flag alone turns physics on.
    o.PhysicsOn = o.UseODEStatic || o.UseODEAnim;
    o.UseAutoSave = s.UseAutoSave;
    o.Lernmodus = s.Lernmodus;
    w.btLern->SetDown(o.Lernmodus);
    w.btWindowed->SetDown(s.Fenstermodus);
    w.pgBrightness->SetPosition(s.Helligkeit);
    w.btMirrorBrett->SetDown(s.MirrorBrett);
    w.btReflexion->SetDown(s.Reflections);
    w.btSchatten->SetDown(s.Schatten);
    o.AskLowFrameRate = s.AskLowFrameRate;
    o.TexBrett = s.TexBrett;
    o.SetFigW = s.SetFigW;
    o.SetFigS = s.SetFigS;
    o.TexFig = s.TexFig;
    w.btStatistik->SetDown(s.ShowStatistik);
    o.Environment = s.Environment;
    MusicOn = false;
    EngineThinkLimit = s.EngineThinkLimit;
}

ShellSettings CollectSettings(TFMain& w) {
    const game::TGameOptions& o = game::GameOptions;
    // Starting from the start-up record keeps fields not set below, such as EngineThinkLimit, at
    // the values that were read.
    ShellSettings s = StartupSettings();
    s.GrafikMode = o.GrafikMode;
    s.MusicOn = MusicOn;
    s.FPS = FPS;
    s.LevelWhite = game::Players[0].Level;
    s.LevelBlack = game::Players[1].Level;
    s.VMusic = VMusic;
    s.VSound = o.VSound;
    // Taken from the lists and not from Players: FormCloseQuery clears IsComputer when both sides
    // are computers, and StartEngine may have changed EngineIndex.
    s.PlayerWhite = w.cbOptWhitePlayer->currentIndex();
    s.PlayerBlack = w.cbOptBlackPlayer->currentIndex();
    s.Scale = o.Scale;
    s.Zughoehe = w.pgZughoehe->Position();
    s.Animated = o.Animated;
    s.AnimSpeed = w.pgAnimSpeed->Position();
    s.ShowKO = o.ShowKO;
    s.UseOpenLib = o.UseOpenLib;
    s.Show2DView = w.bt2DView->Down();
    s.UseODEStatic = o.UseODEStatic;
    s.UseODEAnim = o.UseODEAnim;
    s.UseAutoSave = o.UseAutoSave;
    s.Lernmodus = o.Lernmodus;
    s.Helligkeit = w.pgBrightness->Position();
    s.MirrorBrett = w.btMirrorBrett->Down();
    s.Reflections = w.btReflexion->Down();
    s.Schatten = w.btSchatten->Down();
    s.AskLowFrameRate = o.AskLowFrameRate;
    // FormCreate positions this list from TexBrett only after ApplySettings; with no row selected
    // the value would be -1.
    s.TexBrett = std::int16_t(w.cbDarstellungBrett->currentIndex());
    s.SetFigW = o.SetFigW;
    s.SetFigS = o.SetFigS;
    s.TexFig = o.TexFig;
    s.Environment = o.Environment;
    s.Fenstermodus = w.btWindowed->Down();
    s.ShowStatistik = w.btStatistik->Down();
    return s;
}
