/*
 * Shows the help pages in a frameless modal window that fills the primary screen. ShowHelpWindow
 * stores the page number and runs the dialog; showEvent then sizes it, reads the home page setting
 * and loads the page. FollowLink sorts clicked links into web addresses, jumps within the page and
 * paths relative to the help folder, which RelativeToRoot and FindBelow resolve. loadResource
 * applies the same limits to what the browser fetches, so Browser->Root has to be set before a
 * page is. HelpHistory counts the steps back and, with the browser's own history, decides whether
 * the forward button works.
 */
#include "app/panels/helpwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "app/services.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/global.h"
#include "platform/base/registry.h"

// ShowHelpWindow does nothing while this is null, and the destructor clears it so that no deleted
// window is reached.
TFHelp* FHelp = nullptr;

namespace {

// Page numbers and their files in "Help/ger/".
constexpr const char* HelpPages[] = {"Index.html", "seite1.html", "seite2.html", "seite3.html",
                                     "seite4.html"};
constexpr int ToolBarHeight = 38;

std::string HelpRoot() {
    return ProgramFolder + "/Help";
}

// Below (not at) the folder, both as real paths, so that a link through a
// symbolic link cannot leave it either.
bool IsBelow(const QString& root, const QString& path) {
    // canonicalFilePath gives an empty string for a path that does not exist, so missing files are
    // refused too. The added slash keeps a neighbour such as "Helper/a.html" from counting as
    // below "Help".
    const QString r = QFileInfo(root).canonicalFilePath();
    const QString p = QFileInfo(path).canonicalFilePath();
    return !r.isEmpty() && !p.isEmpty() && p.startsWith(r + "/");
}

// The link as a path relative to the help folder, or "" when it is none:
// a web or file address, an absolute path, or one that climbs out.
QString RelativeToRoot(const QString& root, const QUrl& page, const QUrl& link) {
    if (!link.scheme().isEmpty() || link.path().startsWith('/')) return {};
    const QString here = page.isLocalFile() ? QFileInfo(page.toLocalFile()).absolutePath() : root;
    // From a page in "ger" the link "../img/a.png" becomes "img/a.png", while "../../x" becomes
    // "../x" and is refused below. This judges the text of the path only; symbolic links are left
    // to IsBelow.
    const QString relative = QDir::cleanPath(QDir(root).relativeFilePath(here + "/" + link.path()));
    if (relative.isEmpty() || relative == "." || relative == ".." || relative.startsWith("../"))
        return {};
    return relative;
}

void ShowMissingPage(QTextBrowser& browser, const QString& name) {
    // Escaped because the name can come from a clicked link and would otherwise be read as markup.
    browser.setHtml("<h3>Seite nicht gefunden</h3><p>" + name.toHtmlEscaped() + "</p>");
}

}  // namespace

// Walks down from root one path part at a time and compares each with the real directory entries,
// so "ger/index.html" finds "Index.html" and the result has the spelling on disk. Returns "" for a
// missing part, for a folder as the target and for a path that leaves root.
std::string FindBelow(const std::string& root, const std::string& relative) {
    const QString cleaned = QDir::cleanPath(QString::fromStdString(relative));
    if (cleaned.isEmpty() || cleaned.startsWith('/') || cleaned == ".." ||
        cleaned.startsWith("../"))
        return "";
    QString current = QString::fromStdString(root);
    for (const QString& part : cleaned.split('/', Qt::SkipEmptyParts)) {
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString match;
        for (const QString& e : entries) {
            if (e == part) {
                match = e;
                break;
            }
            // The first match in another case is only held in reserve; an exact match later in the
            // list replaces it.
            if (match.isEmpty() && e.compare(part, Qt::CaseInsensitive) == 0) match = e;
        }
        if (match.isEmpty()) return "";
        current += "/" + match;
    }
    if (!QFileInfo(current).isFile() || !IsBelow(QString::fromStdString(root), current)) return "";
    return current.toStdString();
}

