// Golden rows of the board-design and piece-material tables: each row written
// out field by field (only the fields that are set), compared with the text.
#include "game/designs/boarddesigns.h"
#include "game/designs/figurematerials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Unset fields leave no trace, so a row with nothing set becomes the empty text. The leading space
// separates the fields, which is why the filled golden texts start with one.
void Field(std::ostringstream& out, const char* name, const std::string& v) {
    if (!v.empty()) out << ' ' << name << '=' << v;
}

bool IsZero(const D3DMATERIAL9& m) {
    static const D3DMATERIAL9 zero{};
    // Comparing bytes works because the structure consists of floats without padding; one nonzero
    // component is enough to have the material written out.
    return std::memcmp(&m, &zero, sizeof m) == 0;
}

std::string Colour(const D3DCOLORVALUE& c) {
    std::ostringstream o;
    // The stream's default of six significant digits turns 0.5f into "0.5" and 1.0f into "1", the
    // form used in the golden texts.
    o << '(' << c.r << ',' << c.g << ',' << c.b << ',' << c.a << ')';
    return o.str();
}

std::string Material(const D3DMATERIAL9& m) {
    // Power is cut to a whole number, so 5.0 and 5.9 both read "P5"; a change in the fraction does
    // not show in the golden rows.
    return "D" + Colour(m.Diffuse) + "A" + Colour(m.Ambient) + "S" + Colour(m.Specular) + "E" +
           Colour(m.Emissive) + "P" + std::to_string(int(m.Power));
}

// The golden texts depend on the names and the order used here. A field added to the table needs
// its own line before the rows can check it.
std::string Row(const TBoardDesign& d) {
    std::ostringstream o;
    Field(o, "W", d.WhiteSquareTexture);
    Field(o, "B", d.BlackSquareTexture);
    Field(o, "WEnv", d.WhiteSquareTextureEnv);
    Field(o, "BEnv", d.BlackSquareTextureEnv);
    Field(o, "WN", d.WhiteSquareNormalMap);
    Field(o, "BN", d.BlackSquareNormalMap);
    Field(o, "Model", d.BoardModel);
    Field(o, "Tex", d.BoardTexture);
    Field(o, "N", d.BoardNormalMap);
    // Zero counts as unset. A height is printed with six significant digits, so -2.67f reads
    // "-2.67" and its float rounding stays hidden.
    if (d.BoardHeight != 0) o << " H=" << d.BoardHeight;
    Field(o, "Frame", d.FrameTexture);
    Field(o, "FrameN", d.FrameNormalMap);
    Field(o, "FrameH", d.FrameHeightMap);
    Field(o, "FrameCube", d.FrameCubeMap);
    Field(o, "FrameModel", d.FrameModelTexture);
    Field(o, "Cube", d.BoardCubeMap);
    if (d.BoardDesignMirrorFlag) o << " Mirror";
    // An all-zero material is left out, so among the expected rows just row 4 shows WM and BM.
    if (!IsZero(d.WhiteSquareMaterial)) o << " WM=" << Material(d.WhiteSquareMaterial);
    if (!IsZero(d.BlackSquareMaterial)) o << " BM=" << Material(d.BlackSquareMaterial);
    return o.str();
}

std::string Row(const TFigureMaterial& m) {
    std::ostringstream o;
    Field(o, "W", m.WhiteTexture);
    Field(o, "B", m.BlackTexture);
    Field(o, "WR", m.WhiteReflectTexture);
    Field(o, "BR", m.BlackReflectTexture);
    Field(o, "W2", m.WhiteSecondTexture);
    Field(o, "B2", m.BlackSecondTexture);
    Field(o, "WN", m.WhiteNormalMap);
    Field(o, "BN", m.BlackNormalMap);
    Field(o, "WC", m.WhiteCubeMap);
    Field(o, "BC", m.BlackCubeMap);
    return o.str();
}

}  // namespace

