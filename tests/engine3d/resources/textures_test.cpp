#include <gtest/gtest.h>

#include "enginefixture.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"

using namespace fixtures;

namespace {

using TextureCache = EngineTest;
using BitmapTextures = EngineTest;

constexpr std::uint32_t Opaque(QRgb c) {
    return 0xFF000000u | (c & 0xFFFFFF);
}

}  // namespace

TEST_F(TextureCache, NamesColourKeysAndCounts) {
    folder.Write("Textures/wood.bmp", Bmp(4, 4, QColor(200, 100, 50)));
    TEngine& e = Start();
    struct Step {
        const char* name;
        bool key;
        std::int32_t index;  // expected result
        std::int32_t count;  // of that entry afterwards
        const char* entryName;
    };
    const Step steps[] = {
        {"wood.bmp", false, 0, 1, "wood.bmp"},
        {"WOOD.BMP", false, 0, 2, "wood.bmp"},  // upper case finds the lower-case entry
        {"wood.bmp", true, 1, 1, "*wood.bmp"},  // the other colour-key variant
        {"Wood.bmp", true, 1, 2, "*wood.bmp"},  // found again under its starred name
        {"wood.bmp", true, 1, 3, "*wood.bmp"},
        {"wood.bmp", false, 0, 3, "wood.bmp"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(e.LoadTexture(s.name, s.key, RGB(255, 0, 255)), s.index);
        EXPECT_EQ(Count(s.index), s.count);
        EXPECT_EQ(e.Textures[std::size_t(s.index)]->GetName(), s.entryName);
        EXPECT_EQ(e.Textures[std::size_t(s.index)]->UseColorKey, s.key);
        EXPECT_EQ(e.Textures[std::size_t(s.index)]->PlacementMode, 1);
    }
    EXPECT_EQ(e.Textures.size(), 2u);
    EXPECT_EQ(e.LoadTexture("", false, 0), -1);
    EXPECT_EQ(e.Textures.size(), 2u);
}

TEST_F(TextureCache, FileThenPackThenResource) {
    struct Case {
        const char* what;
        bool inTextures, inPack;
        std::uint32_t texel;
    };
    const Case cases[] = {
        {"textures folder first", true, true, 0xFF0A0000},
        {"then the pack", false, true, 0xFF00000C},
        {"then the program's resources", false, false, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderScope scope;
        if (c.inTextures)
            scope.Write("Textures/respic.bmp", Bmp(2, 2, QColor(10, 0, 0), QColor(10, 0, 0)));
        if (c.inPack)
            PakWriter()
                .Add("respic.bmp", Bmp(2, 2, QColor(0, 0, 12), QColor(0, 0, 12)))
                .Save(scope.PakPath());
        TEngine& e = Start();
        std::int32_t t = e.LoadTexture("respic.bmp", false, 0);
        ASSERT_GE(t, 0);
        EXPECT_EQ(TexelOf(t, 0, 0), c.texel);
        engine.reset();
    }
}

TEST_F(TextureCache, BareNameAndFolderNamesAreFiles) {
    QTemporaryDir outside;
    std::string path = outside.path().toStdString() + "/far.bmp";
    {
        std::ofstream out(path, std::ios::binary);
        QByteArray b = Bmp(2, 2, QColor(0, 9, 0), QColor(0, 9, 0));
        out.write(b.data(), b.size());
    }
    PakWriter()
        .Add("Textures\\inner.bmp", Bmp(2, 2, QColor(0, 0, 7), QColor(0, 0, 7)))
        .Save(folder.PakPath());
    TEngine& e = Start();
    std::int32_t far = e.LoadTexture(path, false, 0);
    ASSERT_GE(far, 0);
    EXPECT_EQ(TexelOf(far, 1, 1), 0xFF000900u);
    // Pack names keep their folder part.
    EXPECT_EQ(e.LoadTexture("inner.bmp", false, 0), -1);
    EXPECT_GE(e.LoadTexture("TEXTURES\\INNER.BMP", false, 0), 0);
}

TEST_F(TextureCache, FailedLoadLeavesNoSlot) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    folder.Write("Textures/b.bmp", Bmp(2, 2, Qt::blue));
    folder.Write("Textures/broken.bmp", QByteArray("BM not really"));
    TEngine& e = Start();
    ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
    ASSERT_EQ(e.LoadTexture("b.bmp", false, 0), 1);
    // A failure at the end shrinks the list again.
    EXPECT_EQ(e.LoadTexture("missing.jpg", false, 0), -1);
    EXPECT_EQ(e.LoadTexture("broken.bmp", false, 0), -1);
    EXPECT_EQ(e.Textures.size(), 2u);
    // A failure in a free slot leaves it free.
    ASSERT_TRUE(e.RemoveObject(13, 0));
    EXPECT_EQ(e.LoadTexture("missing.jpg", false, 0), -1);
    ASSERT_EQ(e.Textures.size(), 2u);
    EXPECT_EQ(e.Textures[0], nullptr);
    EXPECT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
}

TEST_F(TextureCache, ReleaseFreesAtCountZeroOnly) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    TEngine& e = Start();
    ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
    ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
    EXPECT_FALSE(e.ReleaseResource(13, 0));
    ASSERT_NE(e.Textures[0], nullptr);
    EXPECT_EQ(Count(0), 1);
    EXPECT_TRUE(e.ReleaseResource(13, 0));
    EXPECT_EQ(e.Textures[0], nullptr);
    EXPECT_FALSE(e.ReleaseResource(13, 0));
    EXPECT_FALSE(e.ReleaseResource(13, 5));
    EXPECT_FALSE(e.ReleaseResource(14, 0));
}

