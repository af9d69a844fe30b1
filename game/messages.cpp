#include "game/messages.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QImage>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/think_thread.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/texturebitmap.h"
#include "engine3d/objects/sprites.h"
#include "game/clock.h"
#include "game/computer.h"
#include "game/figure.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/vcl/vclbitmap.h"

namespace game {

std::int32_t StatusTextId = -1;
std::int32_t CenterMessageId = -1;
std::int32_t PauseMessageId = -1;
bool GamePaused = false;
bool WaitingState = false;
bool MoveAnimating = false;

bool DeviceReady() {
    return GameEngine && GameEngine->Initialised;
}

int ViewWidth() {
    if (!GameEngine) return 0;
    RECT r{};
    GameEngine->GetViewSize(r);
    return r.right;
}

int ViewHeight() {
    if (!GameEngine) return 0;
    RECT r{};
    GameEngine->GetViewSize(r);
    return r.bottom;
}

namespace {

// A side of a joined screen text that the texture keeps: the engine puts a
// picture into the nearest power of two, which may be smaller.
int KeptSide(int side) {
    const int n = NearestPowerOfTwo(side);
    return n >= side ? side : int(std::ceil(double(n) * std::sqrt(2.0))) + 1;
}

// The side glyph beside a 3D screen text, as the 2D labels show it: left of
// the text and 4 pixels from it, centred on the line. The text's black is its
// transparent key, so the glyph's own transparent colour becomes that black
// and its black a near black that stays. A centred text is painted from its
// bitmap's left edge and the glyph is given blank on its left as wide as the
// blank that then follows the text, so that the two stay centred together.
// The joined picture is made wide and high enough that the texture's power of
// two cuts nothing of glyph or text.
void JoinGlyph(std::int32_t id, const vcl::TBitmap* glyph, bool centred) {
    if (!glyph || glyph->Empty() || !TEngine::IsValidSlot(&GameEngine->Sprites, id)) return;
    auto* st = dynamic_cast<TScreenText*>(GameEngine->Sprites[std::size_t(id)]);
    if (!st || st->TextWidth <= 0 || st->TextHeight <= 0) return;
    TTextInfo info = st->TextInfo;
    const QImage source = glyph->Image().convertToFormat(QImage::Format_RGB32);
    const int gap = 4, shadow = std::abs(info.ShadowOffset);
    const int textWidth = int(info.TextRect.right - info.TextRect.left) + shadow;
    const int lineHeight = int(info.TextRect.bottom - info.TextRect.top) + shadow;
    const int wt = st->TextWidth, ht = st->TextHeight;
    const int beside = source.width() + gap;
    int left = centred ? std::max(0, wt - textWidth) : 0;
    // Cut to a smaller power of two, a status line loses blank on the right,
    // a centred text as much on either side.
    if (beside + textWidth > NearestPowerOfTwo(left + beside + wt))
        left += KeptSide(left + beside + wt) - (left + beside + wt);
    const int height = KeptSide(std::max({source.height(), lineHeight, ht}));
    QImage picture(left + beside, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QRgb key = glyph->TransparentColor.rgb() | 0xFF000000u;
    const int top = std::max(0, (height - ht) / 2 + lineHeight / 2 - source.height() / 2);
    for (int y = 0; y < source.height() && top + y < height; ++y)
        for (int x = 0; x < source.width(); ++x) {
            QRgb c = source.pixel(x, y) | 0xFF000000u;
            if (glyph->Transparent && c == key) continue;
            if ((c & 0xFFFFFFu) == 0) c = qRgb(8, 8, 8);
            picture.setPixel(left + x, top + y, c);
        }
    if (centred) info.Alignment = 4;
    const TTextPicture joined{&picture, 4};
    try {
        st->SetText(info.Text, &joined, &info);
    } catch (const std::exception&) {
        LogLine("ShowStatusLine: no glyph beside " + info.Text);
    }
}

}  // namespace

void ShowStatusLine(const std::string& text, TColor color, TColor shadowColor,
                    const vcl::TBitmap* glyph, bool show) {
    if (StatusTextId >= 0 && DeviceReady()) GameEngine->FadeOutScreenText(StatusTextId);
    MainWindowPort& w = MainWindow();
    w.HideMessageLabel(TMessageLabelId::ZugInfo);
    if (!show) return;
    if (DeviceReady()) {
        StatusTextId = GameEngine->AddScreenText("Arial", text, 8, color,
                                                 D3DXVECTOR2(5.0f, float(ViewHeight() - 5)), 2, -1,
                                                 6, 1.0f, 0.0f, 0, shadowColor, true);
        JoinGlyph(StatusTextId, glyph, false);
    }
    if (!GameOptions.GrafikMode) {
        TMessageLabel label;
        label.Caption = text;
        label.Left = 0;
        label.Width = w.Panel2DWidth();
        label.Top = w.Panel2DHeight() - 60;
        label.FontSize = 8;
        label.Color = color;
        label.ShadowColor = shadowColor;
        label.Glyph = glyph;
        w.ShowMessageLabel(TMessageLabelId::ZugInfo, label);
    }
}

void ShowWaitingForOpponent() {
    ShowStatusLine("", 0, 0, nullptr, false);
    if (GamePlayer().MatedFlag || !NetworkGame || IsLocalHumanSide(GamePlayer().SideToMove)) return;
    const bool white = GamePlayer().SideToMove == 1;
    vcl::TBitmap glyph;
    if (const vcl::TBitmap* item = MainWindow().StatusGlyph(GlyphNetworkWait)) glyph = *item;
    glyph.Transparent = true;
    ShowStatusLine("Waiting for opponents move...", white ? 0xFFFFFF : 0x505050,
                   white ? 0x101010 : 0xF0F0F0, glyph.Empty() ? nullptr : &glyph, true);
}

std::int32_t ShowCenterMessage(const std::string& text, int size, int y, TColor color,
                               TColor shadowColor, int duration, const vcl::TBitmap* glyph) {
    if (GameOptions.GrafikMode && DeviceReady()) {
        CenterMessageId = GameEngine->AddScreenText(
            "Times New Roman", text, size, color, D3DXVECTOR2(float(ViewWidth() / 2), float(y)), 2,
            duration, 1, 1.0f, -0.2f, 0, shadowColor, true);
        JoinGlyph(CenterMessageId, glyph, true);
        return CenterMessageId;
    }
    MainWindowPort& w = MainWindow();
    TMessageLabel label;
    label.Caption = text;
    label.Left = 0;
    label.Width = w.Panel2DWidth();
    label.Top = 10;
    label.FontSize = size;
    label.Color = color;
    label.ShadowColor = shadowColor;
    label.Glyph = glyph;
    w.ShowMessageLabel(TMessageLabelId::Message, label);
    if (duration >= 0) w.StartMessageTimer();
    return 0;
}

void TogglePause() {
    if (!MainWindow().IsAutoPlay()) return;
    GamePaused = !GamePaused;
    if (PauseMessageId > -1) {
        if (DeviceReady()) GameEngine->FadeOutScreenText(PauseMessageId);
        PauseMessageId = -1;
        MainWindow().HideMessageLabel(TMessageLabelId::Message);
        return;
    }
    PauseMessageId =
        ShowCenterMessage("Game paused", 20, ViewHeight() / 2, 0xFF0000, 0, -1, nullptr);
}

void FadeCenterMessage() {
    if (CenterMessageId <= -1) return;
    if (DeviceReady() && TEngine::IsValidSlot(&GameEngine->Sprites, CenterMessageId)) {
        // The speed of the first pending fade step.
        auto& fades = GameEngine->Sprites[std::size_t(CenterMessageId)]->Fades;
        if (!fades.empty()) fades.front().Speed = -0.6f;
    }
    CenterMessageId = -1;
}

void FadeOutCenterMessage(std::int32_t id) {
    if (GameOptions.GrafikMode && DeviceReady()) {
        GameEngine->FadeOutScreenText(id);
        if (CenterMessageId == id) CenterMessageId = -1;
        return;
    }
    MainWindowPort& w = MainWindow();
    if (w.MessageLabelVisible(TMessageLabelId::Message)) w.StartMessageTimer();
}

TColor WaitTextShadow(TColor color) {
    return std::uint32_t(color) < 0x505050u ? 0xA0A0A0 : 0x101010;
}

void SetWaitState(bool on, const std::string& text, TColor color, const vcl::TBitmap* glyph) {
    ShowStatusLine("", 0, 0, nullptr, false);
    StatusTextId = -1;
    MainWindowPort& w = MainWindow();
    if (on) {
        w.Brett2D().SetZiehenmoeglich(false);
        w.Notation().setEnabled(false);
        w.SetScreenCursor(CursorHand3);
        if (!text.empty()) ShowStatusLine(text, color, WaitTextShadow(color), glyph, true);
        WaitingState = true;
        return;
    }
    WaitingState = false;
    w.Brett2D().SetZiehenmoeglich(true);
    w.Notation().setEnabled(true);
    w.SetScreenCursor(CursorDefault);
    w.SetButtonEnabled(TButton::Suggest, true);
    w.SetButtonDown(TButton::Suggest, false);
}

namespace {

bool AnyFigureMoving() {
    for (const auto& f : Figures)
        if (f && f->IsMoving()) return true;
    return false;
}

}  // namespace

void RenderDelay(int limit) {
    if (MoveAnimating) return;
    const double start = WaitClockSeconds();
    MoveAnimating = true;
    bool switched = false;
    if (!WaitingState) {
        SetWaitState(true, "", 0xFFFFFF, nullptr);
        switched = true;
    }
    const bool rendering = DeviceReady();
    do {
        if (DeviceReady()) {
            GameEngine->RenderFrame();
            // An arrival that nothing can report any more ends the wait.
            if (MoveAnimating && !AnyFigureMoving()) {
                LogLine("RenderDelay: no figure moves; the awaited arrival is not reported");
                MoveAnimating = false;
            }
        } else {
            if (rendering) LogLine("RenderDelay: the engine is no longer initialised");
            MoveAnimating = false;
        }
        MainWindow().ProcessMessages();
        if (limit > 0 && WaitClockSeconds() - start > double(limit)) MoveAnimating = false;
    } while (MoveAnimating);
    if (switched) SetWaitState(false, "", 0xFFFFFF, nullptr);
}

bool IsComputerThinking() {
    if (ThinkThread && !ThinkThread->IsDone()) return true;
    const TPlayerInfo& p = Players[SideIndex];
    if (p.EngineIndex >= 0) {
        MainWindowPort& w = MainWindow();
        return w.EngineIsRunning(p.EngineIndex) && w.EngineIsThinking(p.EngineIndex);
    }
    return false;
}

std::uint8_t BoardPosToCell(int x, int y) {
    const int cell = (x + 1) + 10 * (7 - y) + 20;
    return cell < 0 || cell > 255 ? 0 : std::uint8_t(cell);
}

void ResetCameraView() {
    if (!DeviceReady()) return;
    TEngine& e = *GameEngine;
    if (e.CurrentCamera < 0 || e.CurrentCamera >= std::int32_t(e.Cameras.size()) ||
        !e.Cameras[std::size_t(e.CurrentCamera)])
        return;
    const TKamera& cam = *e.Cameras[std::size_t(e.CurrentCamera)];
    const D3DVECTOR p{cam.TargetPoint.x, 12.0f, cam.TargetPoint.z + WorldBox.MinZ};
    const D3DVECTOR target{0.4f, 0.0f, 0.0f};
    const float dx = target.x - p.x, dy = target.y - p.y, dz = target.z - p.z;
    // The rotation whose look direction points at the target (yaw about y,
    // then pitch, as the engine turns its cameras).
    const D3DVECTOR r{std::atan2(-dy, std::sqrt(dx * dx + dz * dz)), std::atan2(dx, dz), 0.0f};
    e.MoveCamera(p, r, true);
    e.UpdateCameraFollow(0);
}

void HandleDebugKey(std::uint16_t virtualKey) {
    if (!DeveloperBuild || !GameEngine) return;
    if (virtualKey == 0x6B) GameEngine->Wireframe = true;   // keypad plus
    if (virtualKey == 0x6D) GameEngine->Wireframe = false;  // keypad minus
}

}  // namespace game