THelpBrowser::THelpBrowser(QWidget* parent) : QTextBrowser(parent) {}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    // Pages and pictures come from below the help folder only.
    const QString root = QString::fromStdString(Root);
    QString file;
    if (name.isLocalFile()) {
        const QString path = name.toLocalFile();
        if (IsBelow(root, path)) file = path;
    } else {
        // A relative name counts from the folder of the current page. A name with another scheme,
        // http for instance, gives an empty path and loads nothing.
        const QString relative = RelativeToRoot(root, source(), name);
        if (!relative.isEmpty())
            file = QString::fromStdString(FindBelow(Root, relative.toStdString()));
    }
    if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
    // Passes on the path found above instead of the name asked for, so the base class reads the
    // file that was checked.
    return QTextBrowser::loadResource(type, QUrl::fromLocalFile(file));
}

TFHelp::TFHelp(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FHelp");
    setWindowTitle("Hilfe");
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    Panel1 = MakeControl<TCaptionPanel>(this, "Panel1");
    Panel1->SetColor(ToQColor(0xD58F00));
    Panel1->SetBevelOuter(vcl::TBevelCut::bvNone);

    bClose = MakeControl<TButton3D>(Panel1, "bClose", "Schließen");
    bClose->resize(96, 30);
    bPrev = MakeControl<TSpeedButton>(Panel1, "bPrev", QString::fromUtf8("\u25C0"));
    bHome = MakeControl<TSpeedButton>(Panel1, "bHome", QString::fromUtf8("\u2302"));
    bNext = MakeControl<TSpeedButton>(Panel1, "bNext", QString::fromUtf8("\u25B6"));
    bPrint = MakeControl<TSpeedButton>(Panel1, "bPrint", "Drucken");
    bHomepage = MakeControl<TSpeedButton>(Panel1, "bHomepage", "Homepage");
    bPrev->setToolTip(QString::fromUtf8("Zurück"));
    bHome->setToolTip("Inhalt");
    bNext->setToolTip(QString::fromUtf8("Vorwärts"));
    bPrint->setToolTip("Aktuelle Seite drucken");
    int left = 4;
    for (TSpeedButton* b : {bPrev, bHome, bNext}) {
        b->setGeometry(left, 3, 32, 32);
        left += 34;
    }
    bPrint->setGeometry(left + 8, 3, 72, 32);
    bHomepage->resize(88, 32);

    Browser = MakeControl<THelpBrowser>(this, "Browser");
    // Otherwise the browser would follow a click itself and FollowLink could not decide about it.
    Browser->setOpenLinks(false);
    Browser->setOpenExternalLinks(false);
    QObject::connect(Browser, &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& link) { FollowLink(link); });
    QObject::connect(Browser, &QTextBrowser::historyChanged, this, [this] { UpdateForward(); });

    QObject::connect(bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
    QObject::connect(bPrev, &QToolButton::clicked, this, [this] { bPrevClick(); });
    QObject::connect(bNext, &QToolButton::clicked, this, [this] { bNextClick(); });
    QObject::connect(bHome, &QToolButton::clicked, this, [this] { bHomeClick(); });
    QObject::connect(bPrint, &QToolButton::clicked, this, [this] { bPrintClick(); });
    QObject::connect(bHomepage, &QToolButton::clicked, this, [this] { bHomepageClick(); });

    // The form sees the keys before its controls (Esc closes it).
    Browser->installEventFilter(this);
    resize(800, 600);
    UpdateForward();
}

TFHelp::~TFHelp() {
    if (FHelp == this) FHelp = nullptr;
}

std::string TFHelp::HelpPageFile(int page) const {
    if (page < 0 || page >= int(std::size(HelpPages))) return "";
    return FindBelow(HelpRoot(), std::string("ger/") + HelpPages[page]);
}

