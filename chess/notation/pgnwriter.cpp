// TNotation::WritePGN: the header as tag lines and the laid-out game text in
// PGN conventions (English letters, parentheses, NAGs, lines of about 80).
#include "chess/fen.h"
#include "chess/notation/notation.h"
#include "platform/vcl/clipboard.h"

namespace {

// Tag values are written with quotes and backslashes escaped.
QString Escaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Only the value is escaped; the name goes out as given. A value of a"b becomes a\"b between the
// enclosing quotes.
QString TagLine(const char* name, const QString& value) {
  return QStringLiteral("[") + QLatin1String(name) + QStringLiteral(" \"") + Escaped(value) + QStringLiteral("\"]");
}

QString OrUnknown(const std::string& s) { return s.empty() ? QStringLiteral("?") : QString::fromStdString(s); }

QString DateText(int year, int month, int day) {
  auto two = [](int v) { return (v < 10 ? QStringLiteral("0") : QString()) + QString::number(v); };
  return (year == 0 ? QStringLiteral("????.") : QString::number(year) + '.') +
         (month == 0 ? QStringLiteral("??.") : two(month) + '.') + (day == 0 ? QStringLiteral("??") : two(day));
}

}  // namespace

// One pass over the laid-out text with two modes: comments in braces keep their letters and
// brackets, while outside them piece letters, variation brackets and evaluation marks are
// translated. Lines break only at a space once more than 80 characters have been put, so a line
// can run past 80.
QString TNotation::ConvertMoveText(const QString& t) const {
  QString r;
  int count = 0;  // characters since the last line break
  const int n = t.length();
  r.reserve(n + n / 4 + 16);  // NAGs and line breaks make it a little longer
  auto put = [&](QChar c) {
    r += c;
    ++count;
  };
  auto lineBreak = [&] {
    r += '\n';
    count = 0;
  };
  // Leaves k on the next character to handle, so callers continue instead of reaching the ++k at
  // the end of the loop.
  auto skipLineFeeds = [&](int& k) {
    ++k;
    while (k < n && (t[k] == ' ' || t[k] == '\n')) ++k;
  };
  int k = 0;
  while (k < n) {
    QChar c = t[k];
    // Copies up to and including the closing brace; a comment that is never closed runs to the end
    // of the text.
    if (c == '{') {
      put(c);
      ++k;
      while (k < n) {
        QChar d = t[k];
        if (d == '\n') {
          skipLineFeeds(k);
          continue;
        }
        // A carriage return counts as a space, so a CR LF inside a comment shrinks to one space at
        // most, as repeated spaces are dropped below.
        if (d == '\r') d = ' ';
        if (d == ' ') {
          if (r.endsWith(' ')) {
            ++k;
            continue;
          }
          // No break before an opening bracket, which would otherwise stand first on a line, where
          // a PGN tag begins.
          if (count > 80 && !(k + 1 < n && t[k + 1] == '[')) {
            lineBreak();
            ++k;
            continue;
          }
        }
        put(d);
        ++k;
        if (d == '}') break;
      }
      continue;
    }
    switch (c.unicode()) {
      case 'L': put('B'); break;
      case 'D': put('Q'); break;
      case 'S': put('N'); break;
      case 'T': put('R'); break;
      case '[': put('('); break;
      case ']': put(')'); break;
      case '\r': put(' '); break;
      case '\n':
        skipLineFeeds(k);
        continue;
      case '!':
      case '?': {
        if (k == n - 1) {
          put(c);
          break;
        }
        QString two = t.mid(k, 2);
        QString nag;
        if (two == QStringLiteral("!!")) nag = QStringLiteral("$3");
        else if (two == QStringLiteral("!?")) nag = QStringLiteral("$5");
        else if (two == QStringLiteral("??")) nag = QStringLiteral("$4");
        else if (two == QStringLiteral("?!")) nag = QStringLiteral("$6");
        // Steps over the first of the two marks; the shared ++k passes the second. Sf3!? thus
        // becomes Nf3 $5.
        if (!nag.isEmpty()) {
          ++k;
        } else {
          nag = c == '!' ? QStringLiteral("$1") : QStringLiteral("$2");
        }
        put(' ');
        for (QChar g : nag) put(g);
        break;
      }
      case ' ':
        if (count > 80) {
          lineBreak();
          break;
        }
        put(c);
        break;
      default:
        put(c);
        break;
    }
    ++k;
  }
  return r;
}

