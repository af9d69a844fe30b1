// The opening library olib.lib: positions with up to six continuations, each
// linking to the record of the position it leads to.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "chess/game_hooks.h"
#include "chess/player.h"

// One 52-byte record as it lies in the file (little-endian next fields).
struct TBookEntry {
  uint8_t From = 0;       // library square 12 x (rank + 1) + file + 1
  uint8_t To = 0;
  uint16_t Next = 65535;  // record after this move; 65535 none
  uint8_t Flag = 0;       // 0 or 1, see ChooseBookMove
  friend bool operator==(const TBookEntry&, const TBookEntry&) = default;
};

struct TBookRecord {
  std::string Name;  // at most 20 characters
  uint8_t Count = 0;  // entries in use, 0..6
  std::array<TBookEntry, 6> Entries{};
  friend bool operator==(const TBookRecord&, const TBookRecord&) = default;
};

constexpr int BookRecordSize = 52;
constexpr uint16_t BookNoRecord = 65535;

// 52 bytes, field by field.
std::array<uint8_t, BookRecordSize> EncodeBookRecord(const TBookRecord& record);
TBookRecord DecodeBookRecord(const std::array<uint8_t, BookRecordSize>& bytes);

// Cells and library squares (from and to of the record).
int CellToBookSquare(int cell);
int BookSquareToCell(int square);
void CellToBookSquare(TMoveRecord& move);
void BookSquareToCell(TMoveRecord& move);

struct TOpenLibState {
  bool Open = false;
  uint8_t LastFlag = 0;
  bool Learn = false;
  uint8_t DefaultFlag = 1;
  uint16_t Index = 0;
};

// The random source of the choice; the default is seeded from the clock.
class IBookRandom {
 public:
  virtual ~IBookRandom() = default;
  virtual void Randomize() = 0;
  // Uniform in 0 .. range - 1.
  virtual int Random(int range) = 0;
};

class TOpeningLibrary {
 public:
  // folder: where olib.lib lives (the program folder); empty: ProgramDir().
  explicit TOpeningLibrary(std::string folder = {});

  TOpenLibState State;
  TBookRecord Current;
  IGameHooks* Hooks = &NullGameHooks();
  IBookRandom* RandomSource = nullptr;  // null: the clock-seeded default

  std::string FileName() const { return folder_ + "/olib.lib"; }

  void OpenOpeningLibrary();
  void ReopenOpeningLibrary();
  bool ReadCurrentBookRecord();
  void ReadBookRecordOrClose();
  // Leaves move as passed when the library has no move to give.
  void ChooseBookMove(bool follow, TMoveRecord& move);
  // from and to in library squares.
  void LearnBookMove(const TMoveRecord& move);
  void CloseOpeningLibrary();

  int RecordCount();

 private:
  bool openFile(int& error);
  bool writeRecord(int index, const TBookRecord& record, int& error);
  bool appendEmptyRecord(const std::string& name, int& newIndex);
  IBookRandom& random();

  std::string folder_;
  std::fstream file_;
  bool corrupt_ = false;  // the last read met a record that cannot be right
};

// The game's library (program folder).
TOpeningLibrary& OpeningLibrary();
