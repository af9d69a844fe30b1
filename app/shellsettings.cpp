#include "app/shellsettings.h"

#include <QComboBox>

#include <algorithm>

#include "app/engines/chessengine.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "engine3d/core/global.h"
#include "engine3d/core/system.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/pascal.h"

bool MusicOn = false;
std::int8_t VMusic = 50;

ShellSettings& StartupSettings() {
    static ShellSettings settings;
    return settings;
}

namespace {

void ApplyPlayer(game::TPlayerInfo& player, int position) {
    player.IsComputer = position > 0;
    player.EngineIndex = std::int16_t(position - 2);
    if (player.EngineIndex >= 0) player.EngineIndex = std::int16_t(StartEngine(player.EngineIndex));
}

}  // namespace

void ApplySettings(TFMain& w, ShellSettings& s, int engineCount) {
    game::TGameOptions& o = game::GameOptions;

    if (s.PlayerWhite < 0 || s.PlayerWhite > engineCount + 1) s.PlayerWhite = 0;
    if (s.PlayerBlack < 0 || s.PlayerBlack > engineCount + 1) s.PlayerBlack = 1;
    if (s.PlayerWhite > 0 && s.PlayerBlack > 0) s.PlayerWhite = 0;
    ApplyPlayer(game::Players[0], s.PlayerWhite);
    ApplyPlayer(game::Players[1], s.PlayerBlack);
    w.cbOptWhitePlayer->setCurrentIndex(s.PlayerWhite);
    w.cbOptBlackPlayer->setCurrentIndex(s.PlayerBlack);

    game::Players[0].Level = std::int16_t(std::clamp(s.LevelWhite, 1, 9));
    game::Players[1].Level = std::int16_t(std::clamp(s.LevelBlack, 1, 9));
    w.cbStrengthWhite->setCurrentIndex(game::Players[0].Level - 1);
    w.cbStrengthBlack->setCurrentIndex(game::Players[1].Level - 1);

    o.Scale = float(s.Scale) / 100.0f;
    w.pgFigureSize->SetPosition(int(Round(double(o.Scale) * 10)));
    w.pgZughoehe->SetPosition(s.Zughoehe);
    VMusic = std::int8_t(std::clamp(s.VMusic, 0, 127));
    o.VSound = std::int8_t(std::clamp(s.VSound, 0, 127));
    o.SoundOn = o.VSound > 0;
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
    o.TexBrett = std::int16_t(s.TexBrett);
    o.SetFigW = std::uint8_t(s.SetFigW);
    o.SetFigS = std::uint8_t(s.SetFigS);
    o.TexFig = std::int16_t(s.TexFig);
    w.btStatistik->SetDown(s.ShowStatistik);
    o.Environment = std::uint8_t(s.Environment);
    MusicOn = false;

    if (!s.ExceptFireWall) {
        AddFirewallException(ProgramFolder + "/redude", "Vorquent");
        s.ExceptFireWall = true;
    }
}
