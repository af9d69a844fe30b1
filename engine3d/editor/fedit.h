// The scene editor window: one scene object at a time inspected and changed
// while the 3D view runs (placement, kind parameters, textures, the engine's
// light sources, debug displays, the tracks of a skinned model), with the
// commands that add, remove and save objects. Made by the engine in the
// developer build only; compiled and tested in every build.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/core/sceneeditor.h"
#include "engine3d/editor/editordialogs.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TEngine;
class TRenderobject;
class TXFile;
class TImageArray;
class TD3DTerrain;
class TParticlesystem;

class TFEdit : public QWidget, public TSceneEditor {
public:
    // The window on Engine, hidden; Parent null for the tool window itself.
    explicit TFEdit(TEngine& engine, QWidget* parent = nullptr);
    ~TFEdit() override;
    TFEdit(const TFEdit&) = delete;
    TFEdit& operator=(const TFEdit&) = delete;

    // ---- TSceneEditor ----
    void EnginePick(const TCollisionInfo& hit) override;
    bool GamePick(std::int32_t id, std::int32_t subset, const TD3DVector& point) override;

    // Fills every page from the object of SelectedId. False when there is
    // none (the window is closed) or its kind has no page (it is hidden).
    bool ShowSelectedObject();
    // Six roots, one child per occupied slot of their engine lists.
    void FillObjectTree();

    // The edited object, looked up by its id at each use: null when none is
    // shown or when it has been removed since (the window never keeps a
    // pointer to an object the engine may free).
    TRenderobject* SelectedObject() const;
    // The list index of the edited object when it is of Kind, else -1.
    std::int32_t SelectedSlot(std::uint8_t kind) const;

    // ---- Handlers of the window ----
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormClose();
    void FormMouseUp(Qt::MouseButton button);
    void OkClick();
    void lbLightsClick();
    void TreeViewChanging(QTreeWidgetItem* node);
    void Timer1Timer();
    void cbXTracksChange();
    void cbXAnimationsetChange();
    void tbAnimationChange();
    void btPauseClick();

    // ---- Applying edits (fedit_apply.cpp) ----
    void ApplyEdits();
    void bLoadTexCClick();
    void bLoadNormalMapClick();
    void bPlaceClick();
    void cbBoundsClick();
    void cbSphereClick();
    void cbStatistikClick();
    void cbWireFrameClick();
    void cbVisibleClick();
    void cbCenterCamClick();
    void cbCenterClick();
    void cbShowBlockBoundsClick();
    void cbShowQuadBoundsClick();
    void cbTRenderFieldsClick();
    void cbIALightingClick();
    void cbIAShowBoundsClick();

    // ---- Adding, removing and saving (fedit_commands.cpp) ----
    void btAddModellClick();
    void btAddSkinnedMeshClick();
    void btAddTreeClick();
    void btAddPSysClick();
    void btAddTerrainClick();
    void btAddLayerClick();
    void btClearLayerClick();
    void btRemoveClick();
    void btSaveClick();
    void btSaveXSClick();
    void btClearEffectsClick();

    // ---- Fields ----
    TEngine& Engine;
    TObjectInfo SelectedInfo;
    TD3DVector EditPosition{0, 0, 0};
    TD3DVector EditScale{0, 0, 0};
    TD3DVector EditRotation{0, 0, 0};
    std::int32_t SelectedLight = -1;
    // The id ShowSelectedObject last resolved (-1 none); SelectedObject
    // looks it up.
    std::int32_t ShownId = -1;

    // ---- Controls (object names as here, for findChild) ----
    QTabWidget* pEditor = nullptr;
    QPushButton* Ok = nullptr;
    TOpenDialog OpenDlg;
    TOpenDialog OpenModell;
    TOpenDialog OpenMap;
    QTimer* Timer1 = nullptr;

    // Pages, in tab order.
    QWidget* tsTransform = nullptr;
    QWidget* tsParameter = nullptr;
    QWidget* tsMaterial = nullptr;
    QWidget* tsLight = nullptr;
    QWidget* tsInfo = nullptr;
    QWidget* tsAdd = nullptr;
    QWidget* tsEffect = nullptr;
    QWidget* tsODE = nullptr;

