// The game's board with its labels: the board of the chessboard case and,
// on its frame, the letters and digits as 2D texts of one character from
// generated pictures, unlit, centred and laid flat, White's set on the near
// and left edges, Black's turned round on the far and right edges. The
// frame's top is a terrain of its own: drawn before the texts, as the game's
// board models are, so that the labels' depth hides none of it.
#include "bench/engine3d/scene_snap/snapcase.h"
#include "bench/engine3d/scene_snap/terrainpictures.h"

#include "engine3d/objects/texts.h"
#include "tests/engine3d/support/glyphs.h"

void SnapChessboard(TSnapContext& c);

void SnapLabels(TSnapContext& c) {
    SnapChessboard(c);
    TEngine& e = c.Engine();
    snapterrain::WoodSquare(128, false, 11)
        .save(QString::fromStdString(c.Path("Textures/frame.bmp")), "BMP");
    e.AddTerrain("frame.bmp", D3DVECTOR{0, -0.005f, 0}, 1, 1, 9, 9, 3, 3, true, 0);
    const std::string characters = "12345678ABCDEFGH";
    std::string names;
    for (char ch : characters) {
        const std::string name = std::string("F") + ch;
        names += (names.empty() ? "" : ",") + name;
        fixtures::LetterPicture(ch, 64, QColor(235, 220, 180))
            .save(QString::fromStdString(c.Path("Textures/" + name + ".jpg")), "JPG");
    }
    std::string list;
    for (char ch : characters) list += (list.empty() ? "" : ",") + std::string(1, ch);
    const std::string description = list + "|" + names;
    constexpr float Pi = 3.1415927f, Size = 0.17f, Edge = 4.25f, Y = 0.0f;
    auto label = [&](char ch, float x, float z, float yaw) {
        const std::int32_t i =
            e.Add2DText(std::string(1, ch), D3DVECTOR{x, Y, z}, Size, Size, false, false, false,
                        description, false, TextCentred, 255);
        if (i >= 0) e.Texts2D[std::size_t(i)]->SetRotation(D3DVECTOR{Pi / 2, yaw, 0});
    };
    for (int k = 0; k < 8; ++k) {
        const float along = -3.5f + float(k);
        label(char('A' + k), along, -Edge, 0);
        label(char('1' + k), -Edge, along, 0);
        label(char('A' + k), along, Edge, Pi);
        label(char('1' + k), Edge, along, Pi);
    }
    // A little further back than the board's own view, so that the outer
    // labels show whole.
    c.Scene.LookAt(D3DVECTOR{0, 13.2f, -17}, D3DVECTOR{0, -0.6f, 0.2f});
}
