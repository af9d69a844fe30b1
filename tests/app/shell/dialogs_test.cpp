// The promotion dialog and the help window on a started main window
// (offscreen): each modal window is driven from a timer while it runs.
#include <dlfcn.h>

#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/panels/helpwindow.h"
#include "app/panels/promotion.h"
#include "app/printing/printdocument.h"
#include "app/services.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "platform/base/registry.h"
#include "platform/base/sharedlib.h"
#include "tests/app/shell/shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs Act once the dialog is shown (it is modal: exec runs meanwhile).
void WhenShown(QWidget& dialog, std::function<void()> act) {
    // The dialog owns the timer, so one that never fires goes away with its dialog.
    auto* timer = new QTimer(&dialog);
    timer->setInterval(10);
    // The action is copied into the lambda, because the parameter is gone by the time the timer
    // fires. The locals that a test captures by reference are still alive then, as the test itself
    // is waiting in the modal call.
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, &dialog, act] {
        if (!dialog.isVisible()) return;
        // Stopped before the action runs, so that the action happens once even if it lets further
        // events through. The timer is deleted later because its own signal is still being
        // delivered.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

class DialogTest : public GameTest {
protected:
    // The program reaches both dialogs through global pointers, so these are set to the test's own
    // objects. The base set-up comes first, and TearDown goes the other way round: the dialogs are
    // destroyed before the window.
    void SetUp() override {
        GameTest::SetUp();
        promotion = std::make_unique<TFWandleUm>();
        FWandleUm = promotion.get();
        help = std::make_unique<TFHelp>();
        FHelp = help.get();
    }
    void TearDown() override {
        help.reset();
        promotion.reset();
        GameTest::TearDown();
    }

public:
    // The help pages of the program folder, under names of mixed case.
    void WritePages(const std::string& index) {
        // The tests ask for names such as seite2.html while the file is Seite2.HTML. On a file
        // system that tells case apart, the help must find the real name itself.
        const fs::path ger = fs::path(folder->Root()) / "Help" / "ger";
        fs::create_directories(ger);
        WriteFile((ger / "INDEX.html").string(), index);
        for (int page = 1; page <= 4; ++page)
            WriteFile((ger / ("Seite" + std::to_string(page) + ".HTML")).string(),
                      "<html><body><h1>Seite " + std::to_string(page) +
                          "</h1><a href=\"index.html\">Inhalt</a></body></html>");
    }
    // Gives the name as it is on the disk, not as the link spelled it, so a comparison also shows
    // which file was matched.
    std::string Shown() const {
        return fs::path(help->Browser->source().toLocalFile().toStdString()).filename().string();
    }

    std::unique_ptr<TFWandleUm> promotion;
    std::unique_ptr<TFHelp> help;
};

// Buttons 1 to 4 belong to White and 5 to 8 to Black, whose codes are the same with a minus sign:
// button 2 gives 2, button 6 gives -2. Closing the dialog without a choice gives 0 for either
// side.
TEST_F(DialogTest, PromotionButtonsGiveTheirPieceCodes) {
    struct TRow {
        bool White;
        int Button;  // 0: closed without a choice
        int Code;
    };
    const TRow rows[] = {{true, 1, 5},   {true, 2, 2},   {true, 3, 3},   {true, 4, 4},
                         {false, 5, -5}, {false, 6, -2}, {false, 7, -3}, {false, 8, -4},
                         {true, 0, 0},   {false, 0, 0}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.White << " button " << r.Button);
        // Used the other way round at first: the loop sets it when any button's visibility is
        // wrong, and the line after the loop inverts it. For White, indices 0 to 3 must be visible
        // and 4 to 7 hidden.
        bool shownRight = false;
        WhenShown(*promotion, [&] {
            for (int i = 0; i < 8; ++i)
                shownRight |=
                    promotion->SpeedButtons[std::size_t(i)]->isVisible() != ((i < 4) == r.White);
            shownRight = !shownRight && promotion->Timer1.isActive();
            // The object names count from 1, while the array above counts from 0.
            if (r.Button > 0)
                promotion->findChild<TSpeedButton*>("SpeedButton" + QString::number(r.Button))
                    ->click();
            else
                promotion->close();
        });
        // The call returns only when the dialog has closed, so the action set up above runs inside
        // it.
        EXPECT_EQ(promotion->WandleUm(r.White), r.Code);
        EXPECT_TRUE(shownRight);
        EXPECT_FALSE(promotion->Timer1.isActive());
    }
    EXPECT_EQ(promotion->windowTitle(), "Umwandlung");
    EXPECT_EQ(promotion->size(), QSize(231, 68));
}

