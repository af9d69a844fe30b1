/*
 * Reads, follows and extends a book of chess moves kept as fixed-size records in one file.
 * State.Index names the record in use and Current holds its decoded copy; choosing a move with
 * follow set, or learning a played one, moves Index along the entry's Next link and refreshes
 * Current. Moves are held in library squares, which the conversion functions translate to and from
 * board cells. A record that cannot be read or written while a game is followed ends in
 * CloseOpeningLibrary, which also forgets the position.
 */
#include "chess/opening_library.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/base/paths.h"

namespace {

// The literal is split because the f after \xB6 would otherwise be read as another hex digit.
const char* const ChainBrokenText = "Er\xC3\xB6" "ffnungsbibliothek: Kettung nicht gefunden!";
const char* const ReadErrorText = "Error reading Op.book IOERROR:";
const char* const ReopenErrorText = "Error at reopening OpLib. IOERROR:";
const char* const LearningStoppedText = "Opening book learning stopped!";

class TClockRandom : public IBookRandom {
 public:
  void Randomize() override {
    engine_.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  int Random(int range) override {
    // The distribution needs a lower bound no higher than its upper one, which a range of 0 would
    // violate.
    if (range <= 1) return 0;
    return std::uniform_int_distribution<int>(0, range - 1)(engine_);
  }

 private:
  std::mt19937 engine_{12345};
};

// A stream can fail without setting errno; 5 then stands in, so a failure is not reported as 0.
// Callers clear errno first to keep out an older value.
int ioError() { return errno != 0 ? errno : 5; }

}  // namespace

// Layout: name length at 0, name at 1 to 20, Count at 21, then six entries of five bytes from 22,
// which ends at 52. Longer names are cut and unused name bytes stay zero.
std::array<uint8_t, BookRecordSize> EncodeBookRecord(const TBookRecord& r) {
  std::array<uint8_t, BookRecordSize> b{};
  const std::size_t len = std::min<std::size_t>(r.Name.size(), 20);
  b[0] = static_cast<uint8_t>(len);
  for (std::size_t i = 0; i < len; ++i) b[1 + i] = static_cast<uint8_t>(r.Name[i]);
  b[21] = r.Count;
  for (std::size_t e = 0; e < 6; ++e) {
    const TBookEntry& x = r.Entries[e];
    const std::size_t o = 22 + e * 5;
    b[o] = x.From;
    b[o + 1] = x.To;
    // Low byte first: a Next of 258 is stored as 2, 1.
    b[o + 2] = static_cast<uint8_t>(x.Next & 0xFF);
    b[o + 3] = static_cast<uint8_t>(x.Next >> 8);
    b[o + 4] = x.Flag;
  }
  return b;
}

TBookRecord DecodeBookRecord(const std::array<uint8_t, BookRecordSize>& b) {
  TBookRecord r;
  // Limits a wrong length byte so that the name cannot run into Count. Count itself is checked in
  // ReadCurrentBookRecord.
  const std::size_t len = std::min<std::size_t>(b[0], 20);
  r.Name.assign(reinterpret_cast<const char*>(b.data() + 1), len);
  r.Count = b[21];
  for (std::size_t e = 0; e < 6; ++e) {
    const std::size_t o = 22 + e * 5;
    TBookEntry& x = r.Entries[e];
    x.From = b[o];
    x.To = b[o + 1];
    x.Next = static_cast<uint16_t>(b[o + 2] | (b[o + 3] << 8));
    x.Flag = b[o + 4];
  }
  return r;
}

// Cell 34 becomes 12 * 3 + 4 + 1 = 41; back again, 41 / 12 is 3 and 41 % 12 - 1 is 4, giving 34.
int CellToBookSquare(int cell) { return 12 * (cell / 10) + cell % 10 + 1; }
int BookSquareToCell(int square) { return (square / 12) * 10 + square % 12 - 1; }
void CellToBookSquare(TMoveRecord& m) {
  m.From = static_cast<int16_t>(CellToBookSquare(m.From));
  m.To = static_cast<int16_t>(CellToBookSquare(m.To));
}
void BookSquareToCell(TMoveRecord& m) {
  m.From = static_cast<int16_t>(BookSquareToCell(m.From));
  m.To = static_cast<int16_t>(BookSquareToCell(m.To));
}

TOpeningLibrary& OpeningLibrary() {
  static TOpeningLibrary library;
  return library;
}

TOpeningLibrary::TOpeningLibrary(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) folder_ = ProgramDir();
  State.Index = 0;
}

IBookRandom& TOpeningLibrary::random() {
  // One generator per thread, used only while no RandomSource is set.
  static thread_local TClockRandom clock;
  return RandomSource ? *RandomSource : clock;
}

