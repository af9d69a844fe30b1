/*
 * Plays through the built opening library and checks that the computer player accepts the moves it
 * offers. Each seed gives one reproducible line of eight plies: the library draws a move, its
 * squares are converted to cells, and a TComputerPlayer tries it on its own board. The test works
 * on a copy of the library file and is skipped when none was built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "chess/opening_library.h"

namespace fs = std::filesystem;

namespace {

// Returns 0 to range - 1, so range must be at least 1. Randomize does nothing, which keeps a
// seed's sequence repeatable.
class SeededRandom : public IBookRandom {
 public:
  explicit SeededRandom(unsigned seed) : engine_(seed) {}
  void Randomize() override {}
  int Random(int range) override { return std::uniform_int_distribution<int>(0, range - 1)(engine_); }

 private:
  std::mt19937 engine_;
};

struct Warnings : TNullGameHooks {
  std::vector<std::string> texts;
  void ShowWarning(const std::string& text) override { texts.push_back(text); }
};

}  // namespace

// The library the build puts into the program folder: from the start it
// offers legal moves for both sides, ply after ply.
TEST(GeneratedLibrary, OffersLegalMovesForBothSides) {
  const fs::path built = fs::path(REDUDE_PROGRAM_DIR) / "olib.lib";
  if (!fs::exists(built)) GTEST_SKIP() << "olib.lib is built with the assets component";
  const fs::path dir = fs::path(REDUDE_TEST_OUTPUT_DIR) / "generated_olib";
  fs::create_directories(dir);
  fs::copy_file(built, dir / "olib.lib", fs::copy_options::overwrite_existing);
  ASSERT_EQ(fs::file_size(dir / "olib.lib") % BookRecordSize, 0u);

  for (unsigned seed = 1; seed <= 40; ++seed) {
    SeededRandom random(seed);
    Warnings warnings;
    TOpeningLibrary library(dir.string());
    library.Hooks = &warnings;
    library.RandomSource = &random;
    library.OpenOpeningLibrary();
    ASSERT_TRUE(library.State.Open);
    TComputerPlayer player;
    for (int ply = 0; ply < 8; ++ply) {
      TMoveRecord move;
      // Zero stands for no move, so a draw that finds nothing is caught below.
      move.From = 0;
      library.ChooseBookMove(true, move);
      ASSERT_NE(move.From, 0) << "seed " << seed << " ply " << ply;
      BookSquareToCell(move);
      const std::string text = player.CellToSquareName(move.From) + player.CellToSquareName(move.To);
      ASSERT_TRUE(player.TryMoveText(text, false)) << text << " seed " << seed << " ply " << ply;
      player.ResetSearchPly();
      // The side is switched by hand so that the next ply is tried for the other colour.
      player.SideToMove = static_cast<int16_t>(-player.SideToMove);
      ASSERT_TRUE(library.State.Open) << "seed " << seed << " ply " << ply;
    }
    EXPECT_TRUE(warnings.texts.empty());
  }
}
