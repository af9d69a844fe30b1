/*
 * Parses a command script and runs it step by step from a timer on the Qt event loop. Load splits
 * and checks the whole script up front; the constructor takes the checked lines and swaps the
 * shell's services for recording ones, and Start sets the timer going. Each Tick runs commands
 * from next_ onward until one returns Again or fails, or the program is quitting. The destructor
 * puts the real services back.
 */
#include "app/script/scriptdriver.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <fstream>

#include "app/application.h"
#include "app/mainwindow.h"

namespace {
TScriptDriver* active = nullptr;
}

TScriptDriver* ActiveScript() {
    return active;
}

// A word may mix quoted and plain parts: say "a b"c gives the two words say and a bc.
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // inWord decides here, not the word's length, so "" yields an empty word while a run
            // of blanks yields none. A '\r' counts as a blank, which drops the end of a CRLF line.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words.push_back(word);
    return true;
}

std::optional<std::vector<TScriptLine>> TScriptDriver::Load(const std::string& fileName,
                                                            std::string& error) {
    std::ifstream in(fileName);
    if (!in) {
        error = "cannot read " + fileName;
        return std::nullopt;
    }
    std::vector<TScriptLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        TScriptLine line;
        line.Number = number;
        if (!SplitScriptLine(text, line.Words)) {
            error = "line " + std::to_string(number) + ": unclosed quote";
            return std::nullopt;
        }
        if (line.Words.empty() || line.Words[0][0] == '#') continue;
        // Tick repeats this lookup without a null check, so it relies on the name having been
        // found here.
        const TScriptCommand* command = nullptr;
        for (const TScriptCommand& c : ScriptCommands())
            if (line.Words[0] == c.Name) command = &c;
        const int args = int(line.Words.size()) - 1;
        if (!command || args < command->MinArgs || args > command->MaxArgs) {
            error = "line " + std::to_string(number) + ": " +
                    (command ? std::string("usage: ") + command->Usage
                             : "unknown command " + line.Words[0]);
            return std::nullopt;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

TScriptDriver::TScriptDriver(std::vector<TScriptLine> lines) : lines_(std::move(lines)) {
    active = this;
    services_.OnRecord = [](const std::string& what) {
        std::fprintf(stderr, "redude: %s\n", what.c_str());
    };
    services_.Install();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TScriptDriver::~TScriptDriver() {
    if (active == this) active = nullptr;
    // The installed services point into services_, which is destroyed right after this body, so
    // they must be replaced first.
    ResetServices();
}

void TScriptDriver::Start() {
    timer_.start();
}

QWidget* TScriptDriver::FindObject(const std::string& name) {
    const QString n = QString::fromStdString(name);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == n) return top;
        if (QWidget* w = top->findChild<QWidget*>(n)) return w;
    }
    return nullptr;
}

TStep TScriptDriver::Fail(const std::string& message) {
    // next_ advances only after a command has returned, so during Run it still names the failing
    // line; 0 means there is no current line.
    const int number = next_ < lines_.size() ? lines_[next_].Number : 0;
    std::fprintf(stderr, "redude: script line %d: %s\n", number, message.c_str());
    exitCode_ = 3;
    return TStep::Failed;
}

int TScriptDriver::ElapsedMs() const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - stepStart_)
                   .count());
}

void TScriptDriver::Tick() {
    // Commands may run nested event loops (an engine's handshake, a wait):
    // the timer fires inside them and must not start the next command.
    if (busy_ || !MainForm || !MainForm->GameLoopRunning()) return;
    busy_ = true;
    while (next_ < lines_.size()) {
        const TScriptLine& line = lines_[next_];
        // A retried command keeps its first start time, so ElapsedMs grows across its tries and a
        // wait can run out of time.
        if (!started_) {
            stepStart_ = std::chrono::steady_clock::now();
            started_ = true;
        }
        const TScriptCommand* command = nullptr;
        for (const TScriptCommand& c : ScriptCommands())
            if (line.Words[0] == c.Name) command = &c;
        const std::vector<std::string> args(line.Words.begin() + 1, line.Words.end());
        const TStep step = command->Run(*this, args);
        if (step == TStep::Again) break;
        started_ = false;
        if (step == TStep::Failed) {
            // Skipping to the end makes Finished true and leaves later ticks nothing to run.
            next_ = lines_.size();
            RequestQuit();
            break;
        }
        ++next_;
        if (QuitFlag) break;  // "quit", or the program is ending
    }
    busy_ = false;
}
