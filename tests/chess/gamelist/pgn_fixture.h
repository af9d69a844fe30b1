// Helpers of the game-list tests: one QApplication and a writer of PGN files
// whose game offsets and headers are known.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include "chess/gamelist/pgn.h"

void EnsureApplication();

struct WrittenGame {
    std::int64_t start = 0;  // offset of the "[" of "[Event "
    std::string white, black, event, site, result;
    int year = 0, round = 0;
};

// Builds PGN text game by game with the given line end.
class PgnBuilder {
public:
    explicit PgnBuilder(std::string eol = "\n") : eol_(std::move(eol)) {}
    // Game number n with a move text of about `moveBytes` bytes.
    void AddGame(int n, int moveBytes = 300);
    // Free text (not a game start) appended as it is.
    void AddText(const std::string& text) { text_ += text; }
    const std::string& Text() const { return text_; }
    const std::vector<WrittenGame>& Games() const { return games_; }
    std::string Write(const QTemporaryDir& dir, const char* name) const;

private:
    std::string eol_;
    std::string text_;
    std::vector<WrittenGame> games_;
};

// A file of `count` games of varied length.
PgnBuilder ManyGames(int count, const std::string& eol = "\n");

class GameListTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The entries' starts must be the written starts, their ends the next
    // start or the file size.
    void ExpectIndex(const PgnBuilder& pgn);

    QTemporaryDir dir;
    std::unique_ptr<TPGN> list;
    std::vector<int> percents;  // every OnPGNTrace report
    std::vector<int> entriesAtReport;
    std::vector<QString> messages;
};
