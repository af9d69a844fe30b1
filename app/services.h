// The shell's replaceable services: the plain notice, the Yes/No question of
// the main window's message dialog and the promotion choice. The program
// shows real modal boxes; tests and the script driver put their own in, so
// that nothing waits on a modal window. The save dialog, clipboard and
// printer join them with the panels that use them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class TAnswer { Yes, No, Closed };

struct TShellServices {
    // A plain message box with OK.
    std::function<void(const std::string& text)> Notice;
    // The message dialog with "Yes" and "No" (an empty caption: none).
    std::function<TAnswer(const std::string& caption, const std::string& text)> Question;
    // The promotion dialog: a piece code (negative for Black), 0 when closed.
    std::function<int(bool white)> Promotion;
};

TShellServices& Services();
// The real dialogs again.
void ResetServices();

void ShowNotice(const std::string& text);
TAnswer AskQuestion(const std::string& caption, const std::string& text);

// Services that answer from queues and record what was shown: the script
// driver's and the tests'.
struct TScriptedServices {
    std::deque<TAnswer> Answers;  // the next questions' answers
    std::deque<int> Promotions;   // the next promotions' piece kinds (5 queen, 2, 3, 4)
    std::vector<std::string> Notices;
    std::vector<std::string> Questions;
    // Called with each notice and question as it is recorded.
    std::function<void(const std::string& what)> OnRecord;
    // Installs this object as the services (it must outlive its use).
    void Install();
};
