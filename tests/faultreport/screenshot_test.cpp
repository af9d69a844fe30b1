// The form on the OpenGL device under a real display: the graphics facts of
// the machine's renderer in mSysInfo, and a picture of it.
#include "faultreport/reportform.h"
#include "platform/base/gui/messagebox.h"
#include "platform/d3d9/d3d9.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Runs the form once with its settings directory pointed at a fresh temporary folder, pumps events
// so it can paint, then checks the text in mSysInfo and saves a grab of the window as
// tressick.png. It skips without DISPLAY or the D3D9 layer. The text must name llvmpipe, so a
// machine rendering through a hardware driver fails here.
TEST(ReportScreenshot, FormWithTheRenderersFacts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string home = (std::filesystem::temp_directory_path() / "tressick-shot-XXXXXX").string();
    // mkdtemp overwrites the X's inside home, so from here on home names the real directory.
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // QApplication keeps references to argc and argv, so both must outlive app.
    int argc = 1;
    char name[] = "tressick";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    SetMessageBoxHandler([](std::string_view) {});
    {
        TForm1 form;
        form.mDescription->setPlainText("The board turns black after a resize.");
        form.edEMail->setText("player@example.org");
        form.show();
        for (int i = 0; i < 20; ++i) app.processEvents();
        const std::string facts = form.mSysInfo->toPlainText().toStdString();
        if (!D3D9LayerAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core here: " << facts;
        EXPECT_NE(facts.find("llvmpipe"), std::string::npos) << facts;
        EXPECT_NE(facts.find("OpenGL"), std::string::npos) << facts;
        EXPECT_NE(facts.find("DirectX: 9 (4.09.00.0904)"), std::string::npos) << facts;
        const std::filesystem::path out =
            std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "faultreport";
        std::filesystem::create_directories(out);
        EXPECT_TRUE(form.grab().save(QString::fromStdString((out / "tressick.png").string())));
    }
    SetMessageBoxHandler(nullptr);
    std::filesystem::remove_all(home);
}
