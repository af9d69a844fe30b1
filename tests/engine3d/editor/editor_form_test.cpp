// The window as built: its pages in tab order, the controls under their
// names, the captions, and the number format in two locales.
#include "engine3d/editor/editnumbers.h"
#include "tests/engine3d/editor/editorfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>

namespace {

class EditorFormTest : public EditorTest {};

TEST_F(EditorFormTest, PagesStandInTabOrderAndOpenOnInfo) {
    TFEdit& e = StartEditor();
    const char* pages[] = {"Transform", "Parameter",  "Material", "Lichtquelle",
                           "Info",      "Hinzufügen", "Effekt",   "ODE"};
    // The count is asserted first, so the loop only asks for tabs that exist. The order of the
    // array is the tab order, and "Hinzufügen" matches because toStdString yields UTF-8, which
    // this source must be saved in too.
    ASSERT_EQ(e.pEditor->count(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e.pEditor->tabText(i).toStdString(), pages[i]) << i;
    EXPECT_EQ(e.pEditor->currentWidget(), e.tsInfo);
    EXPECT_EQ(e.size(), QSize(434, 350));
}

TEST_F(EditorFormTest, ControlsAreFoundByNameWithTheirCaptions) {
    TFEdit& e = StartEditor();
    struct Case {
        const char* name;
        const char* caption;  // null: any
    };
    const Case cases[] = {
        {"edPx", nullptr},
        {"bPlace", "P"},
        {"Ok", "Ok"},
        {"btSave", "Save"},
        {"btSaveXS", "Save"},
        {"bLoadTexC", "..."},
        {"cbAllSubsets", "alle Subsets"},
        {"cbShowQuadBounds", "Boundingbox"},
        {"cbCenter", "Zentrieren"},
        {"cbTRenderFields", "Felder rendern"},
        {"btAddLayer", "New"},
        {"btClearLayer", "Clear"},
        {"cbIARandom", "Zufallsverteilung"},
        {"cbIALighting", "Beleuchtet"},
        {"cbIABillboard", "Billbboard"},
        {"cbIAShowBounds", "Imagebounds"},
        {"cbTEnabled", "Aktiv"},
        {"CheckBox2", "Beleuchtet"},
        {"CheckBox4", "Billbboard"},
        {"cbBounds", "Boundingbox"},
        {"cbSphere", "Boundingsphere"},
        {"cbStatistik", "Statistik"},
        {"cbWireFrame", "Wireframe"},
        {"cbCenterCam", "Center Camera"},
        {"cbVisible", "Visible"},
        {"btRemove", "Remove"},
        {"btAddModell", "Modell"},
        {"btAddSkinnedMesh", "Skinned Mesh"},
        {"btAddTree", "Tree"},
        {"btAddPSys", "Partikelsystem"},
        {"btAddTerrain", "Terrain"},
        {"cbLink", "Link to object"},
        {"btClearEffects", "Clear"},
        {"Label5", "Normalmap:"},
        {"edTextureN", nullptr},
        {"edIArrRange", nullptr},
        {"edClrEnda", nullptr},
        {"edLSA", nullptr},
        {"lbLights", nullptr},
        {"TreeView", nullptr},
        {"tbAnimation", nullptr},
        {"cbXTracks", nullptr},
        {"cbTPriority", nullptr},
        {"PParticle", nullptr},
        {"PTerrain", nullptr},
        {"PImageArray", nullptr},
        {"PXFile", nullptr},
    };
    for (const Case& c : cases) {
        // findChild searches the whole widget tree by object name, not by the C++ member, so
        // renaming an object breaks this lookup even where the code still compiles.
        QWidget* w = e.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        if (!c.caption) continue;
        // The text stays empty for a widget that is neither a button nor a label, so a case that
        // gives such a widget a caption fails instead of passing unnoticed.
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        EXPECT_EQ(text.toStdString(), c.caption) << c.name;
    }
    // The labels the window fills at run time start without text.
    for (QLabel* l :
         {e.lbAnzPartikel, e.lbDatei, e.lbObjekt, e.lbIndex, e.lbIdentifier, e.lbVertices})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // The position in the list matters as well as the text: index 0 is the low priority and index
    // 1 the high one.
    ASSERT_EQ(e.cbTPriority->count(), 2);
    EXPECT_EQ(e.cbTPriority->itemText(0).toStdString(), "Low");
    EXPECT_EQ(e.cbTPriority->itemText(1).toStdString(), "High");
}

TEST_F(EditorFormTest, NumbersShowWidenedWithTheLocalesSeparatorAndReadBack) {
    struct Case {
        const char* locale;
        double value;
        const char* text;
    };
    // A float is widened to double and shown with at most 15 significant digits: 0.1f is
    // 0.10000000149011612 as a double and appears as 0.100000001490116. Thousands get no group
    // separator, so 1234.5 has no extra mark in either locale.
    const Case cases[] = {
        {"C", double(0.1f), "0.100000001490116"},
        {"de_DE", double(0.1f), "0,100000001490116"},
        {"C", 1234.5, "1234.5"},
        {"de_DE", 1234.5, "1234,5"},
        {"C", -2.0, "-2"},
        {"C", double(1.0f / 3.0f), "0.333333343267441"},
    };
    for (const Case& c : cases) {
        // Neither conversion takes a locale as an argument; both follow Qt's process-wide default,
        // which therefore has to be set before each pair of calls.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(FloatText(c.value).toStdString(), c.text) << c.locale;
        // The expected number is taken from the shown digits, not from the case's value, because
        // 15 digits do not hold the whole double. The comma is turned into a point for std::stod.
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromUtf8(c.text)),
                         std::stod(FloatText(c.value).replace(',', '.').toStdString()))
            << c.locale;
    }
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // Reading is strict: trailing characters and an empty text raise an error instead of giving a
    // partial number or zero. The integer reader also refuses "1,5", although the comma is this
    // locale's decimal separator.
    EXPECT_THROW(TextToFloat(QStringLiteral("0.5x")), EConvertError);
    EXPECT_THROW(TextToFloat(QStringLiteral("")), EConvertError);
    EXPECT_THROW(TextToInt(QStringLiteral("1,5")), EConvertError);
    EXPECT_EQ(TextToInt(QStringLiteral("42")), 42);
}

}  // namespace