// Several panels can be in use at once, and the rows fix which one wins: files before options,
// options before the set-up, and the index page when none is open.
TEST_F(DialogTest, HelpOpensOnThePageOfThePanelInUse) {
    WritePages("<html><body>Inhalt</body></html>");
    struct TRow {
        const char* Name;
        bool Files, Options, SetUp;
        int Page;
        const char* File;
    };
    const TRow rows[] = {
        {"nothing open", false, false, false, 0, "INDEX.html"},
        {"set-up", false, false, true, 4, "Seite4.HTML"},
        {"options", false, true, true, 2, "Seite2.HTML"},
        {"files before options", true, true, true, 3, "Seite3.HTML"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        window->pFile->setVisible(r.Files);
        window->pOptionen->setVisible(r.Options);
        window->bSetPos->SetPressed(r.SetUp);
        // Taken while the window is open, since the click on the help button returns only after it
        // has closed.
        std::string shown;
        WhenShown(*help, [&] {
            shown = Shown();
            help->bCloseClick();
        });
        window->btHelp->click();
        EXPECT_EQ(help->HelpPage, r.Page);
        EXPECT_EQ(shown, r.File);
    }
    window->pFile->hide();
    window->pOptionen->hide();
    window->bSetPos->SetPressed(false);
}

// HelpHistory counts the steps back from the newest page. Two steps back from page 3 reach page 1
// with a count of 2; two forward bring it to 0, and the third must do nothing instead of running
// past the end.
TEST_F(DialogTest, BackTwiceAndForwardThreeTimesMovesForwardTwice) {
    WritePages("<html><body>Inhalt</body></html>");
    help->HelpPage = 0;
    help->show();
    ASSERT_EQ(Shown(), "INDEX.html");
    for (const char* page : {"seite1.html", "seite2.html", "seite3.html"})
        help->FollowLink(QUrl(page));
    ASSERT_EQ(Shown(), "Seite3.HTML");
    help->bPrev->click();
    help->bPrev->click();
    EXPECT_EQ(Shown(), "Seite1.HTML");
    EXPECT_EQ(help->HelpHistory, 2);
    // The handler is called directly, so the third call arrives even if the button were disabled
    // by then.
    for (int i = 0; i < 3; ++i) help->bNextClick();
    EXPECT_EQ(Shown(), "Seite3.HTML");
    EXPECT_EQ(help->HelpHistory, 0);
    help->bHomeClick();
    EXPECT_EQ(Shown(), "INDEX.html");
    help->close();
}

TEST_F(DialogTest, EscapeClosesTheHelpAndTheViewGetsNoClick) {
    WritePages("<html><body>Inhalt</body></html>");
    WhenShown(*help, [&] {
        // The click that pressed the button is still in the mouse record.
        MouseState.LeftDown = MouseState.RightDown = true;
        // Sent to the browser, not to the dialog, because a reader's key press goes to the text
        // widget that has the focus.
        QTest::keyClick(help->Browser, Qt::Key_Escape);
    });
    ShowHelpWindow(0);
    EXPECT_FALSE(help->isVisible());
    // QDialog's own handling of Escape gives 0 (rejected), so a 1 shows that the help closes in
    // its own way.
    EXPECT_EQ(help->result(), 1);
    EXPECT_FALSE(MouseState.LeftDown || MouseState.RightDown);
}

// There are three outcomes: a web address is passed on to the services, a path leading out of the
// help folder gives a notice, and a page inside it loads. Neither of the first two may change the
// page on view.
TEST_F(DialogTest, OnlyLinksBelowTheHelpFolderLoadAndWebLinksGoToTheBrowser) {
    WritePages(
        "<html><body>"
        "<a href=\"http://example.org/spiel\">Web</a>"
        "<a href=\"../../etc/passwd\">Hinaus</a>"
        "<a href=\"/etc/passwd\">Absolut</a>"
        "<a href=\"file:///etc/passwd\">Datei</a>"
        "<a href=\"seite2.html\">Optionen</a>"
        "</body></html>");
    help->HelpPage = 0;
    help->show();
    ASSERT_EQ(Shown(), "INDEX.html");
    // Each link as the browser reports its click.
    for (const char* link :
         {"http://example.org/spiel", "../../etc/passwd", "/etc/passwd", "file:///etc/passwd"}) {
        SCOPED_TRACE(link);
        // Emitting the signal stands for a mouse click, without having to find the link's place in
        // the laid-out text.
        emit help->Browser->anchorClicked(QUrl(link));
        EXPECT_EQ(Shown(), "INDEX.html");
    }
    EXPECT_EQ(services.Urls, std::vector<std::string>{"http://example.org/spiel"});
    // One for each of the three file links; the web link gives none.
    EXPECT_EQ(services.Notices.size(), 3u);
    emit help->Browser->anchorClicked(QUrl("seite2.html"));
    EXPECT_EQ(Shown(), "Seite2.HTML");
    // The browser itself reads nothing outside the folder either.
    EXPECT_FALSE(
        help->Browser->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile("/etc/passwd"))
            .isValid());
    help->close();
}

