// The report form: its checks, its request against the stub server, the
// remembered fields and the configuration line.
#include "tests/faultreport/fixture.h"
#include "tests/tools/stubhttp.h"

#include "platform/d3d9/d3d9.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>

namespace {

// A settings fixture of the game's key and its configuration line.
const std::map<std::string, std::string> kSettings = {
    {"GrafikMode", "1"},  {"PWhite", "0"},  {"PBlack", "6"},
    {"Schatten", "1"},    {"SetFigW", "3"}, {"SetFigS", "5"},
    {"Environment", "2"}, {"FPS", "60"},    {"Version", "4.31"}};
// What kSettings must turn into: GrafikMode 1 reads as 3D and Schatten 1 as ein. No blank stands
// between the PBlack value and "Schatten", and the tests hold the text to that. Version is not
// part of the line, as it fills the version field, and DevCaps comes from the null device.
const std::string kConfigured =
    "GMode: 3D PWhite: 0 PBlack: 6Schatten: ein FigW: 3 FigS: 5 Env: 2 FPS: 60 DevCaps: "
    "HWVProcessing HWTL";

// Delivers the focus event straight to the field, so the test does not depend on the window being
// active.
void Enter(QWidget* field) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &in);
}

// The DirectX text as it stands in a query: blanks become +, brackets %28 and %29. Without the
// layer, "0 ()" becomes "0+%28%29".
std::string DirectXValue() {
    return D3D9LayerAvailable() ? "9+%284.09.00.0904%29" : "0+%28%29";
}

}  // namespace

TEST_F(ReportTest, RequestForFixedFacts) {
    StubHttp stub({{"/report/submiterr.php", "200:ok"}});
    WriteGameKey(kSettings);
    // A second write to the same key adds to it and keeps the values of kSettings. Both come
    // before MakeForm, since the form takes its values from the key as it comes up.
    WriteGameKey({{"ReportURL", stub.BaseAddress() + "report/"}});
    auto form = MakeForm();
    EXPECT_EQ(form->edVersion->text(), "4.31");
    EXPECT_EQ(form->Configuration, kConfigured);
    form->edEMail->setText("a+b@c.de");
    form->mDescription->setPlainText("line1\nline2");
    form->btSend->click();
    // The message names the host alone, without scheme, port or path.
    ASSERT_EQ(Messages,
              (std::vector<std::string>{"Your report has been sent to 127.0.0.1, thank you!"}));
    const auto lines = stub.RequestLines();
    ASSERT_EQ(lines.size(), 1u);
    // The whole request line is compared, so the order of the fields counts as well. "Unknown"
    // follows the system name because FixedSystem sets no product type. The line break in the
    // description travels as a backslash and an n (%5Cn), and the plus in the mail address as %2B,
    // since a bare + stands for a blank.
    EXPECT_EQ(lines[0],
              "GET /report/submiterr.php?error=&game=Quendal+4.31"
              "&os=Debian+GNU%2FLinux+12+%28bookworm%29+Unknown&screen=1280x1024x24&dx=" +
                  DirectXValue() +
                  "&adapter=Test+Adapter+%28testdrv%29&vs=3&ps=3&descr=line1%5Cnline2"
                  "&mail=a%2Bb%40c.de&conf=GMode%3A+3D+PWhite%3A+0+PBlack%3A+6Schatten%3A+ein+"
                  "FigW%3A+3+FigS%3A+5+Env%3A+2+FPS%3A+60+DevCaps%3A+HWVProcessing+HWTL"
                  " HTTP/1.1");
    EXPECT_NE(stub.Requests().find("Content-Type: application/x-www-form-urlencoded"),
              std::string::npos);
}

// Looks at the request text without sending it. The & on both sides of each expected text makes
// the whole value count, not just a part of it. The umlaut goes in as two UTF-8 bytes and must
// come out as the single Latin-1 byte E4; an apostrophe becomes a blank, and so a +.
TEST_F(ReportTest, FieldEncodings) {
    auto form = MakeForm();
    form->edVersion->setText("1");
    struct Case {
        const char* what;
        QLineEdit* edit;  // or the description when null
        const char* text;
        const char* expected;  // in the query
    } cases[] = {
        {"two lines", nullptr, "line1\nline2", "&descr=line1%5Cnline2&"},
        {"CR LF", nullptr, "a\r\nb", "&descr=a%5Cnb&"},
        {"trimmed", nullptr, "  \n padded text \n", "&descr=padded+text&"},
        {"apostrophe", nullptr, "it's", "&descr=it+s&"},
        {"umlaut", nullptr, "\xC3\xA4", "&descr=%E4&"},
        {"mail", form->edEMail, "a+b@c.de", "&mail=a%2Bb%40c.de&"},
        {"product", form->edProduct, "it's mine", "&game=it+s+mine+1&"},
    };
    // The cases share one form, and each overwrites one field. That is why the product case comes
    // out as "it+s+mine+1": the version 1 set above follows the name.
    for (const Case& c : cases) {
        if (c.edit)
            c.edit->setText(QString::fromUtf8(c.text));
        else
            form->mDescription->setPlainText(QString::fromUtf8(c.text));
        EXPECT_NE(form->ReportRequest().find(c.expected), std::string::npos)
            << c.what << ": " << form->ReportRequest();
    }
}