bool TOpeningLibrary::openFile(int& error) {
  if (file_.is_open()) file_.close();
  file_.clear();
  errno = 0;
  // Opening for both reading and writing does not create a missing file; OpenOpeningLibrary relies
  // on that failure to notice it.
  file_.open(FileName(), std::ios::in | std::ios::out | std::ios::binary);
  if (!file_.is_open()) {
    error = ioError();
    return false;
  }
  return true;
}

// Counts whole records only: 130 bytes give 2. It moves the file position, so readers and writers
// must seek afterwards.
int TOpeningLibrary::RecordCount() {
  if (!file_.is_open()) return 0;
  file_.clear();
  file_.seekg(0, std::ios::end);
  const std::streamoff size = file_.tellg();
  return size > 0 ? static_cast<int>(size / BookRecordSize) : 0;
}

// An index equal to RecordCount lengthens the file by one record. The flush brings a write error
// to light here, while the caller can still react.
bool TOpeningLibrary::writeRecord(int index, const TBookRecord& record, int& error) {
  const auto bytes = EncodeBookRecord(record);
  file_.clear();
  errno = 0;
  file_.seekp(static_cast<std::streamoff>(index) * BookRecordSize);
  file_.write(reinterpret_cast<const char*>(bytes.data()), BookRecordSize);
  file_.flush();
  if (!file_) {
    error = ioError();
    return false;
  }
  return true;
}

void TOpeningLibrary::OpenOpeningLibrary() {
  State = TOpenLibState{};
  int error = 0;
  if (!openFile(error)) {
    std::error_code ec;
    if (!std::filesystem::exists(FileName(), ec)) {
      Hooks->ShowWarning("Opening book olib.lib not found, empty file created");
      {
        // The inner block closes this stream before openFile opens the same file.
        std::ofstream create(FileName(), std::ios::binary | std::ios::trunc);
      }
      TBookRecord first;
      first.Name = "White openings";
      for (TBookEntry& e : first.Entries) e = TBookEntry{0, 0, BookNoRecord, State.DefaultFlag};
      // A file that cannot be created or written is reported like a failed write.
      if (!openFile(error) || !writeRecord(0, first, error)) {
        Hooks->ShowWarning(ReadErrorText + std::to_string(error));
        CloseOpeningLibrary();
        return;
      }
    } else {
      Hooks->ShowWarning(ReadErrorText + std::to_string(error));
      CloseOpeningLibrary();
      return;
    }
  }
  State.Index = 0;
  ReadCurrentBookRecord();
  State.Open = true;
  random().Randomize();
}

// State.Index must name a record beforehand: CloseOpeningLibrary leaves it at BookNoRecord, and
// the read at the end would then close the library again.
void TOpeningLibrary::ReopenOpeningLibrary() {
  if (State.Open) return;
  int error = 0;
  if (!openFile(error)) {
    Hooks->ShowWarning(ReopenErrorText + std::to_string(error));
    CloseOpeningLibrary();
    return;
  }
  State.Open = true;
  ReadBookRecordOrClose();
}

// Current changes only on success. corrupt_ tells a record with an impossible Count from the other
// failures, so callers can warn about that case alone.
bool TOpeningLibrary::ReadCurrentBookRecord() {
  corrupt_ = false;
  if (!file_.is_open() || State.Index == BookNoRecord || RecordCount() <= State.Index) return false;
  std::array<uint8_t, BookRecordSize> bytes{};
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(State.Index) * BookRecordSize);
  file_.read(reinterpret_cast<char*>(bytes.data()), BookRecordSize);
  if (!file_ || file_.gcount() != BookRecordSize) return false;
  const TBookRecord record = DecodeBookRecord(bytes);
  // More than six entries cannot be: the chain ends here.
  if (record.Count > 6) {
    corrupt_ = true;
    return false;
  }
  Current = record;
  return true;
}

void TOpeningLibrary::ReadBookRecordOrClose() {
  if (!ReadCurrentBookRecord()) CloseOpeningLibrary();
}

