// The engine log window "Statistic" (TFCEngine) and the engine log files.
#pragma once

#include <QWidget>

#include <string>

class QPlainTextEdit;
class QPushButton;

// A tool window on top, 349 x 258 at (0, 400), with the read-only memo MLog
// (at most MaxLines lines: an engine can flood it) and the button btClear.
// Opacity 250/255 while active, 100/255 otherwise, where the window system
// allows it.
class TFCEngine : public QWidget {
public:
    static constexpr int MaxLines = 5000;

    explicit TFCEngine(QWidget* parent = nullptr);

    QPlainTextEdit* MLog = nullptr;
    QPushButton* btClear = nullptr;

    void AddLine(const std::string& text);
    void ClearList();
    int LineCount() const;

protected:
    void changeEvent(QEvent* event) override;
};

// Null until the first log line or statistics-button click.
extern TFCEngine* FCEngine;

// Creates FCEngine when needed, then shows it when the host's statistics
// button is down and hides it when it is up.
void UpdateEngineLogWindow();
// Frees the window (at shut-down and in tests).
void FreeEngineLogWindow();

// Where "<index>.log" goes: ProgramFolder's Engines folder when it can be
// written, else $XDG_DATA_HOME/Quendal/Engines (created when missing).
std::string EngineLogFolder();
// Empties (creates) "<index>.log" in EngineLogFolder; nothing for an index
// below 0 (an engine not registered yet).
void EmptyEngineLogFile(int index);
