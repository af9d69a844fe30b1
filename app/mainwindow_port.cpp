// The main window as the game sees it (game::MainWindowPort): its buttons,
// labels, clocks, timer, sizes and cursors, the data module's glyphs, the
// engine log window, the dialogs through the shell's services, the outside
// engines by index and the network senders.
#include <QApplication>
#include <QComboBox>
#include <QCursor>

#include "app/cursors.h"
#include "app/dmodul.h"
#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/mainwindow.h"
#include "app/net/netsend.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "game/figure_lookup.h"
#include "game/objects.h"

using game::TButton;
using game::TMessageLabelId;

// Carries out the game's requests on the window's widgets and on the globals the shell shares with
// it. Button requests go through ButtonWidget, which turns the game's button id into a widget, and
// the callers then cast to the button class where pressed state is involved. Engine requests go
// through EngineAt in the same way, so an index without an engine does nothing or yields false or
// null. The code keeps no copies: each answer is read from the widget, engine or global at the
// moment of the call.
QWidget* TFMain::ButtonWidget(TButton button) {
    switch (button) {
        case TButton::SetPos:
            return bSetPos;
        case TButton::Stop:
            return btStop;
        case TButton::Suggest:
            return btSuggest;
        case TButton::AnimMD2:
            return btAnimMD2;
        case TButton::View2D:
            return bt2DView;
        case TButton::MirrorBrett:
            return btMirrorBrett;
        case TButton::Schatten:
            return btSchatten;
        case TButton::Reflexion:
            return btReflexion;
        case TButton::Statistik:
            return btStatistik;
    }
    // Reached only by an id without a case. The enabled and visible methods use the result
    // unchecked, so a new TButton value needs its case here first.
    return nullptr;
}

bool TFMain::ButtonDown(TButton button) {
    QWidget* w = ButtonWidget(button);
    // The two button classes hold their pressed state behind different calls, so the cast picks
    // the right one: Suggest is a TButton3D, Stop a TSpeedButton.
    if (auto* b = dynamic_cast<TButton3D*>(w)) return b->Pressed();
    if (auto* b = dynamic_cast<TSpeedButton*>(w)) return b->Down();
    return false;
}

void TFMain::SetButtonDown(TButton button, bool down) {
    QWidget* w = ButtonWidget(button);
    if (auto* b = dynamic_cast<TButton3D*>(w)) b->SetPressed(down);
    if (auto* b = dynamic_cast<TSpeedButton*>(w)) b->SetDown(down);
}

bool TFMain::ButtonEnabled(TButton button) {
    return ButtonWidget(button)->isEnabled();
}

void TFMain::SetButtonEnabled(TButton button, bool enabled) {
    ButtonWidget(button)->setEnabled(enabled);
}

bool TFMain::ButtonVisible(TButton button) {
    // isHidden looks at the button's own state; isVisible would also be false whenever a parent
    // panel is closed.
    return !ButtonWidget(button)->isHidden();
}

void TFMain::SetButtonVisible(TButton button, bool visible) {
    QWidget* w = ButtonWidget(button);
    w->setVisible(visible);
    if (visible) w->raise();
}

void TFMain::SetSetupPanelVisible(bool visible) {
    pSetFigures->setVisible(visible);
    if (visible) pSetFigures->raise();
}

void TFMain::ClearSetupPieceChoice() {
    // Only the record of the choice is cleared; the piece buttons keep their look until
    // SetSetupPieceButtonDown changes it.
    SetupTouched = false;
    SetupPiece = 0;
}

void TFMain::SetSetupPieceButtonDown(int index, bool down) {
    // With twelve buttons, 0 to 11 pass and -1 or 12 is ignored, as is a slot with no button yet.
    if (index < 0 || index >= int(SetUpButtons.size())) return;
    if (TSpeedButton* b = SetUpButtons[std::size_t(index)]) {
        b->SetDown(down);
        // repaint draws at once, without waiting for the next message pass.
        b->repaint();
    }
}

void TFMain::SetSceneChooserIndex(int index) {
    // A different index makes Qt emit currentIndexChanged before this returns, so handlers
    // connected to that signal run inside the call.
    cbBack->setCurrentIndex(index);
}

void TFMain::SetClockText(int side, const std::string& text) {
    (side == 0 ? pTWeiss : pTSchwarz)->SetCaption(text);
}

void TFMain::ShowMessageLabel(TMessageLabelId id, const game::TMessageLabel& label) {
    TGlyphLabel* l = id == TMessageLabelId::ZugInfo ? lb2DZugInfo : lb2DMessage;
    l->SetCaption(label.Caption);
    l->SetFontSize(label.FontSize);
    l->SetColors(label.Color, label.ShadowColor);
    if (label.Glyph) l->SetGlyph(label.Glyph->Image());
    // Measured after the font and glyph are set, because both feed the height: a 20 pixel text
    // line gives 24, but a 32 pixel glyph raises it to 32.
    const int height = std::max(l->fontMetrics().height() + 4, l->Glyph().height());
    l->setGeometry(label.Left, label.Top, std::max(1, label.Width), height);
    l->show();
    l->raise();
}

