// pgn_roundtrip FILE: reads every game of a PGN file into the notation, writes
// it back and reads that again; prints the games that failed (index and
// message), the time, and last "N games read, M failed".
// With --print the written text of every game goes to standard output.
#include <QApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "chess/notation/notation.h"

namespace {

// The texts of the games of a file: a tag line after move text starts a game.
QStringList SplitGames(const QString& text) {
  QStringList games;
  QString current;
  bool inMoves = false;
  for (const QString& line : text.split('\n')) {
    QString trimmed = line.trimmed();
    bool tag = trimmed.startsWith('[');
    if (tag && inMoves) {
      games << current;
      current.clear();
      inMoves = false;
    }
    if (!tag && !trimmed.isEmpty()) inMoves = true;
    current += line + '\n';
  }
  if (!current.trimmed().isEmpty()) games << current;
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = nullptr;
  bool print = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--print") == 0)
      print = true;
    else
      file = argv[i];
  }
  if (!file) {
    std::fprintf(stderr, "usage: pgn_roundtrip [--print] FILE\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QFile f(QString::fromLocal8Bit(file));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", file);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  QStringList games = SplitGames(DecodePGNBytes(f.readAll()));

  TNotation first, second;
  first.SetEnglish(true);
  second.SetEnglish(true);
  QString error;
  first.OnError = [&](TNotation*, const QString& m) { if (error.isEmpty()) error = m; };
  second.OnError = first.OnError;
  int failed = 0;
  double readMs = 0, writeMs = 0;
  for (int k = 0; k < games.size(); ++k) {
    error.clear();
    auto t0 = std::chrono::steady_clock::now();
    first.LoadPGN(games[k]);
    auto t1 = std::chrono::steady_clock::now();
    QString written;
    first.GetPGNText(written);
    auto t2 = std::chrono::steady_clock::now();
    readMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    writeMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    if (print) std::printf("%s\n", written.toUtf8().constData());
    QString message = error;
    if (message.isEmpty()) {
      second.LoadPGN(written);
      if (!error.isEmpty())
        message = "written text not readable: " + error;
      else if (!SameLines(first.RootLine(), second.RootLine()) ||
               first.Partiedaten().gameComment != second.Partiedaten().gameComment ||
               first.Partiedaten().startBoard != second.Partiedaten().startBoard ||
               !(first.Partiedaten().startState == second.Partiedaten().startState))
        message = "read again, the game differs";
    }
    if (!message.isEmpty()) {
      ++failed;
      std::printf("game %d: %s\n", k + 1, message.toUtf8().constData());
    }
  }
  double totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("time %.1f ms: reading %.1f ms, writing %.1f ms, %.3f ms per game\n", totalMs, readMs, writeMs,
              games.isEmpty() ? 0.0 : totalMs / games.size());
  std::printf("%lld games read, %d failed\n", static_cast<long long>(games.size()), failed);
  return failed == 0 ? 0 : 1;
}