// Each click must stop at the first field still empty and show one message only. Mending that
// field lets the next click get as far as the following check.
TEST_F(ReportTest, ChecksInOrderSendNothing) {
    StubHttp stub({{"/submiterr.php", "200:ok"}});
    // A working address is set, so a report that slipped past the checks would show up at the
    // stub.
    WriteGameKey({{"ReportURL", stub.BaseAddress()}});
    auto form = MakeForm();
    // Taken before the first failed check, as the colour each field must get back.
    const TColor window = FieldColor(form->edProduct);
    form->edProduct->clear();
    form->edVersion->clear();
    form->mDescription->clear();
    const struct {
        QWidget* field;
        const char* message;
        std::function<void()> mend;
    } steps[] = {
        {form->edProduct, "Please enter the product name", [&] { form->edProduct->setText("Q"); }},
        {form->edVersion, "Please enter product version", [&] { form->edVersion->setText("1"); }},
        {form->mDescription, "Please enter a short description of the problem you have experienced",
         [&] { form->mDescription->setPlainText("x"); }},
    };
    for (const auto& step : steps) {
        Messages.clear();
        form->btSend->click();
        EXPECT_EQ(Messages, std::vector<std::string>{step.message});
        EXPECT_EQ(FieldColor(step.field), clRed) << step.message;
        // Entering the field is enough to clear the red, even though it is still empty at this
        // point.
        Enter(step.field);
        EXPECT_EQ(FieldColor(step.field), window) << step.message;
        step.mend();
    }
    EXPECT_TRUE(stub.RequestLines().empty());
}

TEST_F(ReportTest, SendingOutcomes) {
    const std::string failure =
        "Your report couldnt be sent, please make sure you are connected to the internet";
    std::string refused;
    {
        // The server goes at the end of the block, which leaves an address where nothing listens
        // any more.
        StubHttp gone({});
        refused = gone.BaseAddress();
    }
    StubHttp stub({{"/ok/submiterr.php", "200:ok"},
                   {"/fail/submiterr.php", "500:broken"},
                   {"/stall/submiterr.php", "stall"}});
    // Without a scheme the report goes out by http all the same.
    const std::string bare = stub.BaseAddress().substr(stub.BaseAddress().find("//") + 2);
    const struct {
        std::string base;
        std::string message;
    } cases[] = {
        {stub.BaseAddress() + "ok/", "Your report has been sent to 127.0.0.1, thank you!"},
        {bare + "ok/", "Your report has been sent to 127.0.0.1, thank you!"},
        {stub.BaseAddress() + "fail/", failure},
        {refused, failure},
        {stub.BaseAddress() + "stall/", failure},
        {"", "No report service is set up (ReportURL), so the report was not sent."},
    };
    auto form = MakeForm();
    form->edVersion->setText("4.31");
    form->edEMail->setText("me@example.org");
    form->mDescription->setPlainText("It broke.");
    // Bounds the stalled case. The click returns only when the outcome is known, so the time limit
    // below measures the whole exchange, with a second to spare.
    form->Http.TimeoutMs = 1500;
    std::size_t sent = 0;
    for (const auto& c : cases) {
        Messages.clear();
        form->Http.BaseAddress = c.base;
        const auto start = std::chrono::steady_clock::now();
        form->btSend->click();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(form->Http.TimeoutMs + 1000))
            << c.base;
        EXPECT_EQ(Messages, std::vector<std::string>{c.message}) << c.base;
        // What the user typed must survive success and failure alike, so that the report can be
        // sent again.
        EXPECT_EQ(form->edEMail->text(), "me@example.org");
        EXPECT_EQ(form->mDescription->toPlainText(), "It broke.");
        EXPECT_TRUE(form->btSend->isEnabled());
        // Counts the requests that reach the stub, whatever it answers: the failing and the
        // stalled ones are included, the refused and the empty address are not. Over the six cases
        // the count runs 1, 2, 3, 3, 4, 4.
        if (c.base.rfind(stub.BaseAddress(), 0) == 0 || c.base.rfind(bare, 0) == 0) ++sent;
        EXPECT_EQ(stub.RequestLines().size(), sent) << c.base;
    }
}