TEST_F(TextureCache, RemovedTextureReadsAsNoTexture) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    TEngine& e = Start();
    ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
    ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
    // Removal ignores the count; the index then selects nothing.
    EXPECT_TRUE(e.RemoveObject(13, 0));
    EXPECT_FALSE(e.RemoveObject(13, 0));
    e.ApplyTexture(0, 0);
    EXPECT_FALSE(e.ReleaseResource(13, 0));
    EXPECT_EQ(e.ReloadTexture("a.bmp", false, 0, 0), E_FAIL);
}

// The references a recorded scene took go back once the next scene is
// built: an entry only the old scene held is freed and made again by its next
// user; one that anyone else holds stays, with their count.
TEST_F(TextureCache, ASceneChangeFreesWhatOnlyTheOldSceneHeld) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    folder.Write("Textures/b.bmp", Bmp(2, 2, Qt::green));
    struct Case {
        const char* what;
        int outsideBefore, scene, nextScene, outsideAfter;  // references taken
        bool removedAndReused;  // the entry removed whatever its count, its slot given to b.bmp
        bool kept;
        int count;  // of a.bmp's entry afterwards
    };
    const Case cases[] = {
        {"the old scene's only", 0, 1, 0, 0, false, false, 0},
        {"taken twice by the old scene", 0, 2, 0, 0, false, false, 0},
        {"held from before the scene", 1, 1, 0, 0, false, true, 1},
        {"taken by another holder meanwhile", 0, 1, 0, 1, false, true, 1},
        {"shown by the next scene too", 0, 1, 1, 0, false, true, 1},
        {"removed and its slot reused", 0, 1, 0, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEngine& e = Start();
        auto load = [&](int n) {
            for (int i = 0; i < n; ++i) ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
        };
        load(c.outsideBefore);
        e.RecordObjects = true;
        load(c.scene);
        e.RecordObjects = false;
        load(c.outsideAfter);
        const std::uint32_t texel = TexelOf(0, 0, 0);
        if (c.removedAndReused) {
            ASSERT_TRUE(e.RemoveObject(13, 0));
            ASSERT_EQ(e.LoadTexture("b.bmp", false, 0), 0);
        }
        // The next build: the old scene's objects go, the new one records.
        e.RemoveLoggedObjects();
        e.RecordObjects = true;
        load(c.nextScene);
        e.RecordObjects = false;
        e.ReleaseSceneTextures();
        if (c.removedAndReused) {
            ASSERT_NE(e.Textures[0], nullptr);
            EXPECT_EQ(e.Textures[0]->GetName(), "b.bmp");
            EXPECT_EQ(Count(0), 1);
        } else if (c.kept) {
            ASSERT_NE(e.Textures[0], nullptr);
            EXPECT_EQ(Count(0), c.count);
            EXPECT_EQ(TexelOf(0, 0, 0), texel);
        } else {
            EXPECT_TRUE(e.Textures.empty() || e.Textures[0] == nullptr);
            // Made again on its next use.
            ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
            EXPECT_EQ(Count(0), 1);
            EXPECT_EQ(TexelOf(0, 0, 0), texel);
        }
        engine.reset();
    }
}

