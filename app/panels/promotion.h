// The promotion dialog TFWandleUm: which piece a pawn on the last rank
// becomes. Modal, with the four buttons of the pawn's colour; while it is
// shown a 100 ms timer lets the game render and handle messages for 5 ms, so
// that the 3D view stays alive behind it.
#pragma once

#include <QDialog>
#include <QTimer>

#include <array>

class TSpeedButton;

class TFWandleUm : public QDialog {
public:
    explicit TFWandleUm(QWidget* parent = nullptr);
    ~TFWandleUm() override;
    TFWandleUm(const TFWandleUm&) = delete;
    TFWandleUm& operator=(const TFWandleUm&) = delete;

    // The chosen piece code (5 queen, 2 rook, 3 bishop, 4 knight; negative
    // for Black), 0 when the dialog was closed without a choice.
    int WandleUm(bool white);

    // SpeedButton1 .. SpeedButton8: White's queen, rook, bishop, knight,
    // then Black's.
    std::array<TSpeedButton*, 8> SpeedButtons{};
    QTimer Timer1;
    int PromotionChoice = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void SpeedButton1Click(int number);
};

// The dialog, created at start-up after the main window; null before.
extern TFWandleUm* FWandleUm;