namespace {

class EditorEngineTest : public EditorTest {};

// The engine makes the window only in the developer build, and then last
// in its constructor; the maker alone makes nothing.
TEST_F(EditorEngineTest, TheEngineMakesTheWindowOnlyWithTheDeveloperSwitch) {
    // The maker has to be installed before Start, because the engine decides about the window
    // while it is being constructed.
    InstallSceneEditor();
    Start();
    // Comparing with DeveloperBuild instead of a fixed answer lets the same test hold in both
    // kinds of build.
    EXPECT_EQ(engine->Editor != nullptr, DeveloperBuild);
    EXPECT_EQ(FEdit != nullptr, DeveloperBuild);
    if (engine->Editor) { EXPECT_TRUE(FEdit->isHidden()); }
    // The maker is a global, so it is cleared here; otherwise engines started by later tests would
    // find it as well.
    SceneEditorMaker = nullptr;
}

// A button released over the window, its page control, the particle panel
// or the Info page clears the engine's held flag of that button.
TEST_F(EditorEngineTest, AButtonReleasedOverTheWindowIsNoLongerHeld) {
    TFEdit& e = StartEditor();
    // The pointer to member ties each Qt button to its flag, so one loop body can check all three
    // pairs.
    struct Case {
        Qt::MouseButton button;
        bool TMouseState::*flag;
    } buttons[] = {{Qt::LeftButton, &TMouseState::LeftDown},
                   {Qt::RightButton, &TMouseState::RightDown},
                   {Qt::MiddleButton, &TMouseState::MiddleDown}};
    // The casts give the list elements one common type, without which the initializer list could
    // not be deduced.
    for (QWidget* target :
         {static_cast<QWidget*>(&e), static_cast<QWidget*>(e.pEditor), e.PParticle, e.tsInfo})
        for (const Case& c : buttons) {
            MouseState = TMouseState{};
            // All three flags start as held, so a handler that clears too many is noticed as well
            // as one that clears none.
            MouseState.LeftDown = MouseState.RightDown = MouseState.MiddleDown = true;
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), c.button,
                                Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers at once and returns after the handlers have run, so the flags can
            // be read on the next line without an event loop.
            QApplication::sendEvent(target, &release);
            EXPECT_FALSE(MouseState.*c.flag) << target->objectName().toStdString();
            // The bools add up as integers: three held less the one released leaves 2.
            const int held = MouseState.LeftDown + MouseState.RightDown + MouseState.MiddleDown;
            EXPECT_EQ(held, 2) << target->objectName().toStdString();
        }
    MouseState = TMouseState{};
}

}  // namespace