// An MD2 object holds its skin: the reference goes back when the object goes
// (a scene's object once the next scene is built, one removed while the
// engine defers once its owner gives the deferred ones back) or when it
// takes another skin; an entry someone else holds stays.
TEST_F(TextureCache, AnMD2ObjectHoldsItsSkin) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    folder.Write("Textures/b.bmp", Bmp(2, 2, Qt::green));
    const TD3DVector at(0, 0, 0);
    struct Case {
        const char* what;
        bool recorded;   // made while a scene is recorded, removed with it
        bool deferred;   // removed while the engine defers (a piece set changed)
        bool remade;     // an object with the same skin made before the references go back
        bool others;     // someone else holds the skin too
        bool reskinned;  // given another skin before it goes
        int count;       // of a.bmp's entry at the end; 0: freed
    };
    const Case cases[] = {
        {"removed alone", false, false, false, false, false, 0},
        {"shared with another user", false, false, false, true, false, 1},
        {"removed with its scene", true, false, false, false, false, 0},
        {"removed with its scene, shown by the next", true, false, true, false, false, 1},
        {"removed while deferring, made again", false, true, true, false, false, 1},
        {"removed while deferring", false, true, false, false, false, 0},
        {"given another skin", false, false, false, false, true, 0},
        {"given another skin, shared", false, false, false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEngine& e = Start();
        if (c.others) {
            ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
        }
        e.RecordObjects = c.recorded;
        ASSERT_EQ(e.AddMD2Object("knight.md2", "a.bmp", at, at, 1.0f, 0), 0);
        e.RecordObjects = false;
        // The object's reference, not the scene's.
        EXPECT_TRUE(e.SceneTextures.empty());
        EXPECT_EQ(Count(0), c.others ? 2 : 1);
        const std::uint64_t serial = e.Textures[0]->Serial;
        const std::uint32_t texel = TexelOf(0, 0, 0);
        if (c.reskinned) {
            ASSERT_EQ(e.LoadTexture("b.bmp", false, 0), 1);
            e.MD2Objects[0]->SetTexture(1);
            EXPECT_EQ(e.MD2Objects[0]->TextureIndex, 1);
            e.MD2Objects[0]->SetTexture(1);  // the same skin again takes nothing more
            EXPECT_EQ(Count(1), 2);
            EXPECT_FALSE(e.ReleaseResource(13, 1));
            EXPECT_EQ(e.Textures[0] != nullptr, c.others);
        }
        TEngine::TTextureRefs deferred;
        if (c.recorded) {
            e.RemoveLoggedObjects();
            e.RecordObjects = true;
        } else {
            if (c.deferred) e.DeferredTextureRefs = &deferred;
            EXPECT_TRUE(e.RemoveObject(2, 0));
            e.DeferredTextureRefs = nullptr;
        }
        if (c.remade) {
            ASSERT_EQ(e.AddMD2Object("knight.md2", "a.bmp", at, at, 1.0f, 0), 0);
        }
        e.RecordObjects = false;
        if (c.recorded)
            e.ReleaseSceneTextures();
        else
            e.ReleaseTextureRefs(deferred);
        if (c.reskinned) {
            EXPECT_TRUE(e.Textures.size() < 2 || e.Textures[1] == nullptr);
        }
        if (c.count) {
            ASSERT_NE(e.Textures[0], nullptr);
            EXPECT_EQ(Count(0), c.count);
            EXPECT_EQ(e.Textures[0]->Serial, serial);  // the same entry, never made again
        } else {
            EXPECT_TRUE(e.Textures.empty() || e.Textures[0] == nullptr);
            // Made again by its next user.
            ASSERT_EQ(e.AddMD2Object("knight.md2", "a.bmp", at, at, 1.0f, 0), 0);
            EXPECT_EQ(Count(0), 1);
            EXPECT_EQ(TexelOf(0, 0, 0), texel);
        }
        engine.reset();
    }
}

