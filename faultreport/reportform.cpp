/*
 * Builds the report form, fills it in stages and sends its contents as one request. The
 * constructor reads the graphics facts, the remembered fields and the settings; the first show
 * adds the system facts and the label texts, so a request built earlier would lack them. A click
 * on the button checks the fields and then goes through SendReport and ReportRequest, which reads
 * the edits as they stand at that moment. The destructor stores the e-mail address and description
 * for the next start.
 */
#include "faultreport/reportform.h"

#include "platform/base/gui/messagebox.h"
#include "platform/base/registry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/glwindow.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <memory>
#include <stdexcept>

namespace {

// A TColor holds red in its lowest byte, the reverse of the usual RRGGBB order, so this is pure
// red.
constexpr TColor kRed = 0x0000FF;
const char* const kFaultpostKey = "Software\\Faultpost";

QColor ToQColor(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The parent owns the new widget and Qt deletes it with the form, which is why the destructor
// frees none of them.
template <class T>
T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    T* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TColor FieldColor(const QWidget* field) {
    const QColor c = field->palette().color(QPalette::Base);
    return RGB(c.red(), c.green(), c.blue());
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setFixedSize(385, 408);
    lbProduct = Make<QLabel>(this, "lbProduct", 8, 8, 177, 16);
    Label5 = Make<QLabel>(this, "Label5", 200, 8, 177, 16);
    Label5->setText("Version:");
    edProduct = Make<QLineEdit>(this, "edProduct", 8, 24, 177, 22);
    edVersion = Make<QLineEdit>(this, "edVersion", 200, 24, 177, 22);
    lbMail = Make<QLabel>(this, "lbMail", 8, 54, 369, 16);
    edEMail = Make<QLineEdit>(this, "edEMail", 8, 70, 369, 22);
    lbSysInfo = Make<QLabel>(this, "lbSysInfo", 8, 100, 369, 16);
    mSysInfo = Make<QPlainTextEdit>(this, "mSysInfo", 8, 116, 369, 106);
    mSysInfo->setReadOnly(true);
    mSysInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    lbDescription = Make<QLabel>(this, "lbDescription", 8, 228, 369, 16);
    mDescription = Make<QPlainTextEdit>(this, "mDescription", 8, 244, 369, 124);
    mDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btSend = Make<QPushButton>(this, "btSend", 302, 376, 75, 25);
    Panel1 = Make<QWidget>(this, "Panel1", 400, 420, 43, 23);  // outside the client area
    for (QWidget* field : {static_cast<QWidget*>(edProduct), static_cast<QWidget*>(edVersion),
                           static_cast<QWidget*>(mDescription)})
        field->installEventFilter(this);
    connect(btSend, &QPushButton::clicked, this, [this] { btSendClick(); });
    // Connected before the remembered description is loaded below, so a stored text over the limit
    // is cut as well.
    connect(mDescription, &QPlainTextEdit::textChanged, this, [this] { LimitDescription(); });

    // The registry's DirectX value comes from the Direct3D layer.
    D3D9InstallDirectXVersionProvider();
    {
        // The device's window: hidden, 43 x 23, freed with the engine.
        auto window = std::make_unique<GLWindow>();
        window->resize(43, 23);
        Graphics = GatherGraphicsFacts(window.get());
    }
    setWindowTitle("Report problem or suggestion");
    edProduct->setText("Quendal");
    TRegistry faultpost(HKEY_CURRENT_USER);
    // On a first start the key is missing and both fields stay empty; the destructor creates it.
    if (faultpost.OpenKeyReadOnly(kFaultpostKey)) {
        edEMail->setText(Q(faultpost.ReadString("EMail").value_or("")));
        mDescription->setPlainText(Q(faultpost.ReadString("Description").value_or("")));
    }
    const TGameSettings settings = ReadGameSettings();
    edVersion->setText(Q(settings.Version));
    Http.BaseAddress = settings.ReportURL;
    Http.ReadReply = false;  // the service's reply is not read
    // Needs the graphics facts gathered above for DevCaps. The text is fixed here, so a setting
    // changed while the form is open does not reach the report.
    Configuration = ConfigurationText(settings, Graphics.DevCaps);
    btSend->setText("Submit");
}

TForm1::~TForm1() {
    TRegistry faultpost(HKEY_CURRENT_USER);
    // The second argument lets the key be created when it is missing. The edits can still be read
    // here, because Qt deletes the child widgets only after this body has run.
    if (faultpost.OpenKey(kFaultpostKey, true)) {
        faultpost.WriteString("EMail", edEMail->text().toStdString());
        faultpost.WriteString("Description", mDescription->toPlainText().toStdString());
    }
    Graphics.Adapters.clear();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, so the flag limits the filling to
    // the first.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    // An emptied Read is allowed and gives default facts; calling an empty std::function would
    // throw.
    System = SysInfo.Read ? SysInfo.Read() : TSystemFacts{};
    // Relies on the version provider that the constructor installed.
    DirectX = DirectXText();
    // These lines are built from the same values and in the same form as in ReportRequest. A
    // change to one belongs in the other too, or the user sees something different from what is
    // sent.
    const QStringList lines = {
        Q("OS: " + OSText(System)),
        Q("Screen: " + ScreenText(System)),
        Q("DirectX: " + DirectX),
        Q("Adapter: " + Graphics.Description() + " (" + Graphics.Driver() + ")"),
        Q("Shader: VertexShader " + Graphics.VertexShader + " PixelShader " + Graphics.PixelShader),
    };
    mSysInfo->setPlainText(lines.join('\n'));
    lbProduct->setText("Product");
    lbMail->setText("eMail Adress");
    lbSysInfo->setText("Systeminformation");
    lbDescription->setText("Error description");
    Panel1->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The cast holds because the filter is installed only on the three widgets that btSendClick
    // can mark. The event is merely observed: the base class's result lets it go on to the field,
    // which still takes the focus.
    if (event->type() == QEvent::FocusIn) RestoreColour(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void TForm1::MarkRed(QWidget* field) {
    QPalette p = field->palette();
    p.setColor(QPalette::Base, ToQColor(kRed));
    field->setPalette(p);
}

void TForm1::RestoreColour(QWidget* field) {
    QPalette p = field->palette();
    // The colour comes from the form's palette, since the field's own palette may hold the red by
    // now.
    p.setColor(QPalette::Base, palette().color(QPalette::Active, QPalette::Base));
    field->setPalette(p);
}

// Runs on each text change, so typing and pasting are both held to the limit; what lies beyond it
// is cut from the end.
void TForm1::LimitDescription() {
    const QString text = mDescription->toPlainText();
    if (text.size() <= MaxDescriptionLength) return;
    int cut = MaxDescriptionLength;
    // The length counts UTF-16 units, and some characters take two. If such a pair sits at indexes
    // 1499 and 1500, a cut at 1500 would keep only its first half, so the cut moves to 1499.
    if (text[cut - 1].isHighSurrogate()) --cut;  // never half a character
    // Without the blocker, setPlainText would emit textChanged and enter this method again.
    const QSignalBlocker block(mDescription);
    mDescription->setPlainText(text.left(cut));
    // Replacing the text puts the cursor at the start; moving it to the end lets the user go on
    // from there.
    mDescription->moveCursor(QTextCursor::End);
}

std::string TForm1::ReportRequest() const {
    TReportFields f;
    f.Product = edProduct->text().toStdString();
    f.Version = edVersion->text().toStdString();
    f.OS = OSText(System);
    f.Screen = ScreenText(System);
    f.DirectX = DirectX;
    f.Adapter = Graphics.Description() + " (" + Graphics.Driver() + ")";
    f.VertexShader = Graphics.VertexShader;
    f.PixelShader = Graphics.PixelShader;
    f.Description = mDescription->toPlainText().toStdString();
    f.EMail = edEMail->text().toStdString();
    f.Configuration = Configuration;
    return ReportQuery(f);
}

void TForm1::SendReport() {
    const THttpReply reply = Http.GetProcessingEvents(ReportRequest());
    // A failed reply becomes an exception, so the caller handles it like any other error raised on
    // the way.
    if (!reply.Ok) throw std::runtime_error(reply.Error);
}

void TForm1::btSendClick() {
    // The checks stop at the first empty field, so one field is marked and one message shown per
    // click. The red stays until that field receives the focus.
    if (edProduct->text().isEmpty()) {
        MarkRed(edProduct);
        ShowMessage("Please enter the product name");
        return;
    }
    if (edVersion->text().isEmpty()) {
        MarkRed(edVersion);
        ShowMessage("Please enter product version");
        return;
    }
    if (mDescription->toPlainText().isEmpty()) {
        MarkRed(mDescription);
        ShowMessage("Please enter a short description of the problem you have experienced");
        return;
    }
    // Asked before anything is sent, so that a missing address gets its own message instead of the
    // one about the connection.
    if (!Http.IsSetUp()) {
        ShowMessage("No report service is set up (ReportURL), so the report was not sent.");
        return;
    }
    // No second report while this one is on its way.
    btSend->setEnabled(false);
    bool sent = false;
    // The exception ends here and only its outcome is kept, so the button is enabled again on both
    // paths before a message appears. The error's text is not shown.
    try {
        SendReport();
        sent = true;
    } catch (const std::exception&) {
        sent = false;
    }
    btSend->setEnabled(true);
    if (sent)
        ShowMessage("Your report has been sent to " + HostOfAddress(Http.BaseAddress) +
                    ", thank you!");
    else
        ShowMessage(
            "Your report couldnt be sent, please make sure you are connected to the internet");
}
