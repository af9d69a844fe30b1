// The help window TFHelp: the German help pages below the program folder
// ("Help/ger/") in a browser with a small tool bar (close, back, contents,
// forward, print, home page). It opens modally on the page of the panel in
// use. Links are followed with care, as a page may link anywhere: a local
// link loads only when it stays below "Help/" (a link leaving it, or an
// absolute path, is refused with a notice), web links go to the system's
// browser and never load here.
#pragma once

#include <QDialog>
#include <QTextBrowser>

#include <string>

class TButton3D;
class TCaptionPanel;
class TSpeedButton;

// The browser, which loads pages and pictures only from below the help
// folder.
class THelpBrowser : public QTextBrowser {
public:
    explicit THelpBrowser(QWidget* parent = nullptr);
    // The folder below which files load (ProgramFolder + "/Help").
    std::string Root;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TFHelp : public QDialog {
public:
    explicit TFHelp(QWidget* parent = nullptr);
    ~TFHelp() override;
    TFHelp(const TFHelp&) = delete;
    TFHelp& operator=(const TFHelp&) = delete;

    // Pages 0 (contents "Index.html") to 4 ("seite1.html" .. "seite4.html")
    // of "Help/ger/", found whatever the case of their names; other numbers
    // do nothing.
    void LoadHelpPage(int page);
    // The file a page shows, "" when there is none.
    std::string HelpPageFile(int page) const;
    // A link clicked in the page (relative to the page shown).
    void FollowLink(const QUrl& link);

    // The tool bar's buttons.
    void bCloseClick();
    void bPrevClick();
    void bNextClick();
    void bHomeClick();
    void bPrintClick();
    void bHomepageClick();

    THelpBrowser* Browser = nullptr;
    TCaptionPanel* Panel1 = nullptr;
    TButton3D* bClose = nullptr;
    TSpeedButton* bPrev = nullptr;
    TSpeedButton* bHome = nullptr;
    TSpeedButton* bNext = nullptr;
    TSpeedButton* bPrint = nullptr;
    TSpeedButton* bHomepage = nullptr;

    // The page the window opens with.
    int HelpPage = 0;
    // How many steps the user went back, so that Forward is offered only as
    // often.
    int HelpHistory = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* target, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceButtons();
    void UpdateForward();
    std::string homepageUrl_;
};

// The window, created at start-up after the main window; null before.
extern TFHelp* FHelp;

// Opens the help window modally on a page; the mouse record's left and
// right buttons are released afterwards, so that the click that closed it
// does not reach the 3D view.
void ShowHelpWindow(int page);

// The file below Root that Relative names, each part found whatever its
// case; "" when there is none or when it would leave Root.
std::string FindBelow(const std::string& root, const std::string& relative);
