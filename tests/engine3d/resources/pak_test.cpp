/*
 * Writes small packs into a temporary program folder and checks what the engine's pack reader
 * makes of them. The path runs from PakWriter through Save to ReadPakIndex, then FindPakEntry
 * turns a name into a position and a location, and ReadPakRecord turns that location into bytes.
 * The folder scope has to be alive before a pack is saved or read, because the pack path is built
 * from the global ProgramFolder it sets.
 */
#include "engine3d/core/pak.h"
#include "engine3d/core/pakread.h"

#include <gtest/gtest.h>

#include "tests/engine3d/support/pakwriter.h"
#include "tests/engine3d/support/testfolder.h"

using namespace fixtures;

TEST(PakFile, RecordsReadBackEntryByEntry) {
    ProgramFolderScope folder;
    const QByteArray a(7, 'a'), b(0, 'b'), c(300, 'c');
    PakWriter()
        .Add("Textures\\wood.jpg", a, 3)
        .Add("empty", b)
        .Add("model.md2", c, 255)
        .Save(folder.PakPath());
    TPakIndex index = ReadPakIndex(PakFilePath());
    ASSERT_EQ(index.size(), 3u);
    struct Want {
        const char* name;
        std::int32_t size;
        std::uint8_t flag;
        std::int32_t offset;
    };
    // Offsets point at a record's data, past its 105-byte header. The second is 105 + 7 + 105 =
    // 217, and because "empty" adds no data the third is only one header further, 322.
    const Want want[] = {
        {"Textures\\wood.jpg", 7, 3, 105},
        {"empty", 0, 0, 105 + 7 + 105},
        {"model.md2", 300, 255, 105 + 7 + 105 + 105},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(index[i].Name, want[i].name);
        EXPECT_EQ(index[i].Size, want[i].size);
        EXPECT_EQ(index[i].Flag, want[i].flag);
        EXPECT_EQ(index[i].Offset, want[i].offset);
    }
    TPakLocation where;
    ASSERT_EQ(FindPakEntry(index, "MODEL.MD2", &where), 2);
    EXPECT_EQ(ReadPakRecord(where), c);
    EXPECT_EQ(FindPakEntry(index, "wood.jpg", nullptr), -1);  // the folder part must match too
}

TEST(PakFile, LaterRecordOfTheSameNameWins) {
    ProgramFolderScope folder;
    PakWriter()
        .Add("Wood.JPG", QByteArray("first"))
        .Add("wood.jpg", QByteArray("second"))
        .Save(folder.PakPath());
    // Both records stay in the index. The lookup ignores case and returns position 1, so a later
    // record overrides an earlier one without removing it.
    TPakIndex index = ReadPakIndex(PakFilePath());
    TPakLocation where;
    ASSERT_EQ(FindPakEntry(index, "WOOD.jpg", &where), 1);
    EXPECT_EQ(ReadPakRecord(where), QByteArray("second"));
}

TEST(PakFile, DamagedPacksEndTheIndex) {
    struct Case {
        const char* what;
        PakWriter pak;
        std::size_t entries;
    };
    // The length is given because the bytes contain zeros; without it the array would end after
    // the first byte.
    QByteArray fourBytes("\x05\x00\x00\x00", 4);
    // Each pack starts with one good record. A negative size ends the index at once, so the intact
    // record "c" behind it is lost too, while a size that is merely too large keeps its entry.
    const Case cases[] = {
        {"cut inside the size field", PakWriter().Add("a", "x").Raw(QByteArray("\x05\x00", 2)), 1},
        {"cut inside the 105-byte header",
         PakWriter().Add("a", "x").Raw(fourBytes + QByteArray(50, 0)), 1},
        {"cut right after the size field", PakWriter().Add("a", "x").Raw(fourBytes), 1},
        {"negative size", PakWriter().Add("a", "x").Add("b", "y", 0, -1000).Add("c", "z"), 1},
        {"size past the end stays indexed", PakWriter().Add("a", "x").Add("b", "yy", 0, 1000000),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderScope folder;
        c.pak.Save(folder.PakPath());
        TPakIndex index = ReadPakIndex(PakFilePath());
        ASSERT_EQ(index.size(), c.entries);
        EXPECT_EQ(index[0].Name, "a");
    }
}

TEST(PakFile, SizePastTheEndReadsWhatIsThere) {
    ProgramFolderScope folder;
    PakWriter().Add("long", "abc", 0, 1000).Save(folder.PakPath());
    TPakIndex index = ReadPakIndex(PakFilePath());
    TPakLocation where;
    ASSERT_EQ(FindPakEntry(index, "long", &where), 0);
    // The location keeps the stated 1000 bytes; only the read is cut to the three that exist.
    EXPECT_EQ(where.Size, 1000);
    EXPECT_EQ(ReadPakRecord(where), QByteArray("abc"));
}

TEST(PakFile, MissingPackGivesAnEmptyIndex) {
    ProgramFolderScope folder;  // Data\ exists, data.pak does not
    TPakIndex index = ReadPakIndex(PakFilePath());
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(FindPakEntry(index, "anything", nullptr), -1);
    EXPECT_TRUE(ReadPakRecord(TPakLocation{105, 10}).isEmpty());
}
