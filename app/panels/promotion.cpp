/*
 * Asks for a promotion piece with eight buttons that are built once and shown four at a time.
 * WandleUm clears PromotionChoice, blocks in exec and returns what SpeedButton1Click stored
 * meanwhile, so closing the dialog otherwise leaves 0. The timer runs from showEvent to done and
 * keeps the game drawing while exec blocks.
 */
#include "app/panels/promotion.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/widgets.h"
#include "game/state.h"

TFWandleUm* FWandleUm = nullptr;

namespace {

struct TPromotionButton {
    const char* Glyph;
    int Code;
};
// Buttons 1 to 8 and the piece codes they return.
constexpr TPromotionButton PromotionButtons[8] = {
    {"\u2655", 5},  {"\u2656", 2},  {"\u2657", 3},  {"\u2658", 4},
    {"\u265B", -5}, {"\u265C", -2}, {"\u265D", -3}, {"\u265E", -4},
};
// Both colours share these places through i % 4: index 5 sits at 65, just like index 1.
constexpr int ButtonLefts[4] = {10, 65, 120, 175};

}  // namespace

TFWandleUm::TFWandleUm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("FWandleUm");
    setWindowTitle("Umwandlung");
    setFixedSize(231, 68);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(74, 92, 118));
    setPalette(pal);
    setAutoFillBackground(true);

    QFont pieces("DejaVu Sans");
    pieces.setPixelSize(32);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "SpeedButton" + std::to_string(i + 1);
        TSpeedButton* b = MakeControl<TSpeedButton>(this, name.c_str(),
                                                    QString::fromUtf8(PromotionButtons[i].Glyph));
        b->setFont(pieces);
        b->setGeometry(ButtonLefts[i % 4], 10, 44, 44);
        QObject::connect(b, &QToolButton::clicked, this, [this, i] { SpeedButton1Click(i + 1); });
        SpeedButtons[std::size_t(i)] = b;
    }

    Timer1.setInterval(100);
    QObject::connect(&Timer1, &QTimer::timeout, this, [] { game::WaitAndRender(5); });
}

TFWandleUm::~TFWandleUm() {
    // Another instance may be the registered one; its pointer must survive this destructor.
    if (FWandleUm == this) FWandleUm = nullptr;
}

int TFWandleUm::WandleUm(bool white) {
    PromotionChoice = 0;
    // Indices 0 to 3 are White's, so with white false the comparison shows 4 to 7.
    for (int i = 0; i < 8; ++i) SpeedButtons[std::size_t(i)]->setVisible((i < 4) == white);
    exec();
    return PromotionChoice;
}

void TFWandleUm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->geometry().center());
        move(r.topLeft());
    }
    Timer1.start();
}

// Accepting, rejecting and closing the dialog all come through here, so the timer stops on each
// way out.
void TFWandleUm::done(int result) {
    Timer1.stop();
    QDialog::done(result);
}

void TFWandleUm::SpeedButton1Click(int number) {
    // The button's number selects its piece code.
    if (number >= 1 && number <= 8) PromotionChoice = PromotionButtons[number - 1].Code;
    accept();
}
