// The shell's replaceable services: the plain notice, the Yes/No question of
// the main window's message dialog, the promotion choice, the save dialog of
// the board's picture, the system's web browser and the printer. The program
// shows real modal boxes; tests and the script driver put their own in, so
// that nothing waits on a modal window. (The clipboard is the platform's,
// vcl::SetClipboardBackend.)
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QTextDocument;

enum class TAnswer { Yes, No, Closed };

struct TShellServices {
    // A plain message box with OK.
    std::function<void(const std::string& text)> Notice;
    // The message dialog with "Yes" and "No" (an empty caption: none).
    std::function<TAnswer(const std::string& caption, const std::string& text)> Question;
    // The promotion dialog: a piece code (negative for Black), 0 when closed.
    std::function<int(bool white)> Promotion;
    // The save dialog of a picture, opened in the folder: the chosen file
    // name, "" when cancelled.
    std::function<std::string(const std::string& folder)> SavePictureName;
    // A web address for the system's browser.
    std::function<void(const std::string& url)> OpenUrl;
    // Prints on the default printer without a dialog; False when no printer
    // is set up.
    std::function<bool(QTextDocument& document)> Print;
};

TShellServices& Services();
// The real dialogs again.
void ResetServices();

void ShowNotice(const std::string& text);
TAnswer AskQuestion(const std::string& caption, const std::string& text);
std::string AskSavePictureName(const std::string& folder);
void OpenUrl(const std::string& url);
bool PrintDocument(QTextDocument& document);

// Services that answer from queues and record what was shown: the script
// driver's and the tests'.
struct TScriptedServices {
    std::deque<TAnswer> Answers;  // the next questions' answers
    std::deque<int> Promotions;   // the next promotions' piece kinds (5 queen, 2, 3, 4)
    // Answers the next promotion in place of the queue (the script driver's
    // real dialog); it is used once.
    std::function<int(bool white)> NextPromotion;
    std::deque<std::string> PictureNames;     // the next save dialogs' answers ("" cancels)
    std::vector<std::string> PictureFolders;  // the folders the save dialogs opened in
    std::vector<std::string> Urls;            // handed to the browser
    std::vector<std::string> Printed;         // the plain text of each printed document
    bool PrinterReady = true;
    std::vector<std::string> Notices;
    std::vector<std::string> Questions;
    // Called with each notice and question as it is recorded.
    std::function<void(const std::string& what)> OnRecord;
    // Installs this object as the services (it must outlive its use).
    void Install();
};
