// game3d-demo [--env N] [--size WxH] [--clicks e2e4,e7e5,...] [--shot FILE.png]
// The game in a window on the OpenGL device with the fake main window, played
// by mouse in the 3D view (a left click picks a piece up, the next one drops
// it), and a toolbar of the fake host's controls: new game, scene, board
// design, piece material. With --clicks the moves are played by synthetic
// clicks on the squares' screen points and the program ends when they are
// done, printing whether the game ended in mate.
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/game/game_snap_scene.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/applydesign.h"
#include "game/environment.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/d3d9/glwindow.h"

namespace {

gamesnap::TGameScene* Scene = nullptr;

void Click(int x, int y) {
    Scene->Click(x, y);
}

class TViewInput : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        try {
            if (event->type() == QEvent::MouseMove) {
                const auto* m = static_cast<QMouseEvent*>(event);
                MouseState.X = int(m->position().x());
                MouseState.Y = int(m->position().y());
            } else if (event->type() == QEvent::MouseButtonPress) {
                const auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() == Qt::LeftButton)
                    Click(int(m->position().x()), int(m->position().y()));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "game3d-demo: %s\n", e.what());
        }
        return false;
    }
};

QComboBox* Chooser(QToolBar* bar, const char* label, int count, int current) {
    auto* box = new QComboBox(bar);
    for (int i = 0; i < count; ++i) box->addItem(QString("%1 %2").arg(label).arg(i));
    box->setCurrentIndex(current);
    bar->addWidget(box);
    return box;
}

// The fake host's controls: new game, scene, design, material.
QWidget* MakeToolbar() {
    auto* window = new QWidget;
    window->setWindowTitle("game3d-demo");
    auto* layout = new QVBoxLayout(window);
    auto* bar = new QToolBar(window);
    layout->addWidget(bar);
    auto* newGame = new QPushButton("Neues Spiel", bar);
    bar->addWidget(newGame);
    QObject::connect(newGame, &QPushButton::clicked, [] { game::NewGame(); });
    using game::GameOptions;
    QComboBox* scene = Chooser(bar, "Szene", 11, GameOptions.Environment);
    QObject::connect(scene, &QComboBox::activated, [](int i) { Scene->ChooseScene(i); });
    QComboBox* design = Chooser(bar, "Brett", 13, GameOptions.TexBrett);
    QObject::connect(design, &QComboBox::activated, [](int i) {
        game::ApplyBoardDesign(std::int16_t(i), GameOptions.TexFig, GameOptions.SetFigW,
                               GameOptions.SetFigS, false);
    });
    QComboBox* material = Chooser(bar, "Figuren", 17, GameOptions.TexFig);
    QObject::connect(material, &QComboBox::activated, [](int i) {
        game::ApplyBoardDesign(GameOptions.TexBrett, std::int16_t(i), GameOptions.SetFigW,
                               GameOptions.SetFigS, false);
    });
    window->show();
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    gamesnap::TSceneChoice choice;
    int width = 1024, height = 768;
    std::string clicks, shot;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--env") && more) {
            choice.Environment = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--size") && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else if (!std::strcmp(argv[i], "--clicks") && more) {
            clicks = argv[++i];
        } else if (!std::strcmp(argv[i], "--shot") && more) {
            shot = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: game3d-demo [--env N] [--size WxH] [--clicks e2e4,...] "
                         "[--shot FILE.png]\n");
            return 2;
        }
    }
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game3d-demo: no OpenGL 3.3 core context\n");
        return 1;
    }
    gamesnap::TGameScene scene(width, height);
    Scene = &scene;
    if (!scene.Ready() || !scene.Start(choice)) {
        std::fprintf(stderr, "game3d-demo: the game did not start\n");
        return 1;
    }
    scene.Settle(2000);
    if (!clicks.empty()) {
        // From above, so that no piece hides the square behind it, and far
        // enough that ranks 1 and 8 are in view.
        scene.SetCamera(0, 1.35f, 20);
        int played = 0;
        for (const std::string& m : gamesnap::SplitList(clicks)) {
            if (!scene.ClickMove(m)) {
                std::fprintf(stderr, "game3d-demo: move %s not played\n", m.c_str());
                return 1;
            }
            ++played;
        }
        if (!shot.empty()) scene.Frame().save(QString::fromStdString(shot), "PNG");
        const bool mate = GamePlayer().MatedFlag;
        std::printf("game3d-demo: %d moves by clicks, %s\n", played, mate ? "mate" : "no mate");
        return mate ? 0 : 3;
    }
    QWidget* toolbar = MakeToolbar();
    TViewInput input;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (dynamic_cast<GLWindow*>(w)) w->installEventFilter(&input);
    // The engine draws a frame whenever the event loop is idle.
    QTimer* timer = new QTimer(toolbar);
    QObject::connect(timer, &QTimer::timeout, [&] { scene.Engine().RenderFrame(); });
    timer->start(0);
    const int rc = app->exec();
    delete toolbar;
    return rc;
}
