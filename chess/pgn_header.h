// The header of a PGN game (its tag lines) and the helpers that read it.
#pragma once

#include <string>
#include <vector>

// A list of whole tag lines. The holder of a TEventData owns it; the notation
// keeps it sorted and without duplicates, the game list keeps it as read.
class TTagList {
 public:
  bool Sorted = false;
  bool IgnoreDuplicates = false;

  void Add(const std::string& line);
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

struct TEventData {
  std::string White = "N.N.";
  std::string Black = "N.N.";
  std::string Event;
  std::string Annotator;
  std::string Site;
  std::string Result = "*";
  std::string ECO;
  int Year = 0, Month = 0, Day = 0;
  int Round = 0;
  int WhiteElo = 0, BlackElo = 0;
  int MoveCount = 0;  // PlyCount div 2 + 1
  int EventYear = 0, EventMonth = 0, EventDay = 0;
  std::string FEN;
  int TimeControlBase = 0, TimeControlIncrement = 0;
  std::string MetaDescription;
  std::string MetaKeywords;
  TTagList* OtherTags = nullptr;  // not owned; may be null
};

// Resets every field; empties OtherTags but keeps the list object.
void ClearGameHeader(TEventData& header);
// Text after the first '"' up to the next '"' or the end; empty without '"'.
std::string TagValue(const std::string& line);
// Stores one tag line; unknown tags go whole into OtherTags.
void ParseTagLine(TEventData& header, const std::string& line);
// True when the file's first "[Event " line comes within 1000 lines, or the
// file holds no non-empty line. False for a missing or unreadable file.
bool IsPGNFile(const std::string& fileName);
// part x 100 / whole, truncated; 0 when whole is 0.
int PercentOf(int part, int whole);
