/*
 * Holds the fixed data of the piece sets and finds the engine resources that belong to a piece.
 * Sets 0 to 4 are static models and sets 5 to 10 animated creatures; within a set the kinds run
 * pawn, rook, bishop, knight, queen, king. A lookup takes the set of the asked side from the
 * options, turns set and kind into a file name through the tables, and searches the engine's list
 * for that name. The tables are joined by position alone, so their rows and columns have to keep
 * the same order.
 */
#include "game/piecesets.h"

#include <array>

#include "engine3d/core/engine.h"
#include "game/messages.h"
#include "game/options.h"

namespace game {

namespace {

// The row is the set, the column the kind: set 1, kind 3 is the knight springer1.x. The columns
// follow the kind codes with which CreateFigures sets up the board, so swapping two of them would
// put the wrong models on the squares.
constexpr std::array<std::array<const char*, 6>, 5> StaticModels{{
    {"bauer0.x", "turm0.x", "laeufer0.x", "springer0.x", "dame0.x", "koenig0.x"},
    {"bauer1.x", "turm1.x", "laeufer1.x", "springer1.x", "dame1.x", "koenig1.x"},
    {"bauer2.x", "turm2.x", "laeufer2.x", "springer2.x", "dame2.x", "koenig2.x"},
    {"bauer3.x", "turm3.x", "laeufer3.x", "springer3.x", "dame3.x", "koenig3.x"},
    {"vexpawn.x", "vexrook.x", "vexbishop.x", "vexknight.x", "vexqueen.x", "vexking.x"},
}};

// Goes with StaticModels cell by cell, so a model that is replaced or moved needs its factor
// changed in the same place. The last set needs factors more than a hundred times larger than the
// others, 0.25 against about 0.002.
constexpr std::array<std::array<float, 6>, 5> StaticScales{{
    {0.002f, 0.002f, 0.002f, 0.0018f, 0.0018f, 0.0018f},
    {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f},
    {0.0022f, 0.0021f, 0.0021f, 0.0021f, 0.002f, 0.002f},
    {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f},
    {0.25f, 0.25f, 0.25f, 0.26f, 0.25f, 0.25f},
}};

// Animation overrides, entry: start-end at a speed, with the mode when one
// is named.
constexpr TAnimOverride WraithAnims[] = {{1, 0, 9, 1, -1},
                                         {2, 10, 15, 1, -1},
                                         {5, 16, 23, 1, -1},
                                         {7, 24, 27, 1, 2},
                                         {4, 28, 33, 1, -1}};
// Two creatures use this table, hogman and berzerka, so a change here alters both. The row for
// entry 5 runs from 12 to 18 at speed 1 and names no mode; entry 9 spans 0 to 24 and so takes in
// the ranges of the other rows.
constexpr TAnimOverride HogmanAnims[] = {
    {1, 0, 3, 1, -1}, {2, 4, 7, 1, -1}, {5, 12, 18, 1, -1}, {4, 19, 24, 1, -1}, {9, 0, 24, 1, -1}};
// The named ranges leave a gap: 8 to 29 belongs to no row but entry 9, which runs through the
// whole span from 0 to 37.
constexpr TAnimOverride MinotaurAnims[] = {
    {1, 0, 3, 1, -1}, {2, 4, 7, 1, -1}, {5, 30, 33, 1, -1}, {4, 34, 37, 1, -1}, {9, 0, 37, 1, -1}};
// The ranges need not begin at 0 or join up: entry 1 starts at 12, and entry 2 follows at 20 after
// a gap of four.
constexpr TAnimOverride DogotaurAnims[] = {{1, 12, 15, 1, -1},
                                           {2, 20, 25, 1, -1},
                                           {5, 30, 34, 1, -1},
                                           {4, 35, 45, 1, -1},
                                           {9, 0, 45, 1, -1}};
constexpr TAnimOverride SorceresAnims[] = {{1, 0, 9, 1, -1},
                                           {2, 10, 27, 1, -1},
                                           {5, 28, 45, 1, -1},
                                           {4, 46, 55, 1, -1},
                                           {9, 0, 45, 1, -1}};
// The first number names the entry, not the place in the list: entry 7 stands before entry 4 here,
// and its range 23 to 28 lies before that of entry 5.
constexpr TAnimOverride VikingAnims[] = {{1, 0, 6, 1, -1},   {2, 7, 10, 1, -1},  {5, 29, 31, 1, -1},
                                         {7, 23, 28, 1, -1}, {4, 32, 40, 1, -1}, {9, 0, 40, 1, -1}};
// A table may name a single entry; this one gives a range for entry 4 alone.
constexpr TAnimOverride AngleAnims[] = {{4, 25, 40, 1, -1}};
// The one row in these tables whose start and end are both -1; what it does name is speed 1 and
// mode 2, the mode that entry 7 has in WraithAnims as well.
constexpr TAnimOverride SmanAnims[] = {{7, -1, -1, 1, 2}};
// Shared by r5d5, devestator and spider, so a change reaches all three. The range 16 to 23 is that
// of entry 5 in WraithAnims, but here mode 8 is named with it.
constexpr TAnimOverride LoopedAttackAnims[] = {{5, 16, 23, 1, 8}};
// Entry 1 has speed 4 where the other rows have 1, and its range 76 to 90 lies beyond the 0 to 74
// of entry 9.
constexpr TAnimOverride PigAnims[] = {{2, 0, 12, 1, -1},
                                      {1, 76, 90, 4, -1},
                                      {5, 13, 31, 1, -1},
                                      {4, 50, 74, 1, -1},
                                      {9, 0, 74, 1, -1}};
// Entry 9 reaches to 81, past the highest end of the other rows, 64, so its end cannot be derived
// from them.
constexpr TAnimOverride ZombieAnims[] = {{1, 50, 64, 1, -1},
                                         {2, 0, 17, 1, -1},
                                         {5, 41, 46, 1, -1},
                                         {4, 27, 33, 1, -1},
                                         {9, 0, 81, 1, -1}};
// Entries 1, 2 and 5 have the same ranges here as in the tables of belzebub, corpse and drfreak: 0
// to 39, 40 to 45 and 46 to 53. Entry 4 differs in each of the four, so it cannot be copied from
// one to another.
constexpr TAnimOverride SukubusAnims[] = {{1, 0, 39, 1, -1},
                                          {2, 40, 45, 1, -1},
                                          {5, 46, 53, 1, -1},
                                          {4, 66, 73, 1, -1},
                                          {9, 0, 73, 1, -1}};
constexpr TAnimOverride BelzebubAnims[] = {{1, 0, 39, 1, -1},  {2, 40, 45, 1, -1},
                                           {5, 46, 53, 1, -1}, {7, 54, 70, 1, -1},
                                           {4, 83, 90, 1, -1}, {9, 0, 90, 1, -1}};
// The ranges of entries 1, 2 and 5 follow each other without a gap, 26 numbers each; entry 4
// starts later, at 89, and ends with entry 9 at 110.
constexpr TAnimOverride HellhoundAnims[] = {{1, 0, 25, 1, -1},
                                            {2, 26, 51, 1, -1},
                                            {5, 52, 77, 1, -1},
                                            {4, 89, 110, 1, -1},
                                            {9, 0, 110, 1, -1}};
constexpr TAnimOverride CorpseAnims[] = {{1, 0, 39, 1, -1},
                                         {2, 40, 45, 1, -1},
                                         {5, 46, 53, 1, -1},
                                         {4, 84, 89, 1, -1},
                                         {9, 0, 89, 1, -1}};
// Entry 4 has the same range as in MutantAnims, 89 to 139, but speed 10 instead of 1, so the two
// tables are not interchangeable.
constexpr TAnimOverride MummyAnims[] = {{1, 0, 25, 1, -1},
                                        {2, 26, 42, 1, -1},
                                        {5, 52, 77, 1, -1},
                                        {4, 89, 139, 10, -1},
                                        {9, 0, 139, 1, -1}};
constexpr TAnimOverride MutantAnims[] = {{1, 0, 25, 1, -1},
                                         {2, 32, 48, 1, -1},
                                         {5, 52, 77, 1, -1},
                                         {4, 89, 139, 1, -1},
                                         {9, 0, 139, 1, -1}};
// Entry 4 spans 51 numbers, 84 to 134, as many as in the mummy's table, but at speed 5.
constexpr TAnimOverride SpectreAnims[] = {{1, 0, 25, 1, -1},
                                          {2, 26, 46, 1, -1},
                                          {5, 47, 72, 1, -1},
                                          {4, 84, 134, 5, -1},
                                          {9, 0, 134, 1, -1}};
constexpr TAnimOverride DrFreakAnims[] = {{1, 0, 39, 1, -1},    {2, 40, 45, 1, -1},
                                          {5, 46, 53, 1, -1},   {7, 60, 71, 1, -1},
                                          {4, 106, 111, 1, -1}, {9, 0, 111, 1, -1}};

// The length is taken from the array's type, so it follows when a row is added and a plain pointer
// does not compile. The result is one byte, which limits a table to 255 rows.
template <std::size_t N>
constexpr std::uint8_t Count(const TAnimOverride (&)[N]) {
    return std::uint8_t(N);
}

// Fills two neighbouring fields of a creature, the table and its length, from one name, so that
// the two cannot disagree.
#define ANIMS(a) a, Count(a)
// The pair for a creature without overrides: a null table with length 0, so a reader has to go by
// the length before it touches the pointer.
#define NO_ANIMS nullptr, 0
using E = TCreatureEffect;

// Sets 5..10, kinds pawn, rook, bishop, knight, queen, king.
constexpr TCreature Creatures[6][6] = {
    {
        {"goblin.md2", "md2goblinw.jpg", "md2goblinb.jpg", "goblinm.wav", "goblina.wav",
         "goblind.wav", 4, 0.011f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"ogro.md2", "md2ogrow.jpg", "md2ogrob.jpg", "ogrom.wav", "ogroa.wav", "ogrod.wav", 4,
         0.015f, -1, -1, 2, false, E::Embers, NO_ANIMS},
        {"moench.md2", "md2moenchw.jpg", "md2moenchb.jpg", "moenchm.wav", "zauba.wav",
         "moenchd.wav", 8, 0.015f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"centaur.md2", "md2centaurw.jpg", "md2centaurb.jpg", "centaurm.wav", "centaura.wav",
         "centaurd.wav", 4, 0.015f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"hydra.md2", "md2hydraw.jpg", "md2hydrab.jpg", "hydram.wav", "hydraa.wav", "hydrad.wav", 4,
         0.015f, -1, -1, 2, false, E::BlueSmoke, NO_ANIMS},
        {"wraith.md2", "md2wraithw.jpg", "md2wraithb.jpg", "wraithm.wav", "avatara.wav", nullptr, 4,
         0.015f, -1, -1, 1, false, E::GreenSmoke, ANIMS(WraithAnims)},
    },
    {
        {"hogman.md2", "md2hogmw.jpg", "md2hogmb.jpg", "goblinm.wav", "hoga.wav", "hogd.wav", 4,
         0.0083f, 5, 7, 2, false, E::None, ANIMS(HogmanAnims)},
        {"berzerka.md2", "md2berzw.jpg", "md2berzb.jpg", "ogrom.wav", "berzerka.wav",
         "berzerkd.wav", 4, 0.014f, 5, 7, 2, false, E::None, ANIMS(HogmanAnims)},
        {"minotaur.md2", "md2minow.jpg", "md2minow.jpg", "minom.wav", "minoa.wav", "minod.wav", 4,
         0.011f, 5, 7, 2, false, E::None, ANIMS(MinotaurAnims)},
        {"dogotaur.md2", "md2dogow.jpg", "md2dogob.jpg", "dogom.wav", "dogoa.wav", "dogod.wav",
         2.3f, 0.011f, 20, 23, 2, false, E::None, ANIMS(DogotaurAnims)},
        {"sorceres.md2", "md2sorcw.jpg", "md2sorcb.jpg", "avatarm.wav", "evilfa.wav", "evilfd.wav",
         20, 0.016f, 15, 20, 2, false, E::None, ANIMS(SorceresAnims)},
        {"viking.md2", "md2vikingw.jpg", "md2vikingb.jpg", "avatarm.wav", "avatara.wav", nullptr, 4,
         0.011f, 8, 10, 2, false, E::None, ANIMS(VikingAnims)},
    },
    {
        {"avatar.md2", "md2avatarw.jpg", "md2avatarb.jpg", "avatarm.wav", "avatara.wav",
         "avatard.wav", 5, 0.013f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"turm.md2", "md2turmw.jpg", "md2turmb.jpg", "turmm.wav", "turma.wav", "turmd.wav", 4,
         0.01f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"zauberer.md2", "md2zaubererw.jpg", "md2zaubererb.jpg", "moenchm.wav", "moencha.wav",
         "zaubd.wav", 6.5f, 0.012f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"khorse.md2", "md2khorsew.jpg", "md2khorseb.jpg", "horsem.wav", "avatara.wav",
         "horsed.wav", 4.5f, 0.023f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"angle.md2", "md2anglew.jpg", "md2angleb.jpg", "avatarm.wav", "anglea.wav", "angled.wav",
         7, 0.01f, -1, -1, 2, false, E::None, ANIMS(AngleAnims)},
        {"sman.md2", "md2smanw.jpg", "md2smanb.jpg", "avatarm.wav", "wraitha.wav", nullptr, 4,
         0.006f, -1, -1, 2, false, E::None, ANIMS(SmanAnims)},
    },
    {
        {"r5d5.md2", "md2slingsw.jpg", "md2slingsb.jpg", "r5d5m.wav", "r5d5a.wav", "r5d5d.wav", 4,
         0.008f, -1, -1, 0, true, E::None, ANIMS(LoopedAttackAnims)},
        {"devestator.md2", "md2devestw.jpg", "md2devestb.jpg", "devestm.wav", nullptr, "turmd.wav",
         6, 0.011f, -1, -1, 2, false, E::None, ANIMS(LoopedAttackAnims)},
        {"fstorm.md2", "md2fstormw.jpg", "md2fstormb.jpg", "fstormm.wav", nullptr, "slingshotd.wav",
         3, 0.013f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"slingshot.md2", "md2slingsw.jpg", "md2slingsb.jpg", "slingshotm.wav", "slingshota.wav",
         "slingshotd.wav", 4, 0.016f, -1, -1, 0, false, E::None, NO_ANIMS},
        {"spider.md2", "md2spiderw.jpg", "md2spiderb.jpg", "spiderm.wav", "spidera.wav",
         "spiderd.wav", 4, 0.019f, -1, -1, 2, true, E::None, ANIMS(LoopedAttackAnims)},
        {"ontra.md2", "md2ontraw.jpg", "md2ontrab.jpg", "ontram.wav", "ontra.wav", nullptr, 4,
         0.013f, -1, -1, 2, false, E::None, NO_ANIMS},
    },
    {
        {"pig.md2", "md2pigw.jpg", "md2pigb.jpg", "goblinm.wav", "piga.wav", "pigd.wav", 20, 0.015f,
         3, 7, 2, false, E::None, ANIMS(PigAnims)},
        {"zombie.md2", "md2zombiew.jpg", "md2zombieb.jpg", "zombiem.wav", "zombiea.wav",
         "zombied.wav", 6, 0.04f, 2, 6, 2, false, E::Swarm, ANIMS(ZombieAnims)},
        {"skeleton.md2", "md2skeletonw.jpg", "md2skeletonb.jpg", "skelm.wav", "avatara.wav",
         "skeld.wav", 4, 0.017f, -1, -1, 2, false, E::None, NO_ANIMS},
        {"sukubus.md2", "md2sukuw.jpg", "md2sukub.jpg", "sukusm.wav", "sukusa.wav", "sukusd.wav", 4,
         0.014f, 41, 43, 2, false, E::None, ANIMS(SukubusAnims)},
        {"witch.md2", "md2witchw.jpg", "md2witchb.jpg", "witchm.wav", "witcha.wav", "witchd.wav",
         10, 0.014f, -1, -1, 1, false, E::None, NO_ANIMS},
        {"belzebub.md2", "md2belzebubw.jpg", "md2belzebubb.jpg", "devilm.wav", "devila.wav",
         nullptr, 4, 0.016f, -1, -1, 1, false, E::Fire, ANIMS(BelzebubAnims)},
    },
    {
        {"hellhound.md2", "md2hhoundw.jpg", "md2hhoundb.jpg", "goblinm.wav", "hhounda.wav",
         "hhoundd.wav", 40, 0.015f, 31, 42, 2, false, E::None, ANIMS(HellhoundAnims)},
        {"corpse.md2", "md2corpsew.jpg", "md2corpseb.jpg", "zombiem.wav", "corpsea.wav",
         "zombied.wav", 4, 0.015f, 41, 44, 2, false, E::None, ANIMS(CorpseAnims)},
        {"mummy.md2", "md2mummyw.jpg", "md2mummyb.jpg", "mummym.wav", "mummya.wav", "mummyd.wav",
         18, 0.014f, 41, 43, 2, false, E::None, ANIMS(MummyAnims)},
        {"mutant.md2", "md2mutantw.jpg", "md2mutantb.jpg", "mutantm.wav", "mutanta.wav",
         "mutantd.wav", 15, 0.014f, 41, 43, 2, false, E::None, ANIMS(MutantAnims)},
        {"spectre.md2", "md2spectrew.jpg", "md2spectreb.jpg", "spectrem.wav", "spectrea.wav",
         "spectred.wav", 40, 0.015f, 41, 43, 1, false, E::None, ANIMS(SpectreAnims)},
        {"drfreak.md2", "md2drfreakw.jpg", "md2drfreakb.jpg", "freakm.wav", "freaka.wav", nullptr,
         4, 0.016f, -1, -1, 0, false, E::None, ANIMS(DrFreakAnims)},
    },
};

#undef ANIMS
#undef NO_ANIMS

// Sets 5..10: the kinds (bit k for kind k) whose mesh-cleaning flag is cleared.
constexpr std::uint8_t UncleanedKinds[6] = {
    0b100001,  // goblin, wraith
    0b100001,  // hogman, viking
    0b011100,  // zauberer, khorse, angle
    0,
    0b110100,  // skeleton, witch, belzebub
    0b110111,  // hellhound, corpse, mummy, spectre, drfreak
};

}  // namespace

// NoPieceSet counts as static too. FindKindModelResource therefore looks among the XFiles for it,
// and CreateGameObjects lets either physics option switch physics on.
bool IsStaticPieceSet(std::uint8_t set) {
    return set < 5 || set == NoPieceSet;
}

// Set 5 is row 0, so set 6 with kind 3 gives Creatures[1][3], the dogotaur. Static sets and kinds
// above 5 give null, which callers must test. The pointer leads into a constant table, so it stays
// valid for the whole run and is not to be freed.
const TCreature* FindCreature(std::uint8_t set, std::uint8_t kind) {
    if (set < 5 || set > 10 || kind > 5) return nullptr;
    return &Creatures[set - 5][kind];
}

// The kind is tested first because the static branch indexes its table directly. Set 2, kind 0
// gives bauer2.x, set 7, kind 4 gives angle.md2; a set or kind outside the tables gives an empty
// name.
std::string PieceModelFile(std::uint8_t set, std::uint8_t kind) {
    if (kind > 5) return {};
    if (set < 5) return StaticModels[set][kind];
    const TCreature* c = FindCreature(set, kind);
    return c ? c->Model : "";
}

// Static sets have no row among the creatures and give an empty name. Here 1 stands for White and
// any other value takes Black's skin, so a caller with the signed colour of the figures has to
// convert it first, as FindKindSkinResource does.
std::string PieceSkinFile(std::uint8_t set, std::uint8_t kind, std::uint8_t colour) {
    const TCreature* c = FindCreature(set, kind);
    if (!c) return {};
    return colour == 1 ? c->SkinWhite : c->SkinBlack;
}

// Gives an empty name for any piece; the three arguments are not read.
std::string PieceNormalMapFile(std::uint8_t, std::uint8_t, std::uint8_t) {
    return {};
}

// Outside the static sets the factor is 1, which leaves a size unchanged when multiplied. Both
// tests come before the access, so no set or kind can index past the table.
float StaticModelScale(std::uint8_t set, std::uint8_t kind) {
    return set < 5 && kind <= 5 ? StaticScales[set][kind] : 1.0f;
}

bool KeepsMeshUncleaned(std::uint8_t set, std::uint8_t kind) {
    if (set < 5 || set > 10 || kind > 5) return false;
    // The bit for kind 0 is the rightmost. Set 7 has the mask 011100: shifted by 3 for the knight
    // it ends in 1 and gives True, shifted by 1 for the rook it ends in 0 and gives False.
    return (UncleanedKinds[set - 5] >> kind) & 1;
}

// The colour is that of the figures, 1 for White and -1 for Black, and selects the set, as the two
// sides may play with different ones. The kind of set then decides the list, XFiles for static
// models and MD2Models for creatures. Without a ready device the answer is -1.
std::int32_t FindKindModelResource(int colour, std::uint8_t kind) {
    if (!DeviceReady()) return -1;
    const std::uint8_t set = colour == 1 ? GameOptions.SetFigW : GameOptions.SetFigS;
    const std::string file = PieceModelFile(set, kind);
    if (IsStaticPieceSet(set)) return GameEngine->FindResource(&GameEngine->XFiles, file);
    return GameEngine->FindResource(&GameEngine->MD2Models, file);
}

// Searches the textures by the skin's name, turning the signed colour into the 1 or 0 that
// PieceSkinFile expects. For a static set that name is empty, since such sets name no skin here.
std::int32_t FindKindSkinResource(int colour, std::uint8_t kind) {
    if (!DeviceReady()) return -1;
    const std::uint8_t set = colour == 1 ? GameOptions.SetFigW : GameOptions.SetFigS;
    return GameEngine->FindResource(&GameEngine->Textures,
                                    PieceSkinFile(set, kind, colour == 1 ? 1 : 0));
}

}  // namespace game
