// The window never touches an object the engine has freed: the game removes
// the selected object while the window is shown and its timer runs on, or
// "Remove" takes it and "Ok" follows. Run under AddressSanitizer too.
#include "tests/engine3d/editor/editscene.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class EditorLifetimeTest : public EditSceneTest {
protected:
    // The kinds the timer reads something of: a particle system (its count)
    // and a skinned model (its track).
    std::int32_t AddSelectable(std::uint8_t kind) {
        if (kind == 1) return AddModel("bar.x", 2);
        TParticleSettings s{};
        s.MaxParticles = 5;
        return engine->AddParticleStd(s, 3, "", 1);
    }
    // The window's own events for about a second, its timer among them.
    static void RunEvents() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents();
        }
    }
};

TEST_F(EditorLifetimeTest, GameRemovesTheSelectionWhileTheTimerRuns) {
    WriteBar("bar.x");
    TFEdit& e = StartEditor();
    for (std::uint8_t kind : {std::uint8_t(12), std::uint8_t(1)}) {
        SCOPED_TRACE(int(kind));
        const std::int32_t slot = AddSelectable(kind);
        ASSERT_GE(slot, 0);
        SelectedId = kind * 100000 + slot;
        e.show();
        ASSERT_TRUE(e.Timer1->isActive());
        ASSERT_NE(e.SelectedObject(), nullptr);
        const QString vertices = e.lbVertices->text();
        ASSERT_TRUE(engine->RemoveObject(kind, slot));
        EXPECT_EQ(e.SelectedObject(), nullptr);
        RunEvents();
        // The timer found nothing to refresh.
        EXPECT_EQ(e.lbVertices->text(), vertices);
        e.hide();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorLifetimeTest, RemoveThenOkTouchesNothingFreed) {
    WriteBar("bar.x");
    TFEdit& e = StartEditor();
    for (std::uint8_t kind : {std::uint8_t(12), std::uint8_t(1)}) {
        SCOPED_TRACE(int(kind));
        const std::int32_t slot = AddSelectable(kind);
        SelectedId = kind * 100000 + slot;
        e.show();
        e.btRemove->click();
        RunEvents();
        e.Ok->click();
        EXPECT_FALSE(e.isVisible());
        EXPECT_FALSE(e.Timer1->isActive());
    }
    EXPECT_TRUE(messages.empty());
}

}  // namespace
