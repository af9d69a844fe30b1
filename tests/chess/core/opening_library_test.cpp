/*
 * Tests the opening library file and the walk through it. The file is a row of 52-byte records,
 * and each entry holds a move, the number of the record that follows it and a flag. Choosing or
 * learning a move reads the record at State.Index and moves on along the link, and a broken or
 * missing link closes the library. The fixture writes such files by hand, while the learning test
 * lets the library write them and follows the result with a second reader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "chess/opening_library.h"

namespace fs = std::filesystem;

namespace {

struct Warnings : TNullGameHooks {
  std::vector<std::string> texts;
  void ShowWarning(const std::string& text) override { texts.push_back(text); }
};

// The fixed seed makes the counts in the drawing test the same on each run with the same standard
// library.
class SeededRandom : public IBookRandom {
 public:
  explicit SeededRandom(unsigned seed) : engine_(seed) {}
  void Randomize() override {}
  int Random(int range) override { return std::uniform_int_distribution<int>(0, range - 1)(engine_); }

 private:
  std::mt19937 engine_;
};

// Gives each test its own empty folder, named after the test, so that no file from an earlier run
// or another test is picked up. The library holds pointers to warnings and random; it is declared
// after them and so is destroyed first.
class OpeningLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(REDUDE_TEST_OUTPUT_DIR) / "olib" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    library = std::make_unique<TOpeningLibrary>(dir.string());
    library->Hooks = &warnings;
    library->RandomSource = &random;
  }
  // Writes the records back to back, replacing the old file. A record's place in the vector is the
  // number that links refer to. The stream closes on return, so the library then sees the complete
  // file.
  void writeFile(const std::vector<TBookRecord>& records) {
    std::ofstream out(dir / "olib.lib", std::ios::binary | std::ios::trunc);
    for (const TBookRecord& r : records) {
      const auto bytes = EncodeBookRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  // Builds a record whose count matches its entries, each given as from, to, next record and flag.
  // Pass at most six entries, the number a record has room for.
  static TBookRecord record(std::vector<TBookEntry> entries, const char* name = "Test") {
    TBookRecord r;
    r.Name = name;
    r.Count = static_cast<uint8_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) r.Entries[i] = entries[i];
    return r;
  }
  // Makes one draw. From is set to 0 first, so a result with From 0 means that the library offered
  // no move. With follow set, State.Index advances to the drawn entry's next record.
  TMoveRecord choose(bool follow = true) {
    TMoveRecord m;
    m.From = 0;
    library->ChooseBookMove(follow, m);
    return m;
  }

  fs::path dir;
  Warnings warnings;
  SeededRandom random{99};
  std::unique_ptr<TOpeningLibrary> library;
};

}  // namespace

TEST(OpeningLibraryFormat, RecordBytesAndSquares) {
  TBookRecord r;
  r.Name = "White openings";
  r.Count = 1;
  r.Entries[0] = {static_cast<uint8_t>(CellToBookSquare(35)), static_cast<uint8_t>(CellToBookSquare(55)),
                  0x1234, 1};
  // Byte 0 is the name length, the name has room up to byte 20, byte 21 is the count, and
  // five-byte entries start at 22.
  const auto b = EncodeBookRecord(r);
  EXPECT_EQ(b[0], 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1]), 14), "White openings");
  EXPECT_EQ(b[21], 1);
  EXPECT_EQ(b[22], 12 * 3 + 5 + 1) << "e2";
  EXPECT_EQ(b[23], 12 * 5 + 5 + 1) << "e4";
  EXPECT_EQ(b[24], 0x34) << "little-endian";
  EXPECT_EQ(b[25], 0x12);
  EXPECT_EQ(b[26], 1);
  EXPECT_EQ(DecodeBookRecord(b), r);
  // Book squares use rows of 12 where cells use rows of 10: cell 10r + c becomes 12r + c + 1. For
  // a1, cell 21, that is 24 + 1 + 1 = 26.
  EXPECT_EQ(CellToBookSquare(21), 26);
  EXPECT_EQ(CellToBookSquare(28), 33);
  EXPECT_EQ(CellToBookSquare(91), 110);
  EXPECT_EQ(CellToBookSquare(98), 117);
  for (int c = 21; c <= 98; ++c)
    if (IsPlayingCell(c)) {
      EXPECT_EQ(BookSquareToCell(CellToBookSquare(c)), c);
    }
}

TEST_F(OpeningLibraryTest, MissingFileBecomesOneEmptyRecord) {
  library->OpenOpeningLibrary();
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(warnings.texts[0], "Opening book olib.lib not found, empty file created");
  EXPECT_TRUE(library->State.Open);
  ASSERT_EQ(fs::file_size(dir / "olib.lib"), 52u);
  std::ifstream in(dir / "olib.lib", std::ios::binary);
  std::array<uint8_t, 52> bytes{};
  in.read(reinterpret_cast<char*>(bytes.data()), 52);
  std::array<uint8_t, 52> expected{};
  expected[0] = 14;
  const std::string name = "White openings";
  std::copy(name.begin(), name.end(), expected.begin() + 1);
  // Unused entries are not all zero: their link is 0xFFFF and their flag 1. The last one, e = 5,
  // starts at byte 47 and ends at 51, which fills the 52 bytes.
  for (int e = 0; e < 6; ++e) {
    expected[22 + e * 5 + 2] = 0xFF;
    expected[22 + e * 5 + 3] = 0xFF;
    expected[22 + e * 5 + 4] = 1;
  }
  EXPECT_EQ(bytes, expected);
  // The first computer move finds nothing and switches the library off.
  const TMoveRecord m = choose();
  EXPECT_EQ(m.From, 0);
  EXPECT_FALSE(library->State.Open);
  EXPECT_EQ(library->State.Index, 65535);
}

TEST_F(OpeningLibraryTest, DrawingFollowsTheFlags) {
  // Record 0: two entries of flag 0, one of flag 1. Record 1: all flag 1.
  writeFile({record({{38, 62, 1, 0}, {39, 63, 1, 0}, {40, 64, 1, 1}}),
             record({{100, 76, 2, 1}, {101, 77, 2, 1}}), record({})});
  std::map<int, int> seen;
  for (int draw = 0; draw < 300; ++draw) {
    library->OpenOpeningLibrary();
    const TMoveRecord m = choose(false);
    ++seen[m.From];
    EXPECT_TRUE(library->State.Open);
  }
  EXPECT_EQ(seen.count(40), 0u) << "the flag-1 entry is never drawn";
  // Two entries share 300 draws, so about 150 each is expected, and the bound of 100 leaves room
  // for chance.
  EXPECT_GT(seen[38], 100);
  EXPECT_GT(seen[39], 100);

  // All flag 1 after a flag-0 entry: off without a move.
  library->OpenOpeningLibrary();
  // This draw takes a flag-0 entry and moves to record 1, where nothing but flag 1 is on offer.
  choose(true);
  EXPECT_EQ(library->State.Index, 1);
  EXPECT_EQ(library->State.LastFlag, 0);
  EXPECT_EQ(choose(true).From, 0);
  EXPECT_FALSE(library->State.Open);

  // All flag 1 after a flag-1 entry: uniform among all.
  writeFile({record({{40, 64, 1, 1}}), record({{100, 76, 2, 1}, {101, 77, 2, 1}}), record({})});
  seen.clear();
  for (int draw = 0; draw < 300; ++draw) {
    library->OpenOpeningLibrary();
    // Acts as if the move before had flag 1, so that the lone flag-1 entry of record 0 may be
    // drawn and lead on to record 1.
    library->State.LastFlag = 1;
    ASSERT_EQ(choose(true).From, 40);
    ++seen[choose(false).From];
  }
  EXPECT_GT(seen[100], 100);
  EXPECT_GT(seen[101], 100);
}

TEST_F(OpeningLibraryTest, FollowingAndLeavingTheChain) {
  writeFile({record({{38, 62, 1, 0}}), record({{101, 77, BookNoRecord, 0}})});
  library->OpenOpeningLibrary();
  TMoveRecord human;
  human.From = 38;
  human.To = 62;
  // Outside learning mode a move found in the record just follows its link, here from record 0 to
  // 1.
  library->LearnBookMove(human);
  EXPECT_TRUE(library->State.Open);
  EXPECT_EQ(library->State.Index, 1);
  // An entry without a next record is still played, then the chain is gone.
  const TMoveRecord m = choose(true);
  EXPECT_EQ(m.From, 101);
  EXPECT_EQ(m.To, 77);
  ASSERT_EQ(warnings.texts.size(), 1u);
  // The literal is split because a hex escape takes in all hex digits after it; unsplit, the "ff"
  // would become part of \xB6.
  EXPECT_EQ(warnings.texts[0], "Er\xC3\xB6" "ffnungsbibliothek: Kettung nicht gefunden!");
  EXPECT_FALSE(library->State.Open);

  // A human move not in the record switches it off.
  library->OpenOpeningLibrary();
  human.From = 39;
  library->LearnBookMove(human);
  EXPECT_FALSE(library->State.Open);
  EXPECT_EQ(choose().From, 0);
  // Switching the option on again re-reads the current index: off again.
  library->ReopenOpeningLibrary();
  EXPECT_FALSE(library->State.Open);
}

TEST_F(OpeningLibraryTest, CorruptRecordsEndTheChain) {
  TBookRecord tooMany = record({{38, 62, 1, 0}});
  // The count is changed afterwards because record() derives it from the entries.
  tooMany.Count = 200;
  struct Case {
    std::vector<TBookRecord> records;
    bool truncate;
  };
  const Case cases[] = {
      {{tooMany}, false},                                       // count above 6 at the start
      {{record({{38, 62, 1, 0}}), tooMany}, false},             // ... behind a link
      {{record({{38, 62, 40000, 0}})}, false},                  // a link past the end
      {{record({{38, 62, 1, 0}}), record({{1, 2, 0, 0}})}, true},  // a cut last record
  };
  for (const Case& c : cases) {
    writeFile(c.records);
    // Two records take 104 bytes; cutting to 82 leaves the first whole and the second with 30 of
    // its 52 bytes.
    if (c.truncate) fs::resize_file(dir / "olib.lib", 52 + 30);
    warnings.texts.clear();
    library->OpenOpeningLibrary();
    TMoveRecord m = choose(true);
    // Depending on the case the chain breaks at the first or the second step, so a second draw is
    // made just when the library is still open.
    if (library->State.Open) m = choose(true);
    EXPECT_FALSE(library->State.Open);
    ASSERT_FALSE(warnings.texts.empty());
    EXPECT_EQ(warnings.texts.back(), "Er\xC3\xB6" "ffnungsbibliothek: Kettung nicht gefunden!");
    // A human move into the corrupt record also ends it without harm.
    library->OpenOpeningLibrary();
    TMoveRecord human;
    human.From = 38;
    human.To = 62;
    library->LearnBookMove(human);
    // The first move may lead from a good record into the bad one, so it takes a second move to
    // read that one.
    library->LearnBookMove(human);
    EXPECT_FALSE(library->State.Open);
  }
}

TEST_F(OpeningLibraryTest, LearningWritesRecordsThatReadBack) {
  library->OpenOpeningLibrary();
  const std::vector<std::vector<std::pair<int, int>>> lines = {
      {{38, 62}, {98, 74}, {31, 43}},  // three moves
      {{38, 62}, {99, 75}},            // shares the first
      {{39, 63}},
  };
  for (const auto& line : lines) {
    // Opening again returns to record 0, so each line is learned from the start. Learn is set
    // after opening, and in this mode unknown moves extend the file instead of closing the
    // library.
    library->OpenOpeningLibrary();
    library->State.Learn = true;
    library->State.DefaultFlag = 0;
    for (auto [from, to] : line) {
      TMoveRecord m;
      m.From = static_cast<int16_t>(from);
      m.To = static_cast<int16_t>(to);
      library->LearnBookMove(m);
      ASSERT_TRUE(library->State.Open);
    }
  }
  EXPECT_EQ(fs::file_size(dir / "olib.lib") % 52, 0u);
  // Every line can now be followed from record 0 by the reader.
  for (const auto& line : lines) {
    // A new object has nothing in memory from the learning, so it proves what reached the file.
    TOpeningLibrary reader(dir.string());
    reader.OpenOpeningLibrary();
    for (auto [from, to] : line) {
      ASSERT_TRUE(reader.ReadCurrentBookRecord());
      // A link is an unsigned 16-bit number, so -1 can't be one and marks a move that was not
      // found.
      int next = -1;
      for (int e = 0; e < reader.Current.Count; ++e)
        if (reader.Current.Entries[e].From == from && reader.Current.Entries[e].To == to)
          next = reader.Current.Entries[e].Next;
      ASSERT_GE(next, 0) << from << "-" << to;
      ASSERT_NE(next, BookNoRecord);
      reader.State.Index = static_cast<uint16_t>(next);
    }
  }
  TOpeningLibrary reader(dir.string());
  reader.OpenOpeningLibrary();
  ASSERT_TRUE(reader.ReadCurrentBookRecord());
  // Three lines have two different first moves, as 38-62 is shared and must not be stored twice.
  EXPECT_EQ(reader.Current.Count, 2);
  // Closing while learning says so.
  warnings.texts.clear();
  library->CloseOpeningLibrary();
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(warnings.texts[0], "Opening book learning stopped!");
}

TEST_F(OpeningLibraryTest, UnopenableFileGivesTheMessage) {
  // A folder in the file's place exists but cannot be opened as the library.
  fs::create_directories(dir / "olib.lib");
  library->OpenOpeningLibrary();
  ASSERT_EQ(warnings.texts.size(), 1u);
  // rfind with position 0 tests for a prefix. The rest is the system's own error text, which
  // differs by platform, so it need only be present.
  EXPECT_EQ(warnings.texts[0].rfind("Error reading Op.book IOERROR:", 0), 0u) << warnings.texts[0];
  EXPECT_GT(warnings.texts[0].size(), std::string("Error reading Op.book IOERROR:").size());
  EXPECT_FALSE(library->State.Open);
  EXPECT_TRUE(fs::is_directory(dir / "olib.lib")) << "nothing is changed";
  EXPECT_EQ(choose().From, 0);
  library->ReopenOpeningLibrary();
  ASSERT_EQ(warnings.texts.size(), 2u);
  EXPECT_EQ(warnings.texts[1].rfind("Error at reopening OpLib. IOERROR:", 0), 0u);
}