void TOpeningLibrary::ChooseBookMove(bool follow, TMoveRecord& move) {
  if (!ReadCurrentBookRecord()) {
    if (corrupt_) Hooks->ShowWarning(ChainBrokenText);
    CloseOpeningLibrary();
    return;
  }
  random().Randomize();
  const int count = Current.Count;
  if (count == 0) {
    CloseOpeningLibrary();
    return;
  }
  bool anyZero = false;
  for (int e = 0; e < count; ++e)
    if (Current.Entries[e].Flag == 0) anyZero = true;
  // After an entry with Flag 0, the line goes on only through another entry with Flag 0; if there
  // is none, the library closes and move stays as passed.
  if (State.LastFlag == 0 && !anyZero) {
    CloseOpeningLibrary();
    return;
  }
  int r;
  // Draws 0 to count and repeats on 0, leaving 1 to count. If some entry has Flag 0, those with
  // Flag 1 are redrawn too: flags 1, 0, 0 leave only the second and third.
  do {
    r = random().Random(count + 1);
  } while (r == 0 || (anyZero && Current.Entries[r - 1].Flag == 1));
  const TBookEntry entry = Current.Entries[r - 1];
  move.From = entry.From;
  move.To = entry.To;
  if (follow) {
    State.Index = entry.Next;
    State.LastFlag = entry.Flag;
  }
  // move is already filled in, so it still stands when the next record cannot be read and the
  // library closes.
  if (!ReadCurrentBookRecord()) {
    Hooks->ShowWarning(ChainBrokenText);
    CloseOpeningLibrary();
  }
}

// On success Index and Current already belong to the new record, so callers must save the parent
// and its index first.
bool TOpeningLibrary::appendEmptyRecord(const std::string& name, int& newIndex) {
  TBookRecord blank;
  blank.Name = name;
  for (TBookEntry& e : blank.Entries) e = TBookEntry{0, 0, BookNoRecord, State.DefaultFlag};
  newIndex = RecordCount();
  int error = 0;
  // 65535 means no record, so 65534 is the highest index that can be used.
  if (newIndex >= BookNoRecord || !writeRecord(newIndex, blank, error)) return false;
  State.Index = static_cast<uint16_t>(newIndex);
  Current = blank;
  return true;
}

// A known move is followed, an unknown one is added while Learn is set and fewer than six entries
// are in use, and otherwise the library closes.
void TOpeningLibrary::LearnBookMove(const TMoveRecord& move) {
  if (!State.Open) return;
  if (!ReadCurrentBookRecord()) {
    if (corrupt_) Hooks->ShowWarning(ChainBrokenText);
    CloseOpeningLibrary();
    return;
  }
  int found = -1;
  for (int e = 0; e < Current.Count; ++e)
    if (Current.Entries[e].From == move.From && Current.Entries[e].To == move.To) {
      found = e;
      break;
    }
  int error = 0;
  if (found >= 0) {
    TBookEntry& entry = Current.Entries[found];
    State.LastFlag = entry.Flag;
    if (State.Learn && entry.Next == BookNoRecord) {
      // The new record is linked from the entry, so what is learnt stays reachable.
      const int here = State.Index;
      TBookRecord parent = Current;
      int added = 0;
      // The record is appended before the parent links to it, so a failed append leaves no link to
      // a missing record.
      if (!appendEmptyRecord(parent.Name, added)) {
        CloseOpeningLibrary();
        return;
      }
      parent.Entries[found].Next = static_cast<uint16_t>(added);
      if (!writeRecord(here, parent, error)) CloseOpeningLibrary();
      return;
    }
    // Without Learn, a Next of BookNoRecord makes the read fail, and the library closes without a
    // warning.
    State.Index = entry.Next;
    if (!ReadCurrentBookRecord()) {
      if (corrupt_) Hooks->ShowWarning(ChainBrokenText);
      CloseOpeningLibrary();
    }
    return;
  }
  if (State.Learn && Current.Count < 6) {
    const int here = State.Index;
    // Rewriting the parent does not lengthen the file, so the append below lands on this index:
    // with 10 records, next is 10 and so is the new record.
    const int next = RecordCount();
    if (next >= BookNoRecord) {
      CloseOpeningLibrary();
      return;
    }
    TBookRecord parent = Current;
    parent.Entries[parent.Count] = TBookEntry{static_cast<uint8_t>(move.From),
                                              static_cast<uint8_t>(move.To),
                                              static_cast<uint16_t>(next), State.DefaultFlag};
    ++parent.Count;
    int added = 0;
    if (!writeRecord(here, parent, error) || !appendEmptyRecord(parent.Name, added)) {
      CloseOpeningLibrary();
      return;
    }
    return;
  }
  CloseOpeningLibrary();
}

// Calling it again is harmless: Learn is off by then, so the warning is not repeated.
void TOpeningLibrary::CloseOpeningLibrary() {
  State.Index = BookNoRecord;
  State.Open = false;
  if (State.Learn) {
    Hooks->ShowWarning(LearningStoppedText);
    State.Learn = false;
  }
  if (file_.is_open()) file_.close();
  file_.clear();
}