TEST_F(DialogTest, HomePageButtonFollowsTheSettingAndPrintingNeedsAPrinter) {
    WritePages("<html><body>Inhalt</body></html>");
    help->show();
    EXPECT_TRUE(help->bHomepage->isHidden());
    help->close();
    {
        // In a block of its own, so that the registry object is gone before the help is shown
        // again and looks up the setting.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Quendal", true));
        registry.WriteString("HomepageURL", "https://example.org/");
    }
    // The setting is looked up at each showing, so the same help object now has the button it hid
    // before.
    help->show();
    EXPECT_FALSE(help->bHomepage->isHidden());
    help->bHomepage->click();
    EXPECT_EQ(services.Urls, std::vector<std::string>{"https://example.org/"});
    help->bPrint->click();
    ASSERT_EQ(services.Printed.size(), 1u);
    EXPECT_NE(services.Printed[0].find("Inhalt"), std::string::npos);
    // Without a printer the click gives a notice instead of a print job.
    services.PrinterReady = false;
    help->bPrint->click();
    EXPECT_EQ(services.Notices, std::vector<std::string>{"Es ist kein Drucker eingerichtet."});
    help->close();
}

// The real printing goes through its module, opened at the first print: Qt
// Print Support is not in the program before. (Here no printer is set up.)
TEST_F(DialogTest, PrintingModuleIsOpenedAtTheFirstPrint) {
    const auto loaded = [] {
        // With RTLD_NOLOAD, dlopen only reports whether the library is already in the process and
        // does not load it, so asking does not spoil the answer.
        return dlopen("libQt6PrintSupport.so.6", RTLD_NOW | RTLD_NOLOAD) != nullptr;
    };
    // Checked first, so that a module that was not built fails here and not as a library that did
    // not load.
    ASSERT_FALSE(ProgramModulePath(kPrintModule).empty());
    EXPECT_FALSE(loaded());
    // Takes away the recording services of the test, whose Print would never reach the module.
    // They are installed again at the end, for the tear-down.
    ResetServices();
    QTextDocument document(QStringLiteral("Inhalt"));
    Services().Print(document);
    EXPECT_TRUE(loaded());
    services.Install();
}

}  // namespace