// A particle system holds the textures it was made with, as an MD2 object
// its skin; one that is not made takes none.
TEST_F(TextureCache, AParticleSystemHoldsItsTextures) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    struct Case {
        const char* what;
        bool recorded;  // made while a scene is recorded, removed with it
        bool remade;    // another system with that texture made before the references go back
        bool others;    // someone else holds the texture too
        int count;      // of a.bmp's entry at the end; 0: freed
    };
    const Case cases[] = {
        {"removed alone", false, false, false, 0},
        {"shared with another user", false, false, true, 1},
        {"removed with its scene", true, false, false, 0},
        {"removed with its scene, shown by the next", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEngine& e = Start();
        if (c.others) {
            ASSERT_EQ(e.LoadTexture("a.bmp", true, 0), 0);  // colour-keyed, as systems load
        }
        e.RecordObjects = c.recorded;
        ASSERT_EQ(e.AddParticleStd(TParticleSettings{}, 0, "a.bmp", 0), 0);
        e.RecordObjects = false;
        EXPECT_TRUE(e.SceneTextures.empty());
        EXPECT_EQ(Count(0), c.others ? 2 : 1);
        if (c.recorded) {
            e.RemoveLoggedObjects();
            e.RecordObjects = true;
        } else {
            EXPECT_TRUE(e.RemoveObject(12, 0));
        }
        if (c.remade) {
            ASSERT_EQ(e.AddParticleStd(TParticleSettings{}, 0, "a.bmp", 0), 0);
        }
        e.RecordObjects = false;
        e.ReleaseSceneTextures();
        if (c.count) {
            ASSERT_NE(e.Textures[0], nullptr);
            EXPECT_EQ(Count(0), c.count);
        } else {
            EXPECT_TRUE(e.Textures.empty() || e.Textures[0] == nullptr);
        }
        engine.reset();
    }
    // A kind that makes nothing keeps nothing.
    TEngine& e = Start();
    EXPECT_EQ(e.AddParticleSystem(TD3DVector(0, 0, 0), 250, 0, nullptr, -1.0f), -1);
    for (const TTexture* t : e.Textures) EXPECT_EQ(t, nullptr);
}