void TFMain::HideMessageLabel(TMessageLabelId id) {
    (id == TMessageLabelId::ZugInfo ? lb2DZugInfo : lb2DMessage)->hide();
}

bool TFMain::MessageLabelVisible(TMessageLabelId id) {
    return !(id == TMessageLabelId::ZugInfo ? lb2DZugInfo : lb2DMessage)->isHidden();
}

void TFMain::StartMessageTimer() {
    // Starting a running QTimer restarts it, so a new message gets the full interval.
    Timer2DMsg.start();
}

bool TFMain::MessageTimerRunning() {
    return Timer2DMsg.isActive();
}

void TFMain::SetMessageTimerInterval(int milliseconds) {
    Timer2DMsg.setInterval(milliseconds);
}

int TFMain::MoveSpeedPosition() {
    return pgAnimSpeed->Position();
}

int TFMain::BrightnessPosition() {
    // The slider may not exist yet; until then 170 is reported and SetBrightnessPosition drops its
    // value.
    return pgBrightness ? pgBrightness->Position() : 170;
}

void TFMain::SetBrightnessPosition(int position) {
    if (pgBrightness) pgBrightness->SetPosition(position);
}

int TFMain::MoveHeight() {
    return pgZughoehe->Position();
}

int TFMain::ControlPanelWidth() {
    return pControl->width();
}

void TFMain::SetControlPanelWidth(int width) {
    pControl->resize(width, pControl->height());
}

int TFMain::Panel2DWidth() {
    return p2D->width();
}

int TFMain::Panel2DHeight() {
    return p2D->height();
}

int TFMain::View3DHeight() {
    return pOut->height();
}

int TFMain::MainWindowWidth() {
    return width();
}

void TFMain::CursorInMainWindow(int& x, int& y) {
    // The point is not clipped: a pointer 5 pixels left of the window gives x = -5.
    const QPoint p = mapFromGlobal(QCursor::pos());
    x = p.x();
    y = p.y();
}

void TFMain::SetScreenCursor(int cursor) {
    SetScreenCursorNumber(cursor);
}

void TFMain::RepaintControlPanel() {
    pControl->repaint();
}

const vcl::TBitmap* TFMain::StatusGlyph(int index) {
    if (!DModul || index < 0 || index >= int(DModul->BmpList.size())) return nullptr;
    const vcl::TBitmap& glyph = DModul->BmpList[std::size_t(index)];
    // The pointer leads into DModul's own list, so the caller must not free it or keep it beyond
    // that list's life.
    return glyph.Empty() ? nullptr : &glyph;
}

bool TFMain::EngineLogWindowExists() {
    return FCEngine != nullptr;
}

bool TFMain::EngineLogWindowVisible() {
    return FCEngine && FCEngine->isVisible();
}

void TFMain::ClearEngineLog() {
    if (FCEngine) FCEngine->ClearList();
}

int TFMain::WandleUm(bool white) {
    return Services().Promotion ? Services().Promotion(white) : 0;
}

void TFMain::ShowMessage(const std::string& text) {
    ShowNotice(text);
}

void TFMain::ShowWarning(const std::string& text) {
    ShowNotice(text);
}

bool TFMain::AskWarningYesNo(const std::string& text) {
    // Any answer other than Yes counts as no.
    return AskQuestion("", text) == TAnswer::Yes;
}

void TFMain::FatalError(const std::string& text) {
    ShowNotice(text);
    // Set before close(), so that the close request goes through without the question. While the
    // loop runs only the flag is set, and the call returns, so the caller must stop its own work.
    QuitFlag = true;
    if (!GameLoopRunning()) close();
}

namespace {
TChessEngine* EngineAt(int index) {
    if (index < 0 || index >= int(Engines.size())) return nullptr;
    // The list keeps ownership; the pointer is for use within the call.
    return Engines[std::size_t(index)].get();
}
}  // namespace

void TFMain::EngineNewGame(int engine) {
    if (TChessEngine* e = EngineAt(engine)) e->NewGame();
}

bool TFMain::EngineIsRunning(int engine) {
    const TChessEngine* e = EngineAt(engine);
    return e && e->IsRunning();
}

bool TFMain::EngineIsThinking(int engine) {
    const TChessEngine* e = EngineAt(engine);
    return e && e->Thinking;
}

void TFMain::EngineRestart(int engine) {
    if (TChessEngine* e = EngineAt(engine)) e->Restart();
}

void TFMain::EngineSendPositionFEN(int engine, const std::string& fen) {
    if (TChessEngine* e = EngineAt(engine)) e->SendPositionFEN(fen);
}

void TFMain::EngineGo(int engine, int) {
    // "go depth" takes the level of the player to move from the host.
    if (TChessEngine* e = EngineAt(engine)) e->Go();
}

const vcl::TBitmap* TFMain::EngineLogo(int engine) {
    const TChessEngine* e = EngineAt(engine);
    // An engine without a logo and one with an empty bitmap both give null, so the caller has one
    // case to test.
    return e && e->Logo && !e->Logo->Empty() ? e->Logo.get() : nullptr;
}

void TFMain::SendMove(const game::TFigureMove& move) {
    SendMoveLine(move);
}

void TFMain::SendGameState() {
    SendGameStateLine();
}
