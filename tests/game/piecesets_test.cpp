// The piece-set tables against a golden list, and against the manifests of
// the files the asset generators make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/piecesets.h"

using namespace game;

namespace {

// Checks the piece-set lookups entry by entry against literal tables written out here, then
// against text manifests read from the source tree. The golden arrays are indexed by set and kind;
// the sound array starts at set 5, so its first index is the set minus 5. The lookups are also
// asked just outside their range, where they have to answer with empty names or a null creature.
// Small helpers turn null pointers and manifest lines into strings, so that the comparisons work
// on text. The tests share no changing state and can run in any order.
struct TGolden {
    const char* Model;
    const char* SkinWhite;
    const char* SkinBlack;
};

// Sets 0..10, kinds pawn .. king, as the piece-set tables list them.
const TGolden Golden[11][6] = {
    {{"bauer0.x", "", ""},
     {"turm0.x", "", ""},
     {"laeufer0.x", "", ""},
     {"springer0.x", "", ""},
     {"dame0.x", "", ""},
     {"koenig0.x", "", ""}},
    {{"bauer1.x", "", ""},
     {"turm1.x", "", ""},
     {"laeufer1.x", "", ""},
     {"springer1.x", "", ""},
     {"dame1.x", "", ""},
     {"koenig1.x", "", ""}},
    {{"bauer2.x", "", ""},
     {"turm2.x", "", ""},
     {"laeufer2.x", "", ""},
     {"springer2.x", "", ""},
     {"dame2.x", "", ""},
     {"koenig2.x", "", ""}},
    {{"bauer3.x", "", ""},
     {"turm3.x", "", ""},
     {"laeufer3.x", "", ""},
     {"springer3.x", "", ""},
     {"dame3.x", "", ""},
     {"koenig3.x", "", ""}},
    {{"vexpawn.x", "", ""},
     {"vexrook.x", "", ""},
     {"vexbishop.x", "", ""},
     {"vexknight.x", "", ""},
     {"vexqueen.x", "", ""},
     {"vexking.x", "", ""}},
    {{"goblin.md2", "md2goblinw.jpg", "md2goblinb.jpg"},
     {"ogro.md2", "md2ogrow.jpg", "md2ogrob.jpg"},
     {"moench.md2", "md2moenchw.jpg", "md2moenchb.jpg"},
     {"centaur.md2", "md2centaurw.jpg", "md2centaurb.jpg"},
     {"hydra.md2", "md2hydraw.jpg", "md2hydrab.jpg"},
     {"wraith.md2", "md2wraithw.jpg", "md2wraithb.jpg"}},
    {{"hogman.md2", "md2hogmw.jpg", "md2hogmb.jpg"},
     {"berzerka.md2", "md2berzw.jpg", "md2berzb.jpg"},
     {"minotaur.md2", "md2minow.jpg", "md2minow.jpg"},
     {"dogotaur.md2", "md2dogow.jpg", "md2dogob.jpg"},
     {"sorceres.md2", "md2sorcw.jpg", "md2sorcb.jpg"},
     {"viking.md2", "md2vikingw.jpg", "md2vikingb.jpg"}},
    {{"avatar.md2", "md2avatarw.jpg", "md2avatarb.jpg"},
     {"turm.md2", "md2turmw.jpg", "md2turmb.jpg"},
     {"zauberer.md2", "md2zaubererw.jpg", "md2zaubererb.jpg"},
     {"khorse.md2", "md2khorsew.jpg", "md2khorseb.jpg"},
     {"angle.md2", "md2anglew.jpg", "md2angleb.jpg"},
     {"sman.md2", "md2smanw.jpg", "md2smanb.jpg"}},
    {{"r5d5.md2", "md2slingsw.jpg", "md2slingsb.jpg"},
     {"devestator.md2", "md2devestw.jpg", "md2devestb.jpg"},
     {"fstorm.md2", "md2fstormw.jpg", "md2fstormb.jpg"},
     {"slingshot.md2", "md2slingsw.jpg", "md2slingsb.jpg"},
     {"spider.md2", "md2spiderw.jpg", "md2spiderb.jpg"},
     {"ontra.md2", "md2ontraw.jpg", "md2ontrab.jpg"}},
    {{"pig.md2", "md2pigw.jpg", "md2pigb.jpg"},
     {"zombie.md2", "md2zombiew.jpg", "md2zombieb.jpg"},
     {"skeleton.md2", "md2skeletonw.jpg", "md2skeletonb.jpg"},
     {"sukubus.md2", "md2sukuw.jpg", "md2sukub.jpg"},
     {"witch.md2", "md2witchw.jpg", "md2witchb.jpg"},
     {"belzebub.md2", "md2belzebubw.jpg", "md2belzebubb.jpg"}},
    {{"hellhound.md2", "md2hhoundw.jpg", "md2hhoundb.jpg"},
     {"corpse.md2", "md2corpsew.jpg", "md2corpseb.jpg"},
     {"mummy.md2", "md2mummyw.jpg", "md2mummyb.jpg"},
     {"mutant.md2", "md2mutantw.jpg", "md2mutantb.jpg"},
     {"spectre.md2", "md2spectrew.jpg", "md2spectreb.jpg"},
     {"drfreak.md2", "md2drfreakw.jpg", "md2drfreakb.jpg"}},
};

// Move, attack and death sounds of sets 5..10 ("" none).
const char* const GoldenSounds[6][6][3] = {
    {{"goblinm.wav", "goblina.wav", "goblind.wav"},
     {"ogrom.wav", "ogroa.wav", "ogrod.wav"},
     {"moenchm.wav", "zauba.wav", "moenchd.wav"},
     {"centaurm.wav", "centaura.wav", "centaurd.wav"},
     {"hydram.wav", "hydraa.wav", "hydrad.wav"},
     {"wraithm.wav", "avatara.wav", ""}},
    {{"goblinm.wav", "hoga.wav", "hogd.wav"},
     {"ogrom.wav", "berzerka.wav", "berzerkd.wav"},
     {"minom.wav", "minoa.wav", "minod.wav"},
     {"dogom.wav", "dogoa.wav", "dogod.wav"},
     {"avatarm.wav", "evilfa.wav", "evilfd.wav"},
     {"avatarm.wav", "avatara.wav", ""}},
    {{"avatarm.wav", "avatara.wav", "avatard.wav"},
     {"turmm.wav", "turma.wav", "turmd.wav"},
     {"moenchm.wav", "moencha.wav", "zaubd.wav"},
     {"horsem.wav", "avatara.wav", "horsed.wav"},
     {"avatarm.wav", "anglea.wav", "angled.wav"},
     {"avatarm.wav", "wraitha.wav", ""}},
    {{"r5d5m.wav", "r5d5a.wav", "r5d5d.wav"},
     {"devestm.wav", "", "turmd.wav"},
     {"fstormm.wav", "", "slingshotd.wav"},
     {"slingshotm.wav", "slingshota.wav", "slingshotd.wav"},
     {"spiderm.wav", "spidera.wav", "spiderd.wav"},
     {"ontram.wav", "ontra.wav", ""}},
    {{"goblinm.wav", "piga.wav", "pigd.wav"},
     {"zombiem.wav", "zombiea.wav", "zombied.wav"},
     {"skelm.wav", "avatara.wav", "skeld.wav"},
     {"sukusm.wav", "sukusa.wav", "sukusd.wav"},
     {"witchm.wav", "witcha.wav", "witchd.wav"},
     {"devilm.wav", "devila.wav", ""}},
    {{"goblinm.wav", "hhounda.wav", "hhoundd.wav"},
     {"zombiem.wav", "corpsea.wav", "zombied.wav"},
     {"mummym.wav", "mummya.wav", "mummyd.wav"},
     {"mutantm.wav", "mutanta.wav", "mutantd.wav"},
     {"spectrem.wav", "spectrea.wav", "spectred.wav"},
     {"freakm.wav", "freaka.wav", ""}},
};

// A creature without a sound holds a null pointer, while the golden list writes "". Mapping null
// to "" makes the two compare equal, and building a std::string straight from null would be
// undefined behaviour.
std::string Str(const char* s) {
    return s ? s : "";
}

// The file names of a manifest below Folder/ ("Data/bauer0.x" -> "bauer0.x").
std::set<std::string> Manifest(const std::string& category, const std::string& folder) {
    // A file that can't be opened raises no error here: the first getline fails and the set comes
    // back empty. The callers turn that into a failed check, by comparing with a filled set or by
    // asserting that the set isn't empty.
    std::ifstream in(std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "manifest" /
                     (category + ".txt"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // With start position 0, rfind can match only at the front, so this is a prefix test. The
        // name begins after the folder and its slash: for "Sound/goblinm.wav" and the folder
        // "Sound", substr(6) gives "goblinm.wav". Lines of other folders are left out.
        if (line.rfind(folder + "/", 0) == 0) names.insert(line.substr(folder.size() + 1));
    }
    return names;
}

}  // namespace

TEST(PieceSetTables, EverySetKindAndColourAgainstTheGoldenList) {
    // The loops run past the table: sets 11 and 12 and kind 6 have no entry, and their lookups
    // have to give empty names. Black is tried both as 0 and as 255, the value -1 takes when
    // stored in a byte.
    for (int set = 0; set <= 12; ++set)
        for (int kind = 0; kind <= 6; ++kind)
            for (const int colour : {1, 0, 255}) {
                SCOPED_TRACE("set " + std::to_string(set) + " kind " + std::to_string(kind) +
                             " colour " + std::to_string(colour));
                // Guards the array access on the next line, since set 11 or kind 6 would read
                // outside Golden.
                const bool inTable = set <= 10 && kind <= 5;
                const TGolden g = inTable ? Golden[set][kind] : TGolden{"", "", ""};
                EXPECT_EQ(PieceModelFile(std::uint8_t(set), std::uint8_t(kind)), g.Model);
                // Only colour 1 selects the white skin. For set 5, kind 0, colour 1 gives
                // "md2goblinw.jpg", while 0 and 255 both give "md2goblinb.jpg".
                EXPECT_EQ(
                    PieceSkinFile(std::uint8_t(set), std::uint8_t(kind), std::uint8_t(colour)),
                    colour == 1 ? g.SkinWhite : g.SkinBlack);
                EXPECT_EQ(
                    PieceNormalMapFile(std::uint8_t(set), std::uint8_t(kind), std::uint8_t(colour)),
                    "");
            }
    // Covers each value a byte can hold. The counter is an int because a std::uint8_t would wrap
    // from 255 to 0 and the loop would never end. Set 11 counts as static although the loop above
    // expects no model name for it.
    for (int set = 0; set <= 255; ++set)
        EXPECT_EQ(IsStaticPieceSet(std::uint8_t(set)), set < 5 || set == 11) << set;
}

TEST(PieceSetTables, CreatureSoundsAgainstTheGoldenList) {
    for (int set = 5; set <= 10; ++set)
        for (int kind = 0; kind <= 5; ++kind) {
            const TCreature* c = FindCreature(std::uint8_t(set), std::uint8_t(kind));
            // Has to stop the test and not just record a failure, because c is dereferenced right
            // below.
            ASSERT_NE(c, nullptr);
            const auto& g = GoldenSounds[set - 5][kind];
            EXPECT_EQ(Str(c->MoveSound), g[0]) << set << " " << kind;
            EXPECT_EQ(Str(c->AttackSound), g[1]) << set << " " << kind;
            EXPECT_EQ(Str(c->DeathSound), g[2]) << set << " " << kind;
        }
    // The nearest misses on each side of the creature table: the set before it, the set after it,
    // and the kind after the king. Each has to give null and not a neighbouring entry.
    EXPECT_EQ(FindCreature(4, 0), nullptr);
    EXPECT_EQ(FindCreature(11, 0), nullptr);
    EXPECT_EQ(FindCreature(5, 6), nullptr);
}

// What the tables ask for is what the generators make: the static models and
// the creature sounds (the MD2 models and skins have no manifest yet).
TEST(PieceSetTables, StaticModelsAndCreatureSoundsAreInTheManifests) {
    const std::set<std::string> models = Manifest("pieces-static", "Data");
    std::set<std::string> tableModels;
    for (int set = 0; set <= 4; ++set)
        for (int kind = 0; kind <= 5; ++kind)
            tableModels.insert(PieceModelFile(std::uint8_t(set), std::uint8_t(kind)));
    // Set equality works both ways: a model missing from the manifest fails, and so does a
    // manifest entry that no set uses. Five sets of six kinds make 30 different names.
    EXPECT_EQ(tableModels, models);

    const std::set<std::string> sounds = Manifest("sounds-creatures", "Sound");
    // Without this stop, an unreadable manifest would show up as one failure for each sound in the
    // table.
    ASSERT_FALSE(sounds.empty());
    std::set<std::string> tableSounds;
    for (int set = 5; set <= 10; ++set)
        for (int kind = 0; kind <= 5; ++kind) {
            const TCreature* c = FindCreature(std::uint8_t(set), std::uint8_t(kind));
            // Null marks a missing sound and is skipped, since it names no file and can't become a
            // std::string. The set also merges sounds that several creatures share, such as
            // "goblinm.wav".
            for (const char* s : {c->MoveSound, c->AttackSound, c->DeathSound})
                if (s) tableSounds.insert(s);
        }
    // Unlike the models, this goes one way only: the manifest may list sounds that no creature
    // asks for.
    for (const std::string& s : tableSounds) EXPECT_TRUE(sounds.count(s)) << s;
}