// A holder's references (taken while it is the engine's TextureHolder, or
// held on an index copied from another user) are its own: the scene's
// recording does not take them, and giving them back frees only what no one
// else holds.
TEST_F(TextureCache, AHoldersReferencesAreItsOwn) {
    folder.Write("Textures/a.bmp", Bmp(2, 2, Qt::red));
    struct Case {
        const char* what;
        int held, copied, outside;  // references taken for the holder, held on the index, by others
        bool recording;
        bool othersGiveBack;  // before the holder does
        int count;  // of a.bmp's entry once the holder gave its back; 0: freed
    };
    const Case cases[] = {
        {"the holder's only", 1, 0, 0, false, false, 0},
        {"taken while a scene is recorded", 2, 0, 0, true, false, 0},
        {"an index copied from another user", 0, 1, 1, false, false, 1},
        {"the copy outlives the user it came from", 0, 1, 1, false, true, 0},
        {"shared with another user", 1, 0, 1, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEngine& e = Start();
        TEngine::TTextureRefs refs;
        for (int i = 0; i < c.outside; ++i) ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
        e.RecordObjects = c.recording;
        e.TextureHolder = &refs;
        for (int i = 0; i < c.held; ++i) ASSERT_EQ(e.LoadTexture("a.bmp", false, 0), 0);
        e.TextureHolder = nullptr;
        e.RecordObjects = false;
        EXPECT_TRUE(e.SceneTextures.empty());
        for (int i = 0; i < c.copied; ++i) EXPECT_TRUE(e.HoldTexture(0, refs));
        EXPECT_FALSE(e.HoldTexture(7, refs));
        if (c.othersGiveBack) {
            // The holder's reference keeps the entry.
            for (int i = 0; i < c.outside; ++i) EXPECT_FALSE(e.ReleaseResource(13, 0));
            ASSERT_NE(e.Textures[0], nullptr);
        }
        e.ReleaseTextureRefs(refs);
        EXPECT_TRUE(refs.empty());
        if (c.count) {
            ASSERT_NE(e.Textures[0], nullptr);
            EXPECT_EQ(Count(0), c.count);
        } else {
            EXPECT_TRUE(e.Textures.empty() || e.Textures[0] == nullptr);
        }
        engine.reset();
    }
}

TEST_F(BitmapTextures, PlacementIntoPowerOfTwoTextures) {
    TEngine& e = Start();
    QImage coded(300, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) coded.setPixel(x, y, qRgb(x & 255, x >> 8, y));
    QImage bitmap = coded;
    std::int32_t t = e.CreateTextureFromBitmap(&bitmap, "coded", false, 0, false, 1, -1);
    ASSERT_EQ(t, 0);
    IDirect3DTexture9* tex = e.Textures[0]->Texture;
    ASSERT_EQ(Size(tex), QSize(256, 128));
    EXPECT_EQ(bitmap.size(), QSize(256, 128));  // the bitmap is changed in place
    EXPECT_EQ(Texel(tex, 0, 14), Opaque(coded.pixel(22, 0)));
    EXPECT_EQ(Texel(tex, 255, 113), Opaque(coded.pixel(277, 99)));
    EXPECT_EQ(Texel(tex, 128, 0), 0xFFFFFFFFu);  // the white brush above the picture
    EXPECT_EQ(e.Textures[0]->PlacementMode, 1);
    EXPECT_EQ(Count(0), 1);

    // Mode 0 hands the bitmap over as it is.
    QImage plain = coded;
    ASSERT_EQ(e.CreateTextureFromBitmap(&plain, "plain", false, 0, false, 0, -1), 1);
    EXPECT_EQ(plain.size(), QSize(300, 100));
    EXPECT_EQ(e.CreateTextureFromBitmap(nullptr, "none", false, 0, false, 1, -1), -1);
}

TEST_F(BitmapTextures, WiderThanTheDeviceIsScaledDown) {
    settings.caps.MaxTextureWidth = 256;
    TEngine& e = Start();
    ASSERT_EQ(e.Caps.MaxTextureWidth, 256u);
    QImage wide = Picture(600, 300, Qt::green);
    ASSERT_EQ(e.CreateTextureFromBitmap(&wide, "wide", false, 0, false, 1, -1), 0);
    EXPECT_EQ(wide.size(), QSize(256, 128));
    EXPECT_EQ(Size(e.Textures[0]->Texture), QSize(256, 128));
}

TEST_F(BitmapTextures, ColourKeyMakesTheKeyedColourTransparent) {
    TEngine& e = Start();
    QImage bitmap = Picture(4, 4, QColor(255, 0, 255), QColor(10, 20, 30));
    ASSERT_EQ(e.CreateTextureFromBitmap(&bitmap, "keyed", true, RGB(255, 0, 255), false, 1, -1), 0);
    EXPECT_EQ(TexelOf(0, 2, 2) >> 24, 0u);
    EXPECT_EQ(TexelOf(0, 0, 0), 0xFF0A141Eu);
    EXPECT_TRUE(e.Textures[0]->UseColorKey);
}

TEST_F(BitmapTextures, SameNameSharesOrReplaces) {
    TEngine& e = Start();
    QImage red = Picture(4, 4, Qt::red, Qt::red), blue = Picture(4, 4, Qt::blue, Qt::blue);
    ASSERT_EQ(e.CreateTextureFromBitmap(&red, "pic", false, 0, false, 1, -1), 0);
    ASSERT_EQ(e.CreateTextureFromBitmap(&blue, "PIC", false, 0, false, 1, -1), 0);
    EXPECT_EQ(Count(0), 2);
    EXPECT_EQ(TexelOf(0, 1, 1), 0xFFFF0000u);
    ASSERT_EQ(e.CreateTextureFromBitmap(&blue, "pic", false, 0, true, 1, -1), 0);
    EXPECT_EQ(Count(0), 2);
    EXPECT_EQ(TexelOf(0, 1, 1), 0xFF0000FFu);
    // By index: the entry is updated and renamed.
    ASSERT_EQ(e.CreateTextureFromBitmap(&red, "renamed", false, 0, false, 1, 0), 0);
    EXPECT_EQ(e.Textures[0]->GetName(), "renamed");
    EXPECT_EQ(TexelOf(0, 1, 1), 0xFFFF0000u);
    EXPECT_FALSE(e.UpdateTextureFromBitmap(&red, "", 0, false, 3));
}

TEST_F(BitmapTextures, BitmapThatMakesNoTextureGivesNoEntry) {
    TEngine& e = Start();
    QImage kept = Picture(2, 2, Qt::red);
    ASSERT_EQ(e.CreateTextureFromBitmap(&kept, "kept", false, 0, false, 1, -1), 0);
    QImage empty;
    EXPECT_EQ(e.CreateTextureFromBitmap(&empty, "empty", false, 0, false, 1, -1), -1);
    EXPECT_EQ(e.Textures.size(), 1u);
    EXPECT_TRUE(FAILED(LastResult));
}