    // Transform page.
    QLabel* lbPosition = nullptr;
    QLineEdit* edPx = nullptr;
    QLineEdit* edPy = nullptr;
    QLineEdit* edPz = nullptr;
    QLabel* lbScale = nullptr;
    QLineEdit* edScalex = nullptr;
    QLineEdit* edScaley = nullptr;
    QLineEdit* edScalez = nullptr;
    QLabel* lbRotation = nullptr;
    QLineEdit* edRotx = nullptr;
    QLineEdit* edRoty = nullptr;
    QLineEdit* edRotz = nullptr;
    QPushButton* bPlace = nullptr;  // checkable

    // Parameter page: four stacked panels.
    QWidget* PParticle = nullptr;
    QWidget* PTerrain = nullptr;
    QWidget* PImageArray = nullptr;
    QWidget* PXFile = nullptr;

    // PParticle.
    QLabel* lbAnzPartikel = nullptr;
    QLineEdit* edPMax = nullptr;
    QLineEdit* edREmitter = nullptr;
    QLineEdit* edPBrate = nullptr;
    QLineEdit* edPLife = nullptr;
    QLineEdit* edvStartMinx = nullptr;
    QLineEdit* edvStartMiny = nullptr;
    QLineEdit* edvStartMinz = nullptr;
    QLineEdit* edvStartMaxx = nullptr;
    QLineEdit* edvStartMaxy = nullptr;
    QLineEdit* edvStartMaxz = nullptr;
    QLineEdit* edax = nullptr;
    QLineEdit* eday = nullptr;
    QLineEdit* edaz = nullptr;
    QLineEdit* edvRad = nullptr;
    QLineEdit* edSizeStartx = nullptr;
    QLineEdit* edSizeStarty = nullptr;
    QLineEdit* edSizeEndx = nullptr;
    QLineEdit* edSizeEndy = nullptr;
    QLineEdit* edClrStartr = nullptr;
    QLineEdit* edClrStartg = nullptr;
    QLineEdit* edClrStartb = nullptr;
    QLineEdit* edClrStarta = nullptr;
    QLineEdit* edClrEndr = nullptr;
    QLineEdit* edClrEndg = nullptr;
    QLineEdit* edClrEndb = nullptr;
    QLineEdit* edClrEnda = nullptr;

    // PTerrain.
    QLineEdit* edTFelderX = nullptr;
    QLineEdit* edTFelderZ = nullptr;
    QLineEdit* edTFelderW = nullptr;
    QLineEdit* edTFelderH = nullptr;
    QLineEdit* edTtu = nullptr;
    QLineEdit* edTtv = nullptr;
    QLineEdit* edTfHeight = nullptr;
    QLineEdit* edTQuadPattern = nullptr;
    QCheckBox* cbShowQuadBounds = nullptr;
    QCheckBox* cbCenter = nullptr;
    QCheckBox* cbTRenderFields = nullptr;
    QListWidget* lbLayer = nullptr;
    QCheckBox* cbShowBlockBounds = nullptr;
    QPushButton* btAddLayer = nullptr;
    QPushButton* btClearLayer = nullptr;

    // PImageArray.
    QLineEdit* edIArrSizeX = nullptr;
    QLineEdit* edIArrSizeY = nullptr;
    QLineEdit* edIArrTRepeatx = nullptr;
    QLineEdit* edIArrTRepeaty = nullptr;
    QLineEdit* edIArrvonx = nullptr;
    QLineEdit* edIArrvonz = nullptr;
    QLineEdit* edIArrbisx = nullptr;
    QLineEdit* edIArrbisz = nullptr;
    QLineEdit* edIArrAnzX = nullptr;
    QLineEdit* edIArrAnzZ = nullptr;
    QLineEdit* edvMaxx = nullptr;
    QLineEdit* edvMaxy = nullptr;
    QLineEdit* edvMaxz = nullptr;
    QLineEdit* edIArrclr = nullptr;
    QLineEdit* edIArrclg = nullptr;
    QLineEdit* edIArrclb = nullptr;
    QLineEdit* edIArrcla = nullptr;
    QLineEdit* edIAsMaxX = nullptr;
    QLineEdit* edIAsMaxZ = nullptr;
    QLineEdit* edIArrRange = nullptr;
    QCheckBox* cbIARandom = nullptr;
    QCheckBox* cbIALighting = nullptr;
    QCheckBox* cbIABillboard = nullptr;
    QCheckBox* cbIAShowBounds = nullptr;

