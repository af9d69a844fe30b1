/*
 * Checks how a picture name becomes an image: which source is tried first, which reader the
 * extension selects, how a transparent colour is applied and what the caller is left with on
 * failure. Tests write pictures to a temporary program folder or a pack, then call
 * LoadPictureFrom, or LoadBitmapFrom where the bitmap may have to be created. Since the sources
 * hold pictures of different colours or sizes, the loaded image itself tells where it came from.
 * The pack index is passed in by the caller, and null stands for no pack.
 */
#include "engine3d/core/pictures.h"

#include <gtest/gtest.h>

#include "tests/engine3d/support/pakwriter.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

using namespace fixtures;

namespace {

// One bit per source, so that a case can combine several in its present field.
enum Source { Full = 1, Textures = 2, Folder = 4, Pack = 8 };

// Ordered by bit position: Full is bit 0 and takes the first colour, Pack is bit 3 and takes the
// last.
const QColor SourceColour[] = {QColor(10, 0, 0), QColor(0, 20, 0), QColor(0, 0, 30),
                               QColor(40, 40, 0)};

// Returns the colour of the lowest set bit, so Folder (4) gives i = 2 and QColor(0, 0, 30). The
// argument must have a bit set, as the loop stops only there; callers handle 0, the resource
// picture, themselves.
QColor ColourOf(int source) {
    int i = 0;
    while (!(source & (1 << i))) ++i;
    return SourceColour[i];
}

}  // namespace

