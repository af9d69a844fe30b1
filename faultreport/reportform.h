// The report form TForm1 of tressick: it shows the system facts, remembers
// the e-mail address and the description, and sends the report with one GET.
// The e-mail address and the description travel in the request's query.
#pragma once

#include "faultreport/reportfacts.h"
#include "platform/base/pascal.h"
#include "platform/net/httpget.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TForm1 : public QWidget {
public:
    // FormCreate: the graphics facts, the remembered fields, the game's
    // settings and the configuration text.
    explicit TForm1(QWidget* parent = nullptr);
    // FormDestroy: writes the remembered fields back.
    ~TForm1() override;

    static constexpr int MaxDescriptionLength = 1500;

    QLabel* lbProduct;
    QLabel* Label5;
    QLabel* lbMail;
    QLabel* lbSysInfo;
    QLabel* lbDescription;
    QLineEdit* edProduct;
    QLineEdit* edVersion;
    QLineEdit* edEMail;
    QPlainTextEdit* mSysInfo;
    QPlainTextEdit* mDescription;
    QPushButton* btSend;
    QWidget* Panel1;  // hidden; the graphics device's window stands in for it

    TSysInfo SysInfo;  // replaceable before the form is shown
    THttpClient Http;  // its base address is the setting ReportURL

    TGraphicsFacts Graphics;
    TSystemFacts System;
    std::string DirectX;
    std::string Configuration;

    // Checks the fields in order and sends; every outcome is a message.
    void btSendClick();
    // Builds the request and performs the GET; raises on any failure.
    void SendReport();
    // The request's path and query for the fields as they stand.
    std::string ReportRequest() const;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void MarkRed(QWidget* field);
    void RestoreColour(QWidget* field);  // edProductEnter, edVersionEnter, mDescriptionEnter
    void LimitDescription();

    bool Shown = false;
};

// The background colour of an edit or memo as a TColor (0x00BBGGRR).
TColor FieldColor(const QWidget* field);