TEST_F(ReportTest, FieldsAreRememberedForTheNextRun) {
    {
        auto first = MakeForm();
        EXPECT_TRUE(first->edEMail->text().isEmpty());
        first->edEMail->setText("user@example.org");
        // 2004 characters, more than the field keeps: the text must be cut to
        // MaxDescriptionLength.
        first->mDescription->setPlainText(QString(2000, 'x') + "tail");
        EXPECT_EQ(first->mDescription->toPlainText().size(), TForm1::MaxDescriptionLength);
        first->mDescription->setPlainText("first line\nsecond line");
    }
    // The first form is gone by now, and its fields were stored on the way. The line break in the
    // description must come back too.
    auto second = MakeForm();
    EXPECT_EQ(second->edEMail->text(), "user@example.org");
    EXPECT_EQ(second->mDescription->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(second->edProduct->text(), "Quendal");
}

// A missing number reads as -1, and so does one that is not whole, such as "abc" or "59.5".
// Without GrafikMode the line says 3D, with 0 it says 2D; a missing Schatten counts as aus.
TEST_F(ReportTest, ConfigurationLine) {
    const struct {
        std::map<std::string, std::string> values;
        const char* line;
        const char* version;
    } cases[] = {
        {kSettings, kConfigured.c_str(), "4.31"},
        {{},  // no game key at all
         "GMode: 3D PWhite: -1 PBlack: -1Schatten: aus FigW: -1 FigS: -1 Env: -1 FPS: -1 "
         "DevCaps: HWVProcessing HWTL",
         ""},
        {{{"GrafikMode", "0"}, {"PWhite", "abc"}, {"Schatten", "0"}, {"FPS", "59.5"}},
         "GMode: 2D PWhite: -1 PBlack: -1Schatten: aus FigW: -1 FigS: -1 Env: -1 FPS: -1 "
         "DevCaps: HWVProcessing HWTL",
         ""},
    };
    for (const auto& c : cases) {
        // The registry is kept in this folder, so removing it clears the values of the case
        // before. With no values to write, the game's key does not exist at all.
        std::filesystem::remove_all(Home / "config");
        if (!c.values.empty()) WriteGameKey(c.values);
        auto form = MakeForm();
        EXPECT_EQ(form->Configuration, c.line);
        EXPECT_EQ(form->edVersion->text().toStdString(), c.version);
    }
}

TEST_F(ReportTest, SystemFactsInTheMemo) {
    Null.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    Null.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    // Takes out this one capability and leaves the others, so "HWTL" must vanish while
    // "HWVProcessing" stays.
    Null.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // Hands the changed settings over again before the form is made, since the fixture set the
    // null device up with the earlier ones.
    D3D9UseNullDevice(&Null);
    auto form = std::make_unique<TForm1>();
    // Set before show, as MakeForm does, so that the form reads these facts and not the real
    // machine's.
    form->SysInfo.Read = [] {
        TSystemFacts f = FixedSystem();
        f.ProductType = 5;
        f.ServicePack = 2;
        return f;
    };
    form->show();
    const std::string dx = D3D9LayerAvailable() ? "9 (4.09.00.0904)" : "0 ()";
    // A shader version shows its minor part only when that is not zero: 1.1 stays whole, 2.0
    // becomes 2.
    EXPECT_EQ(form->mSysInfo->toPlainText().toStdString(),
              "OS: Debian GNU/Linux 12 (bookworm) Professional Service Pack 2\n"
              "Screen: 1280x1024x24\nDirectX: " +
                  dx +
                  "\nAdapter: Test Adapter (testdrv)\n"
                  "Shader: VertexShader 1.1 PixelShader 2");
    EXPECT_EQ(form->Graphics.DevCaps, "HWVProcessing");
    EXPECT_EQ(form->windowTitle(), "Report problem or suggestion");
    EXPECT_EQ(form->btSend->text(), "Submit");
    EXPECT_EQ(form->findChild<QLabel*>("lbMail")->text(), "eMail Adress");
    EXPECT_TRUE(form->Panel1->isHidden());
    EXPECT_EQ(form->size(), QSize(385, 408));
}

TEST_F(ReportTest, WithoutADeviceTheGraphicsFieldsStayEmpty) {
    Null.failCreateDevice = true;
    D3D9UseNullDevice(&Null);
    auto form = MakeForm();
    EXPECT_EQ(form->Graphics.VertexShader, "");
    EXPECT_EQ(form->Graphics.PixelShader, "");
    EXPECT_EQ(form->Graphics.DevCaps, "");
    // The label DevCaps stays at the end of the line with nothing after its blank. FPS is -1
    // because no game key was written.
    EXPECT_TRUE(form->Configuration.ends_with(" FPS: -1 DevCaps: ")) << form->Configuration;
}
