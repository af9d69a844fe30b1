// The editor window's controls, pages and event wiring, the unit's
// variables and the engine's maker of the window.
#include "engine3d/editor/fedit.h"

#include "engine3d/core/engine.h"
#include "platform/base/gui/messagebox.h"
#include "platform/vcl/vclfont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <initializer_list>

// MakeEditor sets this and the window's destructor clears it; a TFEdit constructed directly does
// not register itself here.
TFEdit* FEdit = nullptr;
std::int32_t SelectedId = 0;
std::int32_t SelectedSubset = 0;
TD3DVector PickPoint{0, 0, 0};
TD3DVector PlacePoint{0, 0, 0};
TSMAnimInfo AnimationInfo;

namespace {

// Creates a control as a child of parent, which then owns and deletes it, and gives it the object
// name that findChild looks for. The name has to match the field the result is stored in.
template <class T>
T* Make(QWidget* parent, const char* name) {
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The explicit minimum replaces the larger one a line edit asks for by itself, so that rows of up
// to four boxes can shrink into the fixed window width.
QLineEdit* Edit(QWidget* parent, const char* name) {
    QLineEdit* e = Make<QLineEdit>(parent, name);
    e->setMinimumWidth(30);
    return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    QCheckBox* c = Make<QCheckBox>(parent, name);
    c->setText(QString::fromUtf8(caption));
    return c;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    QPushButton* b = Make<QPushButton>(parent, name);
    b->setText(QString::fromUtf8(caption));
    return b;
}

// The text is read as UTF-8 because captions such as "Höhenfaktor:" hold umlauts. The label gets
// no object name, so findChild cannot reach it by name.
QLabel* Caption(QWidget* parent, const char* text) {
    return new QLabel(QString::fromUtf8(text), parent);
}

// A grid row: the caption in column 0, then the controls.
QLabel* Row(QGridLayout* grid, int row, QLabel* label, std::initializer_list<QWidget*> controls) {
    // The column is raised before each control is placed, so controls start in column 1 even when
    // label is null and column 0 stays empty. Three boxes take columns 1 to 3, which leaves column
    // 4 free for an extra control. The label is handed back so that the caller can keep it in a
    // field.
    int column = 0;
    if (label) grid->addWidget(label, row, column);
    for (QWidget* w : controls) grid->addWidget(w, row, ++column);
    return label;
}

// Constructing the grid with the page also installs it as the page's layout. A widget holds a
// single layout, so call this once for each page or panel.
QGridLayout* Grid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

// Builds the window without a parent, which makes it the frameless tool window and leaves it
// without a Qt owner. FEdit is assigned only after the constructor has returned, so code run
// during construction, FormCreate included, does not yet find the new window there.
TSceneEditor* MakeEditor(TEngine& engine) {
    auto* edit = new TFEdit(engine);
    FEdit = edit;
    return edit;
}

}  // namespace

// Only stores the function pointer; no window or other widget is created until the maker is
// called.
void InstallSceneEditor() {
    SceneEditorMaker = &MakeEditor;
}

// Without a parent the editor is a frameless top-level tool window that asks to stay on top; with
// a parent it becomes an ordinary child widget inside it. Engine is kept as a reference, so it
// must outlive the window.
TFEdit::TFEdit(TEngine& engine, QWidget* parent)
    : QWidget(parent,
              parent ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Engine(engine) {
    setObjectName(QStringLiteral("FEdit"));
    // Opacity 200 of 255; under Wayland, like staying on top, only a hint.
    setWindowOpacity(200.0 / 255.0);
    // Set on the window itself, the font is inherited by the child controls, so none of them sets
    // its own. 8 points at 96 dpi are 8 * 96 / 72 = 10.67, which rounds to 11 pixels.
    vcl::TFont font;
    font.Name = QStringLiteral("Tahoma");
    font.Size = 8;  // height -11 at 96 dpi
    setFont(font.ToQFont());
    // Name doubles as the title that the Qt service shows on the dialog.
    OpenDlg.Name = "OpenDlg";
    // Four pairs of text and patterns. QtNameFilters cuts each text at its bracket and builds the
    // bracket anew from the patterns, so the first entry becomes "Texture (*.jpg *.bmp *.tga
    // *.dds)".
    OpenDlg.Filter =
        "Texture (*.jpg;*.bmp;*.tga;*.dds)|*.jpg;*.bmp;*.tga;*.dds|Texture (*.jpg)|*.jpg|"
        "Texture (*.tga)|*.tga|Texture (*.dds)|*.dds";
    OpenModell.Name = "OpenModell";
    OpenModell.Filter = "X-File (*.x)|*.x";
    OpenMap.Name = "OpenMap";
    OpenMap.Filter = "Heightmap (*.bmp)|*.bmp";
    // The order matters: WireEvents connects to controls that BuildForm must have created, and
    // FormCreate runs last, when a change it makes to a wired control already reaches that
    // control's handler.
    BuildForm();
    WireEvents();
    FormCreate();
}

TFEdit::~TFEdit() {
    // Timer1 is a child and is deleted only later, by the base class destructor. Stopping it first
    // means that no further tick is due for a window being taken apart.
    Timer1->stop();
    // Only the registered window clears the pointer; destroying another TFEdit leaves the
    // registered one reachable.
    if (FEdit == this) FEdit = nullptr;
}

// Creates the controls and assigns them to their fields, mostly inside the argument lists of Row
// and addWidget. Parents own the widgets, so the fields are plain pointers that need no delete.
// Run it once for each window and before anything reads a control field, since those start as
// null.
void TFEdit::BuildForm() {
    // The client area of the form, fixed; the eight tabs fit it with a
    // narrow padding.
    setFixedSize(434, 350);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pEditor = Make<QTabWidget>(this, "pEditor");
    // The heights add up to the window: 325 for the tabs and 25 for the button make 350, with no
    // margin or spacing between them. Changing one means changing the others.
    pEditor->setFixedHeight(325);
    pEditor->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 4px; }"));
    outer->addWidget(pEditor);
    Ok = Button(this, "Ok", "Ok");
    Ok->setFixedHeight(25);
    outer->addWidget(Ok);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // In milliseconds, so a running timer ticks about ten times a second. It is not started here.
    Timer1->setInterval(100);

    // The field is taken by reference, so one call both stores the new page and appends its tab.
    // The order of the calls below is therefore the order of the tabs.
    auto page = [this](QWidget*& field, const char* name, const char* caption) {
        field = Make<QWidget>(pEditor, name);
        pEditor->addTab(field, QString::fromUtf8(caption));
    };
    page(tsTransform, "tsTransform", "Transform");
    page(tsParameter, "tsParameter", "Parameter");
    page(tsMaterial, "tsMaterial", "Material");
    page(tsLight, "tsLight", "Lichtquelle");
    page(tsInfo, "tsInfo", "Info");
    page(tsAdd, "tsAdd", "Hinzufügen");
    page(tsEffect, "tsEffect", "Effekt");
    page(tsODE, "tsODE", "ODE");

    // Transform.
    {
        QWidget* p = tsTransform;
        QGridLayout* g = Grid(p);
        // A braced list is evaluated from left to right, so the boxes are created as x, y, z. Qt's
        // Tab key order follows creation order, so it runs through them the same way.
        lbPosition = Row(g, 0, Caption(p, "Position:"),
                         {edPx = Edit(p, "edPx"), edPy = Edit(p, "edPy"), edPz = Edit(p, "edPz")});
        lbScale = Row(g, 1, Caption(p, "Skalierung:"),
                      {edScalex = Edit(p, "edScalex"), edScaley = Edit(p, "edScaley"),
                       edScalez = Edit(p, "edScalez")});
        lbRotation = Row(
            g, 2, Caption(p, "Rotation:"),
            {edRotx = Edit(p, "edRotx"), edRoty = Edit(p, "edRoty"), edRotz = Edit(p, "edRotz")});
        bPlace = Button(p, "bPlace", "P");
        // A checkable button flips its state before it emits clicked, so bPlaceClick finds the new
        // state in isChecked.
        bPlace->setCheckable(true);
        g->addWidget(bPlace, 0, 4);
        // Row 3 holds nothing and takes all the spare height, which keeps the three rows above it
        // together at the top.
        g->setRowStretch(3, 1);
    }

    // Parameter: four panels on top of each other.
    {
        // This is a plain vertical layout, not a stacked one: hidden panels take up no room, so a
        // single visible panel moves to the top, and the stretch at the end absorbs the rest.
        // BuildForm hides none of them; visibility has to be set elsewhere.
        auto* stack = new QVBoxLayout(tsParameter);
        stack->setContentsMargins(0, 0, 0, 0);
        PParticle = Make<QWidget>(tsParameter, "PParticle");
        PTerrain = Make<QWidget>(tsParameter, "PTerrain");
        PImageArray = Make<QWidget>(tsParameter, "PImageArray");
        PXFile = Make<QWidget>(tsParameter, "PXFile");
        for (QWidget* w : {PParticle, PTerrain, PImageArray, PXFile}) stack->addWidget(w);
        stack->addStretch(1);
    }
    {
        QWidget* p = PParticle;
        QGridLayout* g = Grid(p);
        // r is the next free row. Each line uses it and moves it on, so a row can be inserted or
        // moved without renumbering those below.
        int r = 0;
        lbAnzPartikel = Make<QLabel>(p, "lbAnzPartikel");
        Row(g, r++, Caption(p, "Anzahl Partikel:"), {lbAnzPartikel});
        Row(g, r++, Caption(p, "MaxParticle:"), {edPMax = Edit(p, "edPMax")});
        Row(g, r++, Caption(p, "Radius Emitter:"), {edREmitter = Edit(p, "edREmitter")});
        Row(g, r++, Caption(p, "Burstrate:"), {edPBrate = Edit(p, "edPBrate")});
        Row(g, r++, Caption(p, "Partikel Life:"), {edPLife = Edit(p, "edPLife")});
        Row(g, r++, Caption(p, "vStartMin:"),
            {edvStartMinx = Edit(p, "edvStartMinx"), edvStartMiny = Edit(p, "edvStartMiny"),
             edvStartMinz = Edit(p, "edvStartMinz")});
        Row(g, r++, Caption(p, "vStartMax:"),
            {edvStartMaxx = Edit(p, "edvStartMaxx"), edvStartMaxy = Edit(p, "edvStartMaxy"),
             edvStartMaxz = Edit(p, "edvStartMaxz")});
        Row(g, r++, Caption(p, "a:"),
            {edax = Edit(p, "edax"), eday = Edit(p, "eday"), edaz = Edit(p, "edaz")});
        Row(g, r++, Caption(p, "vRot:"), {edvRad = Edit(p, "edvRad")});
        Row(g, r++, Caption(p, "SizeStart:"),
            {edSizeStartx = Edit(p, "edSizeStartx"), edSizeStarty = Edit(p, "edSizeStarty")});
        Row(g, r++, Caption(p, "SizeEnd:"),
            {edSizeEndx = Edit(p, "edSizeEndx"), edSizeEndy = Edit(p, "edSizeEndy")});
        // With four boxes this row reaches column 4; the other rows of the panel end earlier and
        // leave the columns to the right empty.
        Row(g, r++, Caption(p, "ColorStart:"),
            {edClrStartr = Edit(p, "edClrStartr"), edClrStartg = Edit(p, "edClrStartg"),
             edClrStartb = Edit(p, "edClrStartb"), edClrStarta = Edit(p, "edClrStarta")});
        Row(g, r++, Caption(p, "ColorEnd:"),
            {edClrEndr = Edit(p, "edClrEndr"), edClrEndg = Edit(p, "edClrEndg"),
             edClrEndb = Edit(p, "edClrEndb"), edClrEnda = Edit(p, "edClrEnda")});
    }
    {
        QWidget* p = PTerrain;
        QGridLayout* g = Grid(p);
        int r = 0;
        Row(g, r++, Caption(p, "Feldanzahl:"),
            {edTFelderX = Edit(p, "edTFelderX"), edTFelderZ = Edit(p, "edTFelderZ")});
        Row(g, r++, Caption(p, "Breite/Höhe:"),
            {edTFelderW = Edit(p, "edTFelderW"), edTFelderH = Edit(p, "edTFelderH")});
        Row(g, r++, Caption(p, "tu/tv:"), {edTtu = Edit(p, "edTtu"), edTtv = Edit(p, "edTtv")});
        Row(g, r++, Caption(p, "Höhenfaktor:"), {edTfHeight = Edit(p, "edTfHeight")});
        Row(g, r++, Caption(p, "Quadtree:"),
            {edTQuadPattern = Edit(p, "edTQuadPattern"),
             cbShowQuadBounds = Check(p, "cbShowQuadBounds", "Boundingbox")});
        // With no caption the two check boxes still start in column 1 and line up with the boxes
        // above.
        Row(g, r++, nullptr,
            {cbCenter = Check(p, "cbCenter", "Zentrieren"),
             cbTRenderFields = Check(p, "cbTRenderFields", "Felder rendern")});
        lbLayer = Make<QListWidget>(p, "lbLayer");
        // The list covers three rows and two columns, and the three controls that go with it stand
        // beside it in column 3. r is 6 here, so the list fills rows 6 to 8 in columns 1 and 2. r
        // is not moved on, so a row added below must start at r + 3.
        g->addWidget(lbLayer, r, 1, 3, 2);
        g->addWidget(cbShowBlockBounds = Check(p, "cbShowBlockBounds", "Boundingbox"), r, 3);
        g->addWidget(btAddLayer = Button(p, "btAddLayer", "New"), r + 1, 3);
        g->addWidget(btClearLayer = Button(p, "btClearLayer", "Clear"), r + 2, 3);
    }
    {
        QWidget* p = PImageArray;
        QGridLayout* g = Grid(p);
        int r = 0;
        // Places two captioned boxes in one row: caption and box in columns 0 and 1, then again in
        // columns 2 and 3. r is captured by reference, so each call also moves the panel's row
        // counter on.
        auto pair = [&](const char* first, QLineEdit* a, const char* second, QLineEdit* b) {
            Row(g, r, Caption(p, first), {a});
            g->addWidget(Caption(p, second), r, 2);
            g->addWidget(b, r, 3);
            ++r;
        };
        pair("Größe                        x:", edIArrSizeX = Edit(p, "edIArrSizeX"),
             "y:", edIArrSizeY = Edit(p, "edIArrSizeY"));
        pair("Texturwiederholung  x:", edIArrTRepeatx = Edit(p, "edIArrTRepeatx"),
             "y:", edIArrTRepeaty = Edit(p, "edIArrTRepeaty"));
        pair("Fläche von:", edIArrvonx = Edit(p, "edIArrvonx"),
             "bis:", edIArrbisx = Edit(p, "edIArrbisx"));
        // The z boxes of the area stand under their x boxes.
        g->addWidget(edIArrvonz = Edit(p, "edIArrvonz"), r, 1);
        // After three calls of pair r is 3, so both z boxes share row 3 without captions of their
        // own. They bypass pair, which is why r has to be raised by hand afterwards.
        g->addWidget(edIArrbisz = Edit(p, "edIArrbisz"), r, 3);
        ++r;
        pair("Anzahl         x:", edIArrAnzX = Edit(p, "edIArrAnzX"),
             "z:", edIArrAnzZ = Edit(p, "edIArrAnzZ"));
        Row(g, r++, Caption(p, "vMax:"),
            {edvMaxx = Edit(p, "edvMaxx"), edvMaxy = Edit(p, "edvMaxy"),
             edvMaxz = Edit(p, "edvMaxz")});
        Row(g, r++, Caption(p, "Farbe:"),
            {edIArrclr = Edit(p, "edIArrclr"), edIArrclg = Edit(p, "edIArrclg"),
             edIArrclb = Edit(p, "edIArrclb"), edIArrcla = Edit(p, "edIArrcla")});
        Row(g, r++, Caption(p, "sMax:"),
            {edIAsMaxX = Edit(p, "edIAsMaxX"), edIAsMaxZ = Edit(p, "edIAsMaxZ")});
        Row(g, r++, Caption(p, "Bereich:"), {edIArrRange = Edit(p, "edIArrRange")});
        // The check boxes in a grid of their own across the panel, so that
        // they do not widen the boxes' columns.
        auto* flags = new QGridLayout;
        flags->setSpacing(2);
        flags->addWidget(cbIARandom = Check(p, "cbIARandom", "Zufallsverteilung"), 0, 0);
        flags->addWidget(cbIALighting = Check(p, "cbIALighting", "Beleuchtet"), 0, 1);
        flags->addWidget(cbIABillboard = Check(p, "cbIABillboard", "Billbboard"), 1, 0);
        flags->addWidget(cbIAShowBounds = Check(p, "cbIAShowBounds", "Imagebounds"), 1, 1);
        // Adding the inner grid hands its ownership to the outer one. It spans columns 0 to 4, the
        // full width set by the caption and four boxes of the "Farbe:" row.
        g->addLayout(flags, r, 0, 1, 5);
    }
    {
        QWidget* p = PXFile;
        QGridLayout* g = Grid(p);
        int r = 0;
        // The combo boxes of this panel stay empty here; their entries have to be filled in later.
        Row(g, r++, Caption(p, "Track:"),
            {cbXTracks = Make<QComboBox>(p, "cbXTracks"),
             cbTEnabled = Check(p, "cbTEnabled", "Aktiv")});
        Row(g, r++, Caption(p, "Animationset:"),
            {cbXAnimationset = Make<QComboBox>(p, "cbXAnimationset"),
             cbXAnimations = Make<QComboBox>(p, "cbXAnimations")});
        Row(g, r++, Caption(p, "Weight:"), {edTWeight = Edit(p, "edTWeight")});
        Row(g, r++, Caption(p, "Speed:"), {edTSpeed = Edit(p, "edTSpeed")});
        Row(g, r++, Caption(p, "Priorität:"), {cbTPriority = Make<QComboBox>(p, "cbTPriority")});
        btPause = Make<QPushButton>(p, "btPause");
        btPause->setCheckable(true);
        // Its two states: the pause picture, pushed in while paused.
        btPause->setIcon(btPause->style()->standardIcon(QStyle::SP_MediaPause));
        lbAPeriod = Make<QLabel>(p, "lbAPeriod");
        lbAPeriod->setText(QStringLiteral("Period:"));
        tbAnimation = Make<QSlider>(p, "tbAnimation");
        tbAnimation->setOrientation(Qt::Horizontal);
        // With a tick mark every 1000 steps the range is divided into ten equal parts. It is set
        // before WireEvents runs, so this setup does not call tbAnimationChange.
        tbAnimation->setRange(0, 10000);
        tbAnimation->setTickInterval(1000);
        tbAnimation->setTickPosition(QSlider::TicksBelow);
        g->addWidget(btPause, r, 0);
        g->addWidget(lbAPeriod, r, 1);
        ++r;
        // The bar takes a row of its own across three columns, below the pause button and the
        // period label.
        g->addWidget(tbAnimation, r++, 0, 1, 3);
        Row(g, r++, nullptr,
            {btSaveXS = Button(p, "btSaveXS", "Save"),
             CheckBox2 = Check(p, "CheckBox2", "Beleuchtet"),
             CheckBox4 = Check(p, "CheckBox4", "Billbboard")});
    }

    // Material.
    {
        QWidget* p = tsMaterial;
        QGridLayout* g = Grid(p);
        Row(g, 0, Caption(p, "Textur:"),
            {edTextureC = Edit(p, "edTextureC"), bLoadTexC = Button(p, "bLoadTexC", "..."),
             cbAllSubsets = Check(p, "cbAllSubsets", "alle Subsets")});
        // Made with Make instead of Caption, so this label has an object name and a field and can
        // be found or changed later.
        Label5 = Make<QLabel>(p, "Label5");
        Label5->setText(QStringLiteral("Normalmap:"));
        Row(g, 1, Label5,
            {edTextureN = Edit(p, "edTextureN"),
             bLoadNormalMap = Button(p, "bLoadNormalMap", "...")});
        g->addWidget(btSave = Button(p, "btSave", "Save"), 2, 1);
        // Column 1 takes the spare width, so the texture boxes grow while the buttons and the
        // check box beside them keep their size.
        g->setColumnStretch(1, 1);
        g->setRowStretch(3, 1);
    }

    // Lichtquelle.
    {
        QWidget* p = tsLight;
        QGridLayout* g = Grid(p);
        int r = 0;
        Row(g, r++, Caption(p, "Position:"),
            {edLPx = Edit(p, "edLPx"), edLPy = Edit(p, "edLPy"), edLPz = Edit(p, "edLPz")});
        Row(g, r++, Caption(p, "Radius:"), {edLRadius = Edit(p, "edLRadius")});
        Row(g, r++, Caption(p, "min/max:"),
            {edRMin = Edit(p, "edRMin"), edRMax = Edit(p, "edRMax")});
        Row(g, r++, Caption(p, "Diffuse:"),
            {edLDR = Edit(p, "edLDR"), edLDG = Edit(p, "edLDG"), edLDB = Edit(p, "edLDB"),
             edLDA = Edit(p, "edLDA")});
        Row(g, r++, Caption(p, "Ambient:"),
            {edLAR = Edit(p, "edLAR"), edLAG = Edit(p, "edLAG"), edLAB = Edit(p, "edLAB"),
             edLAA = Edit(p, "edLAA")});
        Row(g, r++, Caption(p, "Specular:"),
            {edLSR = Edit(p, "edLSR"), edLSG = Edit(p, "edLSG"), edLSB = Edit(p, "edLSB"),
             edLSA = Edit(p, "edLSA")});
        lbLights = Make<QListWidget>(p, "lbLights");
        g->addWidget(lbLights, r, 0, 1, 5);
        // The list stands in the last row and takes the page's spare height; the value rows above
        // keep their natural height.
        g->setRowStretch(r, 1);
    }

    // Info.
    {
        QWidget* p = tsInfo;
        QGridLayout* g = Grid(p);
        int r = 0;
        Row(g, r++, Caption(p, "Datei:"), {lbDatei = Make<QLabel>(p, "lbDatei")});
        Row(g, r++, Caption(p, "Objekt:"), {lbObjekt = Make<QLabel>(p, "lbObjekt")});
        Row(g, r++, Caption(p, "Index:"), {lbIndex = Make<QLabel>(p, "lbIndex")});
        Row(g, r++, Caption(p, "Identifier:"), {lbIdentifier = Make<QLabel>(p, "lbIdentifier")});
        Row(g, r++, Caption(p, "Vertices:"), {lbVertices = Make<QLabel>(p, "lbVertices")});
        const int boxes = r;
        g->addWidget(cbBounds = Check(p, "cbBounds", "Boundingbox"), r++, 0);
        g->addWidget(cbSphere = Check(p, "cbSphere", "Boundingsphere"), r++, 0);
        g->addWidget(cbStatistik = Check(p, "cbStatistik", "Statistik"), r++, 0);
        g->addWidget(cbWireFrame = Check(p, "cbWireFrame", "Wireframe"), r++, 0);
        g->addWidget(cbCenterCam = Check(p, "cbCenterCam", "Center Camera"), r++, 0);
        g->addWidget(cbVisible = Check(p, "cbVisible", "Visible"), r++, 0);
        g->addWidget(btRemove = Button(p, "btRemove", "Remove"), r++, 0);
        TreeView = Make<QTreeWidget>(p, "TreeView");
        TreeView->setHeaderHidden(true);
        TreeView->setColumnCount(1);
        // Placed last because its row span is the final count: five label rows, six check boxes
        // and the button bring r to 12, so the tree fills column 2 beside all of them. A row added
        // above is then covered without further change.
        g->addWidget(TreeView, 0, 2, r, 1);
        g->setColumnStretch(2, 1);
        (void)boxes;
    }

    // Hinzufügen.
    {
        QWidget* p = tsAdd;
        QGridLayout* g = Grid(p);
        int r = 0;
        g->addWidget(btAddModell = Button(p, "btAddModell", "Modell"), r++, 0);
        g->addWidget(btAddSkinnedMesh = Button(p, "btAddSkinnedMesh", "Skinned Mesh"), r++, 0);
        g->addWidget(btAddTree = Button(p, "btAddTree", "Tree"), r++, 0);
        g->addWidget(btAddPSys = Button(p, "btAddPSys", "Partikelsystem"), r++, 0);
        g->addWidget(btAddTerrain = Button(p, "btAddTerrain", "Terrain"), r++, 0);
        // Row 0 is given outright instead of r, so the box stands beside the first button and not
        // below the last.
        g->addWidget(cbLink = Check(p, "cbLink", "Link to object"), 0, 1);
        // r is 5 now, the empty row under the five buttons, and its stretch pushes them to the
        // top.
        g->setRowStretch(r, 1);
        g->setColumnStretch(2, 1);
    }

    // Effekt.
    {
        QGridLayout* g = Grid(tsEffect);
        g->addWidget(btClearEffects = Button(tsEffect, "btClearEffects", "Clear"), 0, 0);
        // The empty row and column take all the spare room and keep the only button in the upper
        // left corner.
        g->setRowStretch(1, 1);
        g->setColumnStretch(1, 1);
    }

    // A tab widget starts on the first page added to it, here Transform, so Info has to be
    // selected explicitly.
    pEditor->setCurrentWidget(tsInfo);
}

// Runs the handler before returning, so callers may pass lambdas that capture locals by reference.
// Only exceptions derived from std::exception are caught, which is what handlers have to throw.
// Nothing is rolled back: what a handler changed before it threw stays changed.
void TFEdit::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        // Qt lets no exception out of an event handler: the message the
        // message loop would have shown.
        ShowMessage(e.what());
    }
}

