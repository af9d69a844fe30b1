#include "game/figure_models.h"

#include <set>
#include <string>

#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "game/figure.h"
#include "game/host/mainwindowport.h"
#include "game/gamelog.h"
#include "game/piecesets.h"

namespace game {

namespace {

// The middle of the engine's three mesh details.
constexpr float StaticMeshDetail = 0.75f;

// A model or skin that did not load: named in the log each time and to the
// user once per file, so that an empty board is never left unexplained.
void ReportNotLoaded(const char* what, const std::string& file) {
    LogLine(std::string("CreateFigureModel: no ") + what + " " + file);
    static std::set<std::string> told;
    if (!told.insert(file).second || !HasMainWindow()) return;
    MainWindow().ShowMessage(std::string("The ") + what + " " + file +
                             " could not be loaded; its pieces are missing.");
}

}  // namespace

bool CreateFigureModel(int figureIndex, std::uint8_t set, std::uint8_t kind, int colour) {
    if (figureIndex < 0 || std::size_t(figureIndex) >= Figures.size()) return false;
    TFigur& f = *CheckedAt(Figures, figureIndex);
    const TD3DVector position = f.GetPosition();
    const bool white = colour == 1;
    const bool isStatic = IsStaticPieceSet(set);
    TD3DVector rotation(0, 0, 0);
    if (isStatic)
        rotation.y = white ? FigureYawPi : 0.0f;
    else
        rotation.y = white ? -FigureYawHalfPi : FigureYawHalfPi;
    const std::string model = PieceModelFile(set, kind);
    const std::string skin = PieceSkinFile(set, kind, white ? 1 : 0);
    const std::uint8_t group = white ? 0 : 1;

    bool madeMD2 = false;
    if (!model.empty() && GameEngine) {
        if (set < 5) {
            const float s = StaticModelScale(set, kind);
            const std::int32_t index = GameEngine->AddD3DObject(
                model, position, rotation, TD3DVector(s, s, s), group, 0, 0, StaticMeshDetail, "");
            if (index < 0) ReportNotLoaded("model", model);
            f.AttachModel(MeshModel, set, index);
        } else {
            const std::int32_t index =
                GameEngine->AddMD2Object(model, skin, position, rotation, 1.0f, group);
            if (index < 0) {
                ReportNotLoaded("model", model);
            } else if (!skin.empty() && GameEngine->FindResource(&GameEngine->Textures, skin) < 0) {
                ReportNotLoaded("texture", skin);
            }
            if (index >= 0 && KeepsMeshUncleaned(set, kind)) {
                TD3DMD2* md2 = GameEngine->MD2Objects[std::size_t(index)];
                if (TQuakeModel* shared = md2->Model()) shared->CleanShadowMesh = false;
            }
            f.AttachModel(MD2Model, set, index);
            madeMD2 = index >= 0;
        }
    }

    f.SetColor(white ? 1 : -1);
    f.LoadKindModel(kind, false);
    f.SetRotation(rotation);
    if (madeMD2) {
        if (TD3DMD2* md2 = f.MD2Object()) md2->AddEffect(2, "PerPixelPointLighting");
    }
    ApplyPieceSettings(figureIndex, set, kind);
    return true;
}

}  // namespace game
