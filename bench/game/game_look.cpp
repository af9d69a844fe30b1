// game-look [--scenes] [--materials] [--sets] [--fires [D]] [--cases N,M,...]
//           [--size WxH] [--out DIR]
//           [--no-shadows] [--no-mirror] [--piece-size N] [--eye X,Y,Z --at X,Y,Z]
// The look of the game's scene as the program starts it, in figures (and,
// with --out, one picture per case):
//   --scenes     scenes 0..11: the grey standard deviation of the board over
//                the box between the a1, h1 and d8 points (the squares' outer
//                near corners and the black queen's body);
//   --materials  the 17 piece materials in the default scene: the mean grey
//                level of a 7 x 7 patch on the white king and on the black
//                queen, their ratio, and whether they meet the bar (White at
//                least 100 and twice Black; rows whose sides share every map
//                the pieces show with reflections on, 0, 7 and 16, are
//                listed and not held to it); then, outside the bar, the
//                same patch on the black king 0.3 up and on the white
//                king's head, 0.6 up, out of the collar's shadow (the
//                white pawns stand hidden behind the first rank);
//   --sets       the 11 piece sets, both sides alike, pictures only;
//   --fires      each fire of the scenes (3, 5, 8, 9 and 10 have them) seen
//                from a few units away on the board's side, with its place,
//                after the first move of each side (the fires of the side
//                to move come and go), pictures fire<scene>_<n>.png.
// --cases keeps only the scenes, materials or sets of those numbers; the
// next three switch the program's default settings as game-snap's do;
// --eye and --at put the camera there instead of the default (anywhere,
// beyond the scene's camera box too), for a look at the scenery. Each case
// starts the game afresh, as game-snap does.
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bench/game/game_snap_scene.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/camera.h"
#include "engine3d/objects/particles.h"
#include "game/designs/figurematerials.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: game-look [--scenes] [--materials] [--sets] [--cases N,M,...] "
                 "[--size WxH] [--out DIR] [--no-shadows] [--no-mirror] [--piece-size N] "
                 "[--eye X,Y,Z --at X,Y,Z]\n");
    return 2;
}

struct TShot {
    QImage Image;
    TD3DVector Camera;
    int A1x = -1, A1y = -1, H1x = -1, H1y = -1, D8x = -1, D8y = -1, Kx = -1, Ky = -1;
    int BKx = -1, BKy = -1, Hx = -1, Hy = -1;  // the black king; the white king's head
    bool Ok = false;
};

gamesnap::TSceneChoice Switches;  // the settings' switches, for every case
bool OwnCamera = false;
TD3DVector Eye, At;

void PutCamera(TEngine& e, const TD3DVector& eye, const TD3DVector& at) {
    // The camera may go where the player's may not.
    WorldBox = MakeBoundingBox(-1000, 1000, -1000, 1000, -1000, 1000);
    if (e.CurrentCamera < 0 || std::size_t(e.CurrentCamera) >= e.Cameras.size()) return;
    TKamera& cam = *e.Cameras[std::size_t(e.CurrentCamera)];
    cam.Mode = 0;
    const TD3DVector d(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    cam.Position = eye;
    cam.Rotation =
        TD3DVector{std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0};
    e.UpdateCamera();
}

TShot Take(gamesnap::TSceneChoice choice, int width, int height) {
    choice.NoShadows = Switches.NoShadows;
    choice.NoMirror = Switches.NoMirror;
    choice.PieceSize = Switches.PieceSize;
    TShot s;
    gamesnap::TGameScene scene(width, height);
    if (!scene.Ready() || !scene.Start(choice)) return s;
    scene.Settle(2000);
    if (OwnCamera) PutCamera(scene.Engine(), Eye, At);
    for (int f = 0; f < 3; ++f) s.Image = scene.Frame();
    TEngine& e = scene.Engine();
    if (e.CurrentCamera >= 0 && std::size_t(e.CurrentCamera) < e.Cameras.size())
        s.Camera = e.Cameras[std::size_t(e.CurrentCamera)]->Position;
    const TD3DVector a1 = scene.SquarePoint("a1"), h1 = scene.SquarePoint("h1");
    const float w = (h1.x - a1.x) / 7;
    // As game-snap's probes: the squares' outer near corners, 0.3 up the
    // white king and the black queen.
    scene.PointOnScreen(TD3DVector(a1.x - 0.4f * w, a1.y, a1.z - 0.3f * w), s.A1x, s.A1y);
    scene.PointOnScreen(TD3DVector(h1.x + 0.4f * w, h1.y, h1.z - 0.3f * w), s.H1x, s.H1y);
    scene.PointOnScreen(scene.SquarePoint("d8") + TD3DVector(0, 0.3f, 0), s.D8x, s.D8y);
    scene.PointOnScreen(scene.SquarePoint("e1") + TD3DVector(0, 0.3f, 0), s.Kx, s.Ky);
    scene.PointOnScreen(scene.SquarePoint("e8") + TD3DVector(0, 0.3f, 0), s.BKx, s.BKy);
    scene.PointOnScreen(scene.SquarePoint("e1") + TD3DVector(0, 0.6f, 0), s.Hx, s.Hy);
    s.Ok = !s.Image.isNull();
    return s;
}

// Mean grey level of the 7 x 7 patch round (x, y); -1 off the picture.
double Patch(const QImage& image, int x, int y) {
    double sum = 0;
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
            sum += qGray(image.pixel(px, py));
            ++n;
        }
    return n ? sum / n : -1;
}

