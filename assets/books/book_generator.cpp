// book_generator OUT TREE...: expands opening trees into a book with one line per path.
// A tree is a sequence of moves with "( a | b )" groups that branch it; "#" starts a
// comment. Each book line is the moves of one path, each followed by one blank.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Line = std::vector<std::string>;

// Recursive descent over the tokens: sequence() calls itself for each alternative of a group, and
// all levels share pos, so a nested call leaves it at the token where its caller goes on.
struct Parser {
    std::vector<std::string> tokens;
    size_t pos = 0;
    // Stays set once a level has failed; main judges the tree by this, not by the paths returned.
    std::string error;

    bool atEnd() const { return pos >= tokens.size(); }

    // A sequence up to "|", ")" or the end; every path it allows.
    std::vector<Line> sequence()
    {
        // One empty path, not none: moves need a path to be appended to, and an empty alternative,
        // as in "( e7e5 | )", then means the group may be skipped.
        std::vector<Line> paths(1);
        while (!atEnd() && tokens[pos] != "|" && tokens[pos] != ")") {
            if (tokens[pos] == "(") {
                pos++;
                std::vector<Line> alternatives;
                for (;;) {
                    std::vector<Line> sub = sequence();
                    alternatives.insert(alternatives.end(), sub.begin(), sub.end());
                    if (atEnd()) {
                        error = "unclosed group";
                        return {};
                    }
                    // Steps over the separator: "|" goes round for another alternative, ")" ends
                    // the group.
                    if (tokens[pos++] == ")") break;
                }
                // Each path so far is joined with each alternative, so two paths before a group of
                // three become six.
                std::vector<Line> next;
                for (const Line &p : paths)
                    for (const Line &a : alternatives) {
                        Line l = p;
                        l.insert(l.end(), a.begin(), a.end());
                        next.push_back(l);
                    }
                paths.swap(next);
            } else {
                const std::string &m = tokens[pos++];
                // Tests the form alone: two squares and an optional fifth character, as in e7e8q.
                bool ok = (m.size() == 4 || m.size() == 5) && m[0] >= 'a' && m[0] <= 'h' && m[1] >= '1' &&
                          m[1] <= '8' && m[2] >= 'a' && m[2] <= 'h' && m[3] >= '1' && m[3] <= '8';
                if (!ok) {
                    error = "not a move: " + m;
                    return {};
                }
                for (Line &p : paths) p.push_back(m);
            }
        }
        return paths;
    }
};

bool readTokens(const char *path, std::vector<std::string> &tokens)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string text;
    for (std::string line; std::getline(in, line);) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        for (char c : line) {
            if (c == '(' || c == ')' || c == '|') {
                // Blanks round the signs let "(e2e4|d2d4)" split into five tokens.
                text += ' ';
                text += c;
                text += ' ';
            } else {
                text += c;
            }
        }
        // Stands for the line end, so words on neighbouring lines stay apart and a group may span
        // lines.
        text += ' ';
    }
    std::istringstream words(text);
    for (std::string w; words >> w;) tokens.push_back(w);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: book_generator OUT TREE...\n";
        return 2;
    }
    std::vector<Line> lines;
    for (int i = 2; i < argc; i++) {
        Parser p;
        if (!readTokens(argv[i], p.tokens)) {
            std::cerr << argv[i] << ": cannot read\n";
            return 1;
        }
        std::vector<Line> got = p.sequence();
        // At the top level a stray "|" or ")" also ends sequence(), with tokens left over.
        if (p.error.empty() && !p.atEnd()) p.error = "unexpected " + p.tokens[p.pos];
        if (!p.error.empty()) {
            std::cerr << argv[i] << ": " << p.error << "\n";
            return 1;
        }
        lines.insert(lines.end(), got.begin(), got.end());
    }
    // Opened only after every tree has parsed, so a bad tree leaves an existing book as it was.
    std::ofstream out(argv[1]);
    for (const Line &l : lines) {
        // A tree without moves still yields one empty path.
        if (l.empty()) continue;
        for (const std::string &m : l) out << m << ' ';
        out << '\n';
    }
    // A failed open is caught here too, as the stream keeps its error state.
    if (!out) {
        std::cerr << argv[1] << ": cannot write\n";
        return 1;
    }
    return 0;
}
