/*
 * Turns the text of PGN tag lines into the fields of a TEventData, and offers a cheap test of
 * whether a file looks like PGN at all. ParseTagLine is called once per line: it matches the tag
 * name, takes the quoted text through TagValue and converts it with the small helpers, which yield
 * 0 or empty text instead of failing. Results build up in the caller's header, so ClearGameHeader
 * has to run between two games. The tag list is reached through a pointer the header does not own.
 */
#include "chess/pgn_header.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void TTagList::Add(const std::string& line) {
  if (!Sorted) {
    // An unsorted list keeps reading order and does not look at IgnoreDuplicates.
    lines_.push_back(line);
    return;
  }
  // The binary search needs lines already in order, so Sorted must be set before the first line is
  // added. An equal line, if there is one, sits exactly at the position found.
  auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
  if (IgnoreDuplicates && it != lines_.end() && *it == line) return;
  lines_.insert(it, line);
}

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A decimal integer of the whole text, or 0.
int number(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty()) return 0;
  // A lone sign has no digits after it and counts as no number.
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return 0;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return 0;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  // "3000000000" fits a long long but not an int, so it gives 0 like any other unusable text.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int>(v);
}

// Copy(s, from, count) with from counted from 1, tolerant of short texts.
std::string copy(const std::string& s, std::size_t from, std::size_t count) {
  if (from < 1 || from > s.size()) return {};
  return s.substr(from - 1, count);
}

void parseDate(const std::string& v, int& year, int& month, int& day) {
  year = number(copy(v, 1, 4));
  month = number(copy(v, 6, 2));
  day = number(copy(v, 9, 2));
}

std::string unlessUnknown(const std::string& v) { return v == "?" ? std::string() : v; }

}  // namespace

void ClearGameHeader(TEventData& header) {
  // The assignment below sets OtherTags to null, so the pointer is saved first and put back
  // afterwards.
  TTagList* tags = header.OtherTags;
  header = TEventData{};
  header.OtherTags = tags;
  if (tags) tags->Clear();
}

std::string TagValue(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return line.substr(open + 1);
  return line.substr(open + 1, close - open - 1);
}

void ParseTagLine(TEventData& h, const std::string& line) {
  const std::string head = upper(line);
  // The space after the name makes the match exact: "[EVENT " does not match "[EVENTDATE ...". The
  // order of the tests below therefore does not matter.
  auto is = [&head](const char* name) {
    const std::string tag = std::string("[") + name + " ";
    return head.compare(0, tag.size(), tag) == 0;
  };
  const std::string v = TagValue(line);

  if (is("EVENT")) {
    h.Event = unlessUnknown(v);
  } else if (is("SITE")) {
    h.Site = unlessUnknown(v);
  } else if (is("WHITE")) {
    h.White = unlessUnknown(v);
  } else if (is("BLACK")) {
    h.Black = unlessUnknown(v);
  } else if (is("ANNOTATOR")) {
    h.Annotator = v;
  } else if (is("RESULT")) {
    h.Result = v;
  } else if (is("WHITEELO")) {
    h.WhiteElo = number(v);
  } else if (is("BLACKELO")) {
    h.BlackElo = number(v);
  } else if (is("PLYCOUNT")) {
    // A negative count means nothing: no moves.
    const int n = number(v);
    h.MoveCount = n > 0 ? n / 2 + 1 : 0;
  } else if (is("DATE")) {
    parseDate(v, h.Year, h.Month, h.Day);
  } else if (is("ROUND")) {
    h.Round = number(v);
  } else if (is("ECO")) {
    h.ECO = v;
  } else if (is("FEN")) {
    h.FEN = v;
  } else if (is("METAKEYWORDS")) {
    // Meta texts are appended, so repeated lines add up within one game.
    h.MetaKeywords += v;
  } else if (is("METADESCRIPTION")) {
    h.MetaDescription += v;
  } else if (is("SETUP")) {
    // nothing to keep
  } else if (is("EVENTDATE")) {
    parseDate(v, h.EventYear, h.EventMonth, h.EventDay);
  } else if (is("TIMECONTROL")) {
    const std::size_t plus = v.find('+');
    // "300+5" gives base 300 and increment 5. A value without '+' leaves both fields as they were.
    if (plus != std::string::npos) {
      h.TimeControlBase = number(v.substr(0, plus));
      h.TimeControlIncrement = number(v.substr(plus + 1));
    }
  } else if (h.OtherTags) {
    h.OtherTags->Add(line);
  }
}

bool IsPGNFile(const std::string& fileName) {
  std::error_code ec;
  // The error_code overload reports a bad path as false instead of throwing.
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::string line;
  int count = 0;
  bool anyNonEmpty = false;
  bool lastIsEvent = false;
  while (count < 1000 && std::getline(in, line)) {
    // Binary mode keeps the '\r' of CRLF files. Without this step a blank line there would count
    // as text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++count;
    if (!line.empty()) anyNonEmpty = true;
    lastIsEvent = line.find("[Event ") != std::string::npos;
    if (lastIsEvent) break;
  }
  if (in.bad()) return false;
  return lastIsEvent || count == 0 || !anyNonEmpty;
}

int PercentOf(int part, int whole) {
  if (whole == 0) return 0;
  // Working in double keeps part * 100 from overflowing an int; 2 of 3 gives 66.
  return static_cast<int>(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}