// Grey standard deviation over the box from (x0, y0) to (x1, y1).
double Deviation(const QImage& image, int x0, int y0, int x1, int y1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width() - 1), y1 = std::min(y1, image.height() - 1);
    double sum = 0, squares = 0;
    long n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            squares += g * g;
            ++n;
        }
    if (!n) return 0;
    const double mean = sum / double(n);
    return std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
}

// The maps each side of material M shows with reflections on (the game's
// default): the reflect texture, or the plain one where no cube map is
// named, the cube map, the second texture and the normal map.
bool SidesShareEveryMap(int m) {
    const TFigureMaterial& f = FigureMaterials[m];
    const auto shown = [](const std::string& reflect, const std::string& plain,
                          const std::string& cube) {
        return cube.empty() && !plain.empty() ? plain : reflect;
    };
    return shown(f.WhiteReflectTexture, f.WhiteTexture, f.WhiteCubeMap) ==
               shown(f.BlackReflectTexture, f.BlackTexture, f.BlackCubeMap) &&
           f.WhiteCubeMap == f.BlackCubeMap && f.WhiteSecondTexture == f.BlackSecondTexture &&
           f.WhiteNormalMap == f.BlackNormalMap;
}

// Every fire of the scene, each seen from Distance away on the side toward
// the board's centre and a little above.
void ShootFires(int env, int width, int height, float distance, const std::string& out) {
    gamesnap::TSceneChoice c;
    c.Environment = env;
    c.NoShadows = Switches.NoShadows;
    c.NoMirror = Switches.NoMirror;
    c.PieceSize = Switches.PieceSize;
    gamesnap::TGameScene scene(width, height);
    if (!scene.Ready() || !scene.Start(c)) {
        std::printf("scene %d: not drawn\n", env);
        return;
    }
    scene.Settle(2000);
    // A move of each side, so that the side-to-move fires have changed once.
    scene.PlayMove("e2e4");
    scene.PlayMove("e7e5");
    TEngine& e = scene.Engine();
    const TD3DVector centre = scene.BoardCentre();
    const TD3DVector a1 = scene.SquarePoint("a1"), h8 = scene.SquarePoint("h8");
    std::printf("scene %d board a1 (%.2f, %.2f, %.2f) h8 (%.2f, %.2f, %.2f)\n", env, a1.x, a1.y,
                a1.z, h8.x, h8.y, h8.z);
    int n = 0;
    for (TParticlesystem* p : e.ParticleSystems) {
        if (!dynamic_cast<TParticleFire*>(p)) continue;
        const TD3DVector at = p->Position;
        TD3DVector toward(centre.x - at.x, 0, centre.z - at.z);
        const float len = std::sqrt(toward.x * toward.x + toward.z * toward.z);
        toward = len > 1e-3f ? TD3DVector(toward.x / len, 0, toward.z / len) : TD3DVector(0, 0, -1);
        const TD3DVector eye(at.x + toward.x * distance, at.y + 0.4f * distance,
                             at.z + toward.z * distance);
        PutCamera(e, eye, at);
        QImage image;
        for (int f = 0; f < 20; ++f) image = scene.Frame();
        std::printf("scene %d fire %d at (%.2f, %.2f, %.2f)\n", env, n, at.x, at.y, at.z);
        if (!out.empty()) {
            char name[48];
            std::snprintf(name, sizeof name, "/fire%02d_%d.png", env, n);
            image.save(QString::fromStdString(out + name), "PNG");
        }
        ++n;
    }
}