// Connects each control to its handler, with Guarded in between. Call it once after BuildForm: the
// connections are lambdas, which Qt cannot recognise as duplicates, so a second call would make
// every handler run twice per event.
void TFEdit::WireEvents() {
    // The outer lambda outlives this function and so copies the handler pointer; the inner one
    // runs at once and may use references. clicked is not emitted by setChecked, so checking
    // bPlace or btPause from code does not run its handler. Passing this as context ends the
    // connection when the window is destroyed.
    auto click = [this](QPushButton* b, void (TFEdit::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    // A check box acts whenever its state changes, also when the program
    // sets it.
    auto toggled = [this](QCheckBox* c, void (TFEdit::*handler)()) {
        // Setting a box to the state it already has emits nothing, so code that fills a page
        // triggers only the handlers of boxes whose state really changes.
        connect(c, &QCheckBox::toggled, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    click(Ok, &TFEdit::OkClick);
    click(bLoadTexC, &TFEdit::bLoadTexCClick);
    click(bLoadNormalMap, &TFEdit::bLoadNormalMapClick);
    click(bPlace, &TFEdit::bPlaceClick);
    click(btPause, &TFEdit::btPauseClick);
    click(btAddModell, &TFEdit::btAddModellClick);
    click(btAddSkinnedMesh, &TFEdit::btAddSkinnedMeshClick);
    click(btAddTree, &TFEdit::btAddTreeClick);
    click(btAddPSys, &TFEdit::btAddPSysClick);
    click(btAddTerrain, &TFEdit::btAddTerrainClick);
    click(btAddLayer, &TFEdit::btAddLayerClick);
    click(btClearLayer, &TFEdit::btClearLayerClick);
    click(btRemove, &TFEdit::btRemoveClick);
    click(btSave, &TFEdit::btSaveClick);
    click(btSaveXS, &TFEdit::btSaveXSClick);
    click(btClearEffects, &TFEdit::btClearEffectsClick);

    toggled(cbBounds, &TFEdit::cbBoundsClick);
    // Shares the handler of cbBounds. Handlers take no argument, so this one is not told which of
    // the two boxes changed and has to work that out for itself.
    toggled(cbIARandom, &TFEdit::cbBoundsClick);
    toggled(cbSphere, &TFEdit::cbSphereClick);
    toggled(cbStatistik, &TFEdit::cbStatistikClick);
    toggled(cbWireFrame, &TFEdit::cbWireFrameClick);
    toggled(cbVisible, &TFEdit::cbVisibleClick);
    toggled(cbCenterCam, &TFEdit::cbCenterCamClick);
    toggled(cbCenter, &TFEdit::cbCenterClick);
    toggled(cbShowBlockBounds, &TFEdit::cbShowBlockBoundsClick);
    toggled(cbShowQuadBounds, &TFEdit::cbShowQuadBoundsClick);
    toggled(cbTRenderFields, &TFEdit::cbTRenderFieldsClick);
    toggled(cbIALighting, &TFEdit::cbIALightingClick);
    // The skinned-model panel repeats two boxes of the image array panel, and both copies of each
    // lead to the same handler. A change to such a handler therefore affects both panels.
    toggled(CheckBox2, &TFEdit::cbIALightingClick);
    toggled(cbIAShowBounds, &TFEdit::cbIAShowBoundsClick);
    toggled(cbIABillboard, &TFEdit::cbIAShowBoundsClick);
    toggled(CheckBox4, &TFEdit::cbIAShowBoundsClick);

    // itemClicked comes from mouse clicks on an entry; selecting a light from code or with the
    // arrow keys does not run the handler.
    connect(lbLights, &QListWidget::itemClicked, this,
            [this] { Guarded([this] { lbLightsClick(); }); });
    // The lambda takes only the first of the signal's two arguments, the newly current item. It is
    // null when the tree is left without a current item, so TreeViewChanging has to accept null.
    // Selecting a node from code fires this as well.
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { Guarded([&] { TreeViewChanging(node); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    // currentIndexChanged also fires for changes made by code: adding the first entry to an empty
    // combo box makes it current and runs the handler while the list is still being filled. The
    // same holds for cbXAnimationset.
    connect(cbXTracks, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbXTracksChange(); }); });
    connect(cbXAnimationset, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbXAnimationsetChange(); }); });
    // valueChanged does not tell a user's drag from a setValue in code, which is why
    // tbAnimationTag has to mark the moves made by the timer.
    connect(tbAnimation, &QSlider::valueChanged, this,
            [this] { Guarded([this] { tbAnimationChange(); }); });

    // Button releases over the page control, the particle panel and the
    // Info page reach FormMouseUp too.
    for (QWidget* w : {static_cast<QWidget*>(pEditor), PParticle, tsInfo})
        w->installEventFilter(this);
}

// Sees the events of the watched widgets before they do. It only listens: the base class result is
// false, so the widget still receives its event. The cast is valid because the type has been
// checked first.
bool TFEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        FormMouseUp(static_cast<QMouseEvent*>(event)->button());
    return QWidget::eventFilter(watched, event);
}

// Handles releases on the window's own surface and those that child widgets ignore and Qt passes
// up to their parent.
void TFEdit::mouseReleaseEvent(QMouseEvent* event) {
    FormMouseUp(event->button());
    QWidget::mouseReleaseEvent(event);
}

// The base class comes first, then FormShow under Guarded, so an error while the window is being
// filled ends in a message and the window stays shown.
void TFEdit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Guarded([this] { FormShow(); });
}

// FormHide is called without Guarded, so it must not let an exception out.
void TFEdit::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormHide();
}

// FormClose runs while the window is still open. Once the event has been accepted Qt hides the
// window, so for a visible window hideEvent and FormHide follow after this. FormClose has to stay
// free of exceptions too.
void TFEdit::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}