void TFHelp::LoadHelpPage(int page) {
    if (page < 0 || page >= int(std::size(HelpPages))) return;
    // Set before setSource, because loadResource compares with Root while the page loads.
    Browser->Root = HelpRoot();
    const std::string file = HelpPageFile(page);
    if (file.empty())
        ShowMissingPage(*Browser, QString::fromStdString(HelpRoot() + "/ger/" + HelpPages[page]));
    else
        Browser->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void TFHelp::FollowLink(const QUrl& link) {
    const QString scheme = link.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        OpenUrl(link.toString().toStdString());
        return;
    }
    // Has to come before the path handling: a link with only a fragment names no file and would
    // resolve to the page's folder.
    if (scheme.isEmpty() && link.path().isEmpty() && link.hasFragment()) {
        Browser->scrollToAnchor(link.fragment());
        return;
    }
    Browser->Root = HelpRoot();
    const QString root = QString::fromStdString(Browser->Root);
    const QString relative = RelativeToRoot(root, Browser->source(), link);
    if (relative.isEmpty()) {
        ShowNotice("Der Verweis \"" + link.toString().toStdString() +
                   "\" führt aus der Hilfe heraus und wird nicht geöffnet.");
        return;
    }
    const std::string file = FindBelow(Browser->Root, relative.toStdString());
    if (file.empty()) {
        ShowMissingPage(*Browser, relative);
        return;
    }
    QUrl target = QUrl::fromLocalFile(QString::fromStdString(file));
    if (link.hasFragment()) target.setFragment(link.fragment());
    Browser->setSource(target);
}

void TFHelp::bCloseClick() {
    done(1);
}

void TFHelp::bPrevClick() {
    // A step back with no page behind is no error; it counts all the same.
    if (Browser->isBackwardAvailable()) Browser->backward();
    ++HelpHistory;
    // Needed although historyChanged also calls it: backward() sends that signal while HelpHistory
    // still has its old value, so coming from 0 the button would stay off with the count now at 1.
    UpdateForward();
}

void TFHelp::bNextClick() {
    if (HelpHistory <= 0) return;
    if (Browser->isForwardAvailable()) Browser->forward();
    HelpHistory = std::max(0, HelpHistory - 1);
    UpdateForward();
}

void TFHelp::bHomeClick() {
    LoadHelpPage(0);
}

void TFHelp::bPrintClick() {
    if (!PrintDocument(*Browser->document())) ShowNotice("Es ist kein Drucker eingerichtet.");
}

void TFHelp::bHomepageClick() {
    if (!homepageUrl_.empty()) OpenUrl(homepageUrl_);
}

void TFHelp::UpdateForward() {
    // Both tests are needed: opening a new page empties the browser's forward list while
    // HelpHistory may still be above 0.
    bNext->setEnabled(HelpHistory > 0 && Browser->isForwardAvailable());
}

void TFHelp::PlaceButtons() {
    Panel1->setGeometry(0, 0, width(), ToolBarHeight);
    Browser->setGeometry(0, ToolBarHeight, width(), std::max(0, height() - ToolBarHeight));
    bClose->move(width() - bClose->width() - 2, (ToolBarHeight - bClose->height()) / 2);
    // The 100 leaves room for bClose: at width 800 this button spans 612 to 700 and bClose starts
    // at 702.
    bHomepage->move(width() - bHomepage->width() - 100, 3);
}

void TFHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
    PlaceButtons();
    // The maker's home page is a setting; without it the button is hidden.
    TRegistry registry;
    // Cleared first, so that no address from an earlier showing remains when the key does not
    // open.
    homepageUrl_.clear();
    if (registry.OpenKeyReadOnly("Software\\Quendal"))
        homepageUrl_ = registry.ReadString("HomepageURL").value_or("");
    bHomepage->setVisible(!homepageUrl_.empty());
    LoadHelpPage(HelpPage);
    // Reset after the page is loaded, so each showing starts without steps to go forward; the call
    // below then brings the button into line.
    HelpHistory = 0;
    UpdateForward();
}

void TFHelp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceButtons();
}

bool TFHelp::eventFilter(QObject* target, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        bCloseClick();
        return true;
    }
    return QDialog::eventFilter(target, event);
}

// QDialog itself would answer Esc with reject() and the result 0; this way exec() returns 1, as
// with the close button.
void TFHelp::keyPressEvent(QKeyEvent* event) {
    // FormKeyDown: Esc closes as the close button does.
    if (event->key() == Qt::Key_Escape)
        bCloseClick();
    else
        QDialog::keyPressEvent(event);
}

// The page number goes in before exec(), since showEvent reads it. exec() returns only when the
// dialog has closed; both mouse flags are then cleared, so that a button held down at the opening
// does not count as still pressed.
void ShowHelpWindow(int page) {
    if (!FHelp) return;
    FHelp->HelpPage = page;
    FHelp->exec();
    MouseState.LeftDown = false;
    MouseState.RightDown = false;
}