    // PXFile.
    QComboBox* cbXTracks = nullptr;
    QCheckBox* cbTEnabled = nullptr;
    QComboBox* cbXAnimationset = nullptr;
    QComboBox* cbXAnimations = nullptr;
    QLineEdit* edTWeight = nullptr;
    QLineEdit* edTSpeed = nullptr;
    QComboBox* cbTPriority = nullptr;
    QPushButton* btPause = nullptr;  // checkable
    QLabel* lbAPeriod = nullptr;
    QSlider* tbAnimation = nullptr;
    // The track bar's tag: -1 while the timer moves it, so that its change
    // handler leaves the animation alone.
    std::int32_t tbAnimationTag = 0;
    QPushButton* btSaveXS = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // second "Beleuchtet"
    QCheckBox* CheckBox4 = nullptr;  // second "Billbboard"

    // Material page.
    QLineEdit* edTextureC = nullptr;
    QPushButton* bLoadTexC = nullptr;
    QCheckBox* cbAllSubsets = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edTextureN = nullptr;
    QPushButton* bLoadNormalMap = nullptr;
    QPushButton* btSave = nullptr;

    // Lichtquelle page.
    QLineEdit* edLPx = nullptr;
    QLineEdit* edLPy = nullptr;
    QLineEdit* edLPz = nullptr;
    QLineEdit* edLRadius = nullptr;
    QLineEdit* edRMin = nullptr;
    QLineEdit* edRMax = nullptr;
    QLineEdit* edLDR = nullptr;
    QLineEdit* edLDG = nullptr;
    QLineEdit* edLDB = nullptr;
    QLineEdit* edLDA = nullptr;
    QLineEdit* edLAR = nullptr;
    QLineEdit* edLAG = nullptr;
    QLineEdit* edLAB = nullptr;
    QLineEdit* edLAA = nullptr;
    QLineEdit* edLSR = nullptr;
    QLineEdit* edLSG = nullptr;
    QLineEdit* edLSB = nullptr;
    QLineEdit* edLSA = nullptr;
    QListWidget* lbLights = nullptr;

    // Info page.
    QLabel* lbDatei = nullptr;
    QLabel* lbObjekt = nullptr;
    QLabel* lbIndex = nullptr;
    QLabel* lbIdentifier = nullptr;
    QLabel* lbVertices = nullptr;
    QCheckBox* cbBounds = nullptr;
    QCheckBox* cbSphere = nullptr;
    QCheckBox* cbStatistik = nullptr;
    QCheckBox* cbWireFrame = nullptr;
    QCheckBox* cbCenterCam = nullptr;
    QCheckBox* cbVisible = nullptr;
    QTreeWidget* TreeView = nullptr;
    QPushButton* btRemove = nullptr;

    // Hinzufügen page.
    QPushButton* btAddModell = nullptr;
    QPushButton* btAddSkinnedMesh = nullptr;
    QPushButton* btAddTree = nullptr;
    QPushButton* btAddPSys = nullptr;
    QPushButton* btAddTerrain = nullptr;
    QCheckBox* cbLink = nullptr;

    // Effekt page.
    QPushButton* btClearEffects = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The model of the shown kind-1 object (null for another kind or an
    // empty slot), and the same only when it is a skinned one (load mode 2).
    TXFile* SelectedModel() const;
    TXFile* SelectedSkinnedModel() const;
    void ShowScaleRows(bool shown);
    void ShowSkinnedModel(TXFile& model);
    void ShowImageArray(TImageArray& array);
    void ShowTerrain(TD3DTerrain& terrain);
    void ShowParticles(TParticlesystem& system);
    void BuildForm();
    void WireEvents();
    // Runs a handler at an event's boundary: a conversion or range error is
    // reported through ShowMessage instead of leaving the event loop.
    void Guarded(const std::function<void()>& handler);
};

// ---- Variables of the editor unit (zero at start) ----
extern TFEdit* FEdit;                // the window; null unless the developer switch made it
extern std::int32_t SelectedId;      // kind * 100000 + index of the edited object; -1 after Remove
extern std::int32_t SelectedSubset;  // sub-hit of the game's last editor pick
extern TD3DVector PickPoint;         // world point of the game's last editor pick
extern TD3DVector PlacePoint;        // the pick point last taken over by bPlace
extern TSMAnimInfo AnimationInfo;    // sets and tracks of the shown skinned model

// Installs the engine's maker of the window (the developer build's program
// calls it before it creates the engine).
void InstallSceneEditor();
