// The form of the two views: the 3D view panel pOut (the engine's window goes
// into it at the graphics start-up) and the 2D view panel p2D with the 2D
// board, its four coordinate borders and the two message labels.
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"

void TFMain::BuildViews() {
    pOut = MakeControl<TCaptionPanel>(this, "pOut");
    pOut->SetBevelOuter(vcl::TBevelCut::bvNone);
    pOut->SetColor(QColor(0, 0, 0));
    pOut->CaptionColor = QColor(255, 255, 255);
    pOut->CaptionFont.setPixelSize(16);

    p2D = MakeControl<TCaptionPanel>(this, "p2D");
    p2D->SetBevelOuter(vcl::TBevelCut::bvNone);
    p2D->SetColor(QColor(38, 44, 52));

    brett2D_ = MakeControl<TBrett>(p2D, "Brett2D");
    ImgBorderO = MakeControl<TImageBox>(p2D, "ImgBorderO");
    ImgBorderl = MakeControl<TImageBox>(p2D, "ImgBorderl");
    ImgBorderR = MakeControl<TImageBox>(p2D, "ImgBorderR");
    ImgBorderu = MakeControl<TImageBox>(p2D, "ImgBorderu");
    lb2DZugInfo = MakeControl<TGlyphLabel>(p2D, "lb2DZugInfo");
    lb2DMessage = MakeControl<TGlyphLabel>(p2D, "lb2DMessage");
    lb2DZugInfo->hide();
    lb2DMessage->hide();

    brett2D_->OnMoveTry = [this](TBrett* sender, bool& legal) { Board2DMoveTry(sender, legal); };
    brett2D_->OnMoveDone = [this](TBrett*) { Brett2DMoveDone(); };
    brett2D_->OnMouseDown = [this](TBrett*, TMouseButton button, TShiftState, int x, int y) {
        Brett2DMouseDown(int(button), x, y);
    };
    brett2D_->OnMouseUp = [this](TBrett*, TMouseButton button, TShiftState, int x, int y) {
        Brett2DMouseUp(int(button), x, y);
    };
    brett2D_->SetSetupState(&BoardSetupState);
}