TEST(BoardDesigns, GoldenRows) {
    // Neighbouring literals without a comma join into one row, as the three pieces of row 4 do.
    // Dropping a comma between rows would merge them, shift those after and leave a null pointer
    // at the end.
    const char* golden[13] = {
        " W=white.jpg B=black.jpg Model=brett0.x H=-2.67",
        " W=whiteQz.jpg B=blackQz.jpg Model=brettqz.x Tex=brettqz_d.jpg H=-1 Frame=BrettQzR_D.jpg",
        " W=test2.jpg B=wood38.jpg Model=brett12.x Frame=wood39.jpg",
        " W=white2a.jpg B=black2a.jpg Model=brett9a.x H=-0.67 Frame=ewalnut.jpg",
        " W=white3.jpg B=black3.jpg Model=brett10.x Frame=metalbr.jpg FrameCube=metal1.dds Mirror"
        " WM=D(0.5,0.5,1,1)A(0.5,0.5,1,1)S(1,1,1,1)E(0,0,0,1)P5"
        " BM=D(0,0,0,1)A(0.05,0.05,0.05,1)S(0.1,0.1,0.1,1)E(0,0,0,1)P5",
        " W=white4.jpg B=black4.jpg Model=brett4a.x H=-1.67 Frame=marblewhite.jpg",
        " W=white12.jpg B=black12.jpg Model=brett4b.x H=-1.67 Frame=marble26.jpg",
        " W=white1.jpg B=black1.jpg Model=brett0b.x H=-2.67",
        " W=white9.jpg B=black9.jpg Model=brett7.x Frame=border8.jpg",
        " W=white6.jpg B=black6.jpg Model=brett3.x Frame=watermarble.jpg",
        " W=white5.jpg B=black5.jpg Model=brett2.x Frame=bmedieval.jpg",
        " W=white7.jpg B=black7.jpg WN=bPlatte4.jpg BN=bPlatte4.jpg Model=brett7.x"
        " Frame=backg15.jpg",
        " W=white8.jpg B=black8.jpg Model=bretth.x",
    };
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(Row(BoardDesigns[i]), golden[i]) << "row " << i;
}

TEST(BoardDesigns, EdgeCases) {
    for (int i = 0; i <= 12; ++i) {
        // Rows 2, 4 and 8 to 12 have height zero, matching the golden rows without an H entry.
        const bool flat = i == 2 || i == 4 || i >= 8;
        EXPECT_EQ(BoardDesigns[i].BoardHeight == 0.0f, flat) << "row " << i;
        EXPECT_EQ(BoardDesigns[i].BoardDesignMirrorFlag, i == 4) << "row " << i;
    }
    EXPECT_EQ(BoardDesigns[8].BoardModel, "brett7.x");
    EXPECT_EQ(BoardDesigns[11].BoardModel, "brett7.x");
    // Two designs can share a board model and differ in their squares, so the model name does not
    // identify a row.
    EXPECT_NE(BoardDesigns[8].WhiteSquareTexture, BoardDesigns[11].WhiteSquareTexture);
    // Single values as written.
    EXPECT_EQ(BoardDesigns[3].BoardHeight, -0.67f);
    // Compared as floats, because the row text rounds to six digits and could hide a small
    // difference.
    EXPECT_EQ(BoardDesigns[5].BoardHeight, -1.67f);
    // Valid indices run from 0 to 12; one past the end and one below the start must both throw.
    EXPECT_THROW((void)BoardDesigns[13], RangeError);
    EXPECT_THROW((void)BoardDesigns[-1], RangeError);
}

TEST(FigureMaterials, GoldenRows) {
    // Rows 0 and 16 expect the empty text: they have to exist in the table, but with no field set.
    const char* golden[17] = {
        "",
        " W=wood_w.jpg B=wood_b.jpg WN=wood_n.jpg BN=wood_n.jpg",
        " W=test2.jpg B=marbp2.jpg WR=test2.jpg BR=marbp2.jpg",
        " W=cabin.jpg B=cabin.jpg WR=cabin.jpg BR=cabin.jpg BC=3.dds",
        " W=eisen.jpg B=eisen.jpg WR=eisen.jpg BR=eisen.jpg W2=eisenmodw.jpg B2=eisenmodb.jpg"
        " WC=metal1.dds BC=metal1.dds",
        " W=metalm.jpg B=metalm.jpg WR=metalm.jpg BR=metalm.jpg W2=white0.jpg B2=metal2.jpg",
        " W=metalw.jpg B=metalw.jpg WR=metalw.jpg BR=metalw.jpg WC=metal1.dds BC=metal1s.dds",
        " W=sand.jpg B=marbp3a.jpg WR=cabin.jpg BR=cabin.jpg WC=3.dds BC=3.dds",
        " W=marble13.jpg B=marbp4.jpg WR=marble13.jpg BR=marbp4.jpg",
        " W=marmorg.jpg B=marmorg.jpg WR=marmorg.jpg BR=marmorg.jpg W2=white0.jpg B2=gold3.jpg",
        " W=stonewh1.jpg B=stonebl2.jpg",
        " W=stonewh2.jpg B=stonebl1.jpg WN=oldstonen.jpg BN=oldstonen.jpg",
        " W=waterback.jpg B=water01.jpg WR=waterback.jpg BR=water01.jpg WC=glanz1.dds"
        " BC=glanz1.dds",
        " W=glass1.jpg B=glass1.jpg WC=2.dds BC=1.dds",
        " W=glass3.jpg B=glass2.jpg WR=glass3.jpg BR=glass2.jpg WC=2.dds BC=2.dds",
        " W=modern.jpg B=modern.jpg WR=modern.jpg BR=modern.jpg W2=white0.jpg B2=gold2.jpg",
        "",
    };
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(Row(FigureMaterials[i]), golden[i]) << "row " << i;
    EXPECT_THROW((void)FigureMaterials[17], RangeError);
}
