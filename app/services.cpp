#include "app/services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/base/log.h"

namespace {

void RealNotice(const std::string& text) {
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

// The promotion dialog comes with the game commands; until then a choice is
// never made, and the game promotes to the queen.
int RealPromotion(bool) {
    return 0;
}

TShellServices MakeRealServices() {
    TShellServices s;
    s.Notice = RealNotice;
    s.Question = RealQuestion;
    s.Promotion = RealPromotion;
    return s;
}

}  // namespace

TShellServices& Services() {
    static TShellServices services = MakeRealServices();
    return services;
}

void ResetServices() {
    Services() = MakeRealServices();
}

void ShowNotice(const std::string& text) {
    if (Services().Notice) Services().Notice(text);
}

TAnswer AskQuestion(const std::string& caption, const std::string& text) {
    return Services().Question ? Services().Question(caption, text) : TAnswer::Closed;
}

void TScriptedServices::Install() {
    TShellServices& s = Services();
    s.Notice = [this](const std::string& text) {
        Notices.push_back(text);
        if (OnRecord) OnRecord("notice: " + text);
    };
    s.Question = [this](const std::string&, const std::string& text) {
        Questions.push_back(text);
        if (OnRecord) OnRecord("question: " + text);
        if (Answers.empty()) return TAnswer::Closed;
        const TAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    };
    s.Promotion = [this](bool white) {
        if (Promotions.empty()) return 0;
        const int kind = Promotions.front();
        Promotions.pop_front();
        return white ? kind : -kind;
    };
}