int TNotation::WritePGN(bool toClipboard, QString& text) {
  const TEventData& h = partie_.header;
  QStringList lines;
  lines << TagLine("Event", OrUnknown(h.Event)) << TagLine("Site", OrUnknown(h.Site));
  QString date = DateText(h.Year, h.Month, h.Day);
  if (date != QStringLiteral("????.??.??")) lines << TagLine("Date", date);
  if (h.Round != 0) lines << TagLine("Round", QString::number(h.Round));
  lines << TagLine("White", OrUnknown(h.White)) << TagLine("Black", OrUnknown(h.Black))
        << TagLine("Result", QString::fromStdString(h.Result));
  if (h.WhiteElo != 0) lines << TagLine("WhiteElo", QString::number(h.WhiteElo));
  if (h.BlackElo != 0) lines << TagLine("BlackElo", QString::number(h.BlackElo));
  if (!h.ECO.empty()) lines << TagLine("ECO", QString::fromStdString(h.ECO));
  if (!h.Annotator.empty()) lines << TagLine("Annotator", QString::fromStdString(h.Annotator));
  // Without these tags a reader would play the moves from the ordinary start position.
  if (partie_.startBoard != StartBoard || partie_.startState.SideToMove != 1) {
    lines << TagLine("SetUp", QStringLiteral("1"));
    lines << TagLine("FEN", QString::fromStdString(BoardToFEN(partie_.startBoard, partie_.startState,
                                                              partie_.startMoveNumber, false)));
  }
  QString eventDate = DateText(h.EventYear, h.EventMonth, h.EventDay);
  if (eventDate != QStringLiteral("????.??.??")) lines << TagLine("EventDate", eventDate);
  // Cuts before escaping, so no escape pair is split: 320 characters give pieces of 150, 150 and
  // 20 under the same tag name. An empty value writes no line.
  auto pieces = [&](const char* name, const std::string& value) {
    QString v = QString::fromStdString(value);
    for (int at = 0; at < v.length(); at += 150) lines << TagLine(name, v.mid(at, 150));
  };
  pieces("MetaKeywords", h.MetaKeywords);
  pieces("MetaDescription", h.MetaDescription);
  // These lines are written unchanged, so they must already be complete, escaped tag lines.
  if (h.OtherTags)
    for (const std::string& line : h.OtherTags->Lines()) lines << QString::fromStdString(line);
  // The empty line separates the tags from the move text.
  lines << QString();

  QString moves = text_;
  // The heading inside the laid-out text is dropped, since its data has gone out as tags and would
  // otherwise pass through the letter conversion.
  if (ueberschrift_) moves = moves.mid(headerLength_);
  QStringList pieceLines = ConvertMoveText(moves).split('\n');
  // A break at the very end, or an empty text, leaves an empty last piece.
  if (!pieceLines.isEmpty() && pieceLines.last().isEmpty()) pieceLines.removeLast();
  lines << pieceLines;

  QString out;
  // Two extra characters per line for CR LF, so the reserve fits the whole text.
  qsizetype length = 0;
  for (const QString& l : lines) length += l.size() + 2;
  out.reserve(length);
  for (const QString& l : lines) {
    out += l;
    out += QLatin1String("\r\n");
  }
  if (toClipboard)
    vcl::ClipboardSetText(out);
  else
    text = out;
  return 0;
}

int TNotation::GetPGNText(QString& text) {
  text.clear();
  return WritePGN(false, text);
}

void TNotation::CopyPGNToClipboard() {
  QString unused;
  WritePGN(true, unused);
}
