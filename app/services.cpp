/*
 * Routes the program's notices, questions, picture names, browser calls and printing through one
 * replaceable table of functions. Services holds that table, filled on first use with the real
 * versions; ShowNotice, AskQuestion and the other wrappers call whatever is in it at that moment
 * and give a neutral result when a slot is empty. TScriptedServices::Install overwrites the slots
 * with functions that record requests and answer from queues, and ResetServices undoes this.
 */
#include "app/services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>

#include "app/panels/promotion.h"
#include "app/printing/printdocument.h"

#include "platform/base/log.h"
#include "platform/base/sharedlib.h"

namespace {

void RealNotice(const std::string& text) {
    // The cast gives null when there is no application object or only a QCoreApplication. Widgets
    // need a QApplication, so the text then goes to the debug output.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        OutputDebugString("notice: " + text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

TAnswer RealQuestion(const std::string& caption, const std::string& text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        OutputDebugString("question: " + text);
        return TAnswer::Closed;
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(text));
    QPushButton* yes = box.addButton("Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("No", QMessageBox::NoRole);
    box.setEscapeButton(QMessageBox::NoButton);
    box.exec();
    if (box.clickedButton() == yes) return TAnswer::Yes;
    if (box.clickedButton() == no) return TAnswer::No;
    return TAnswer::Closed;
}

int RealPromotion(bool white) {
    // Without the FWandleUm object the result is 0, the same as for a closed dialog.
    return FWandleUm ? FWandleUm->WandleUm(white) : 0;
}

std::string RealSavePictureName(const std::string& folder) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return "";
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), "Bild speichern",
                                        QString::fromStdString(folder),
                                        "Bitmap (*.bmp);;PNG (*.png);;Alle Dateien (*)")
        .toStdString();
}

void RealOpenUrl(const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// Through the printing module, opened at the first print; without it
// nothing prints.
bool RealPrint(QTextDocument& document) {
    // The static is set once and keeps a null result too, so a module not found at the first print
    // is not looked for again.
    static const PrintDocumentFunction print =
        ProgramModuleFunction<PrintDocumentFunction>(kPrintModule, kPrintFunction);
    return print && print(document);
}

TShellServices MakeRealServices() {
    TShellServices s;
    s.Notice = RealNotice;
    s.Question = RealQuestion;
    s.Promotion = RealPromotion;
    s.SavePictureName = RealSavePictureName;
    s.OpenUrl = RealOpenUrl;
    s.Print = RealPrint;
    return s;
}

}  // namespace

TShellServices& Services() {
    static TShellServices services = MakeRealServices();
    return services;
}

void ResetServices() {
    // Assigns into the existing table, so references obtained from Services() stay valid while all
    // its slots change.
    Services() = MakeRealServices();
}

void ShowNotice(const std::string& text) {
    if (Services().Notice) Services().Notice(text);
}

TAnswer AskQuestion(const std::string& caption, const std::string& text) {
    return Services().Question ? Services().Question(caption, text) : TAnswer::Closed;
}

std::string AskSavePictureName(const std::string& folder) {
    return Services().SavePictureName ? Services().SavePictureName(folder) : "";
}

void OpenUrl(const std::string& url) {
    if (Services().OpenUrl) Services().OpenUrl(url);
}

bool PrintDocument(QTextDocument& document) {
    return Services().Print && Services().Print(document);
}

// The functions capture this and read the queues at each call, so answers may still be added after
// Install.
void TScriptedServices::Install() {
    TShellServices& s = Services();
    s.Notice = [this](const std::string& text) {
        Notices.push_back(text);
        if (OnRecord) OnRecord("notice: " + text);
    };
    s.Question = [this](const std::string&, const std::string& text) {
        // With only Yes queued, the first question gets Yes and the second Closed; both are
        // recorded.
        Questions.push_back(text);
        if (OnRecord) OnRecord("question: " + text);
        if (Answers.empty()) return TAnswer::Closed;
        const TAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    };
    s.Promotion = [this](bool white) {
        if (NextPromotion) {
            // Moved out and cleared before the call, so a promotion requested while it runs falls
            // to the queue, and the function may itself set a new NextPromotion.
            auto answer = std::move(NextPromotion);
            NextPromotion = nullptr;
            return answer(white);
        }
        if (Promotions.empty()) return 0;
        const int kind = Promotions.front();
        Promotions.pop_front();
        // The queue holds kinds without a colour: 5 is returned as 5 for White and -5 for Black.
        return white ? kind : -kind;
    };
    s.SavePictureName = [this](const std::string& folder) {
        PictureFolders.push_back(folder);
        if (PictureNames.empty()) return std::string();
        std::string name = PictureNames.front();
        PictureNames.pop_front();
        return name;
    };
    s.OpenUrl = [this](const std::string& url) {
        Urls.push_back(url);
        if (OnRecord) OnRecord("browser: " + url);
    };
    s.Print = [this](QTextDocument& document) {
        if (!PrinterReady) return false;
        Printed.push_back(document.toPlainText().toStdString());
        return true;
    };
}