TEST(PictureLoading, SearchOrderIsFullPathTexturesFolderPackResource) {
    struct Case {
        const char* what;
        int present;
        bool fullName;  // ask with the full path of the outside file
        int expected;   // 0: the resource picture
    };
    // Each case drops the source that won before it, so the next in line has to answer. The last
    // one asks for a full path that does not exist and expects the file of the same bare name in
    // Textures.
    const Case cases[] = {
        {"full path first", Full | Textures | Folder | Pack, true, Full},
        {"textures before folder", Textures | Folder | Pack, false, Textures},
        {"folder before pack", Folder | Pack, false, Folder},
        {"pack before resource", Pack, false, Pack},
        {"resource last", 0, false, 0},
        {"missing full path falls back to the bare name", Textures, true, Textures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderScope folder;
        QTemporaryDir outside;
        std::string outsidePath = outside.path().toStdString() + "/respic.bmp";
        // The marker is given the fill colour too, because pixel (0, 0) is the one compared below
        // and would otherwise be the default marker.
        auto bmp = [](int source) { return Bmp(4, 4, ColourOf(source), ColourOf(source)); };
        if (c.present & Full) {
            // The stream closes at the end of this block, so the file is complete before the load
            // reads it.
            std::ofstream out(outsidePath, std::ios::binary);
            QByteArray b = bmp(Full);
            out.write(b.data(), b.size());
        }
        if (c.present & Textures) folder.Write("Textures/respic.bmp", bmp(Textures));
        if (c.present & Folder) folder.Write("respic.bmp", bmp(Folder));
        TPakIndex index;
        // The wanted record comes second and in upper case, so taking the first record or
        // comparing case exactly would fail. Without a pack the index stays empty.
        if (c.present & Pack) {
            PakWriter()
                .Add("other.bmp", Bmp(2, 2, Qt::black))
                .Add("RESPIC.BMP", bmp(Pack))
                .Save(folder.PakPath());
            index = ReadPakIndex(folder.PakPath());
        }
        QImage image;
        std::string name = c.fullName ? outsidePath : "respic.bmp";
        ASSERT_TRUE(LoadPictureFrom(image, name, false, 0, &index));
        // Red is the colour of the resource picture, which no entry of SourceColour shares.
        QColor expected = c.expected ? ColourOf(c.expected) : QColor(255, 0, 0);
        EXPECT_EQ(image.pixelColor(0, 0), expected);
    }
}

TEST(PictureLoading, JpegNamesUseTheJpegReaderAndNeverTheResources) {
    ProgramFolderScope folder;
    PakWriter().Add("board.JPG", Jpeg(8, 8, QColor(200, 200, 200))).Save(folder.PakPath());
    TPakIndex index = ReadPakIndex(folder.PakPath());

    QImage image;
    ASSERT_TRUE(LoadPictureFrom(image, "board.jpg", false, 0, &index));
    EXPECT_EQ(image.size(), QSize(8, 8));
    // JPEG is lossy, so the grey may come back slightly off 200.
    EXPECT_NEAR(image.pixelColor(4, 4).red(), 200, 4);

    // A resource named "respic" exists, but a JPEG is never looked for there.
    QImage untouched(3, 3, QImage::Format_RGB32);
    // A distinct size and colour make it visible if a failed load touches the caller's image.
    untouched.fill(Qt::yellow);
    EXPECT_FALSE(LoadPictureFrom(untouched, "respic.jpg", false, 0, &index));
    EXPECT_EQ(untouched.size(), QSize(3, 3));
    EXPECT_EQ(untouched.pixelColor(1, 1), QColor(Qt::yellow));
    // A four-letter extension is not a JPEG name: read as a bitmap, it fails.
    folder.Write("Textures/photo.jpeg", Jpeg(4, 4, Qt::gray));
    EXPECT_FALSE(LoadPictureFrom(untouched, "photo.jpeg", false, 0, &index));
}

TEST(PictureLoading, NamesResolveWithBackslashesInAnyCase) {
    ProgramFolderScope folder;
    std::filesystem::create_directories(folder.Path("Pics"));
    folder.Write("Pics/Border.bmp", Bmp(4, 2, Qt::green, Qt::green));
    QImage image;
    // The file on disk is Pics/Border.bmp. Both the backslashes and the differing case must be
    // resolved even where the file system is case-sensitive.
    ASSERT_TRUE(LoadPictureFrom(image, ProgramFolder + "\\PICS\\border.BMP", false, 0, nullptr));
    EXPECT_EQ(image.size(), QSize(4, 2));
}

TEST(PictureLoading, TransparentColourBecomesClear) {
    ProgramFolderScope folder;
    // The fill is the key colour and only pixel (0, 0) differs, so one pixel should turn clear and
    // the other stay opaque.
    folder.Write("Textures/key.bmp", Bmp(2, 2, QColor(255, 0, 255), QColor(9, 9, 9)));
    QImage image;
    ASSERT_TRUE(LoadPictureFrom(image, "key.bmp", true, RGB(255, 0, 255), nullptr));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    // The same key with the flag off must leave the pixel opaque: the flag decides, not the colour
    // value.
    ASSERT_TRUE(LoadPictureFrom(image, "key.bmp", false, RGB(255, 0, 255), nullptr));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
}

TEST(PictureLoading, BitmapMadeForTheCallIsFreedOnFailure) {
    ProgramFolderScope folder;
    folder.Write("Textures/here.bmp", Bmp(2, 2, Qt::blue));
    // Null asks the loader to make the bitmap. After a failure the pointer has to be null again,
    // so the caller has nothing to free.
    QImage* bitmap = nullptr;
    EXPECT_FALSE(LoadBitmapFrom(bitmap, "missing.bmp", false, 0, nullptr));
    EXPECT_EQ(bitmap, nullptr);
    ASSERT_TRUE(LoadBitmapFrom(bitmap, "here.bmp", false, 0, nullptr));
    ASSERT_NE(bitmap, nullptr);
    QImage* same = bitmap;
    // A bitmap of the caller's is reused, and kept when loading fails.
    EXPECT_FALSE(LoadBitmapFrom(bitmap, "missing.bmp", false, 0, nullptr));
    EXPECT_EQ(bitmap, same);
    EXPECT_EQ(bitmap->size(), QSize(2, 2));
    // The bitmap made by the successful load belongs to the caller.
    delete bitmap;
}

TEST(PictureLoading, CorruptPictureInThePackGivesFalse) {
    ProgramFolderScope folder;
    // The record claims more bytes than the file holds.
    PakWriter().Add("cut.bmp", Bmp(16, 16, Qt::red).left(40), 0, 5000).Save(folder.PakPath());
    TPakIndex index = ReadPakIndex(folder.PakPath());
    ASSERT_EQ(index.size(), 1u);
    QImage image;
    EXPECT_FALSE(LoadPictureFrom(image, "cut.bmp", false, 0, &index));
    EXPECT_TRUE(image.isNull());
}