void Save(const TShot& s, const std::string& dir, const std::string& name) {
    if (dir.empty() || !s.Ok) return;
    const std::string path = dir + "/" + name;
    if (!s.Image.save(QString::fromStdString(path), "PNG"))
        std::fprintf(stderr, "game-look: cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bool scenes = false, materials = false, sets = false, fires = false;
    float fireDistance = 4;
    int width = 1024, height = 768;
    std::string out;
    std::set<int> only;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        bool ok = true;
        if (gamesnap::TakeSceneSwitch(argc, argv, i, Switches, ok)) {
            if (!ok) return Usage();
        } else if (!std::strcmp(argv[i], "--scenes")) {
            scenes = true;
        } else if (!std::strcmp(argv[i], "--materials")) {
            materials = true;
        } else if (!std::strcmp(argv[i], "--sets")) {
            sets = true;
        } else if (!std::strcmp(argv[i], "--fires")) {
            fires = true;
            if (more && argv[i + 1][0] != '-') fireDistance = float(std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--size") && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
        } else if (!std::strcmp(argv[i], "--cases") && more) {
            for (const std::string& n : gamesnap::SplitList(argv[++i])) only.insert(std::atoi(n.c_str()));
        } else if ((!std::strcmp(argv[i], "--eye") || !std::strcmp(argv[i], "--at")) && more) {
            TD3DVector& v = argv[i][2] == 'e' ? Eye : At;
            if (std::sscanf(argv[++i], "%f,%f,%f", &v.x, &v.y, &v.z) != 3) return Usage();
            OwnCamera = true;
        } else if (!std::strcmp(argv[i], "--out") && more) {
            out = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!scenes && !materials && !sets && !fires) scenes = materials = sets = true;
    if (width < 64 || height < 64 || width > 4096 || height > 4096) return Usage();
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game-look: no OpenGL 3.3 core context\n");
        return 1;
    }
    const auto chosen = [&only](int n) { return only.empty() || only.count(n) > 0; };
    int failed = 0;
    if (scenes) {
        std::printf("scene  board grey deviation (a1, h1, d8 box)\n");
        for (int env = 0; env <= 11; ++env) {
            if (!chosen(env)) continue;
            gamesnap::TSceneChoice c;
            c.Environment = env;
            const TShot s = Take(c, width, height);
            if (!s.Ok) {
                std::printf("%5d  not drawn\n", env);
                ++failed;
                continue;
            }
            const double d = Deviation(s.Image, s.A1x, s.D8y, s.H1x, s.A1y);
            std::printf("%5d  %6.1f  camera (%.1f, %.1f, %.1f) %s\n", env, d, s.Camera.x,
                        s.Camera.y, s.Camera.z, d > 30 ? "" : "(at most 30)");
            char name[32];
            std::snprintf(name, sizeof name, "scene%02d.png", env);
            Save(s, out, name);
        }
    }
    if (materials) {
        std::printf("material  white king  black queen  ratio              black king  white head\n");
        for (int m = 0; m <= 16; ++m) {
            if (!chosen(m)) continue;
            gamesnap::TSceneChoice c;
            c.Material = m;
            const TShot s = Take(c, width, height);
            if (!s.Ok) {
                std::printf("%8d  not drawn\n", m);
                ++failed;
                continue;
            }
            const double w = Patch(s.Image, s.Kx, s.Ky), b = Patch(s.Image, s.D8x, s.D8y);
            const double ratio = b > 0 ? w / b : 99;
            const bool shared = SidesShareEveryMap(m);
            const bool meets = w >= 100 && ratio >= 2;
            std::printf("%8d  %10.1f  %11.1f  %5.2f  %-15s  %10.1f  %10.1f\n", m, w, b, ratio,
                        shared ? "(shares maps)" : meets ? "" : "below the bar",
                        Patch(s.Image, s.BKx, s.BKy), Patch(s.Image, s.Hx, s.Hy));
            char name[32];
            std::snprintf(name, sizeof name, "material%02d.png", m);
            Save(s, out, name);
        }
    }
    if (sets) {
        for (int set = 0; set <= 10; ++set) {
            if (!chosen(set)) continue;
            gamesnap::TSceneChoice c;
            c.SetWhite = c.SetBlack = set;
            const TShot s = Take(c, width, height);
            std::printf("set %2d  %s\n", set, s.Ok ? "drawn" : "not drawn");
            if (!s.Ok) ++failed;
            char name[32];
            std::snprintf(name, sizeof name, "set%02d.png", set);
            Save(s, out, name);
        }
    }
    if (fires)
        for (int env : {3, 5, 8, 9, 10})
            if (chosen(env)) ShootFires(env, width, height, fireDistance, out);
    return failed ? 1 : 0;
}
