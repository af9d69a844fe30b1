// The splash window TFSplash: borderless, on top, centred, client area
// 632 x 435: the picture panel pSplash with the picture ImgSplash, the version
// label lbVersion and the status bar sbStart. Its message window takes
// MsgStartGraphics: one second later it runs the graphics start-up, and when
// that worked it hands over to the main window and goes.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

#include "platform/base/messages.h"

class QLabel;
class QStatusBar;
class TFMain;
class TImageBox;
namespace vcl {
class TCustomPanel;
}

class TFSplash : public QWidget {
public:
    explicit TFSplash(TFMain& main);
    ~TFSplash() override;

    // The status bar's one panel; painted at once.
    void SetStatus(const std::string& text);
    std::string Status() const;
    HWND Handle() const { return handle_; }

    vcl::TCustomPanel* pSplash = nullptr;
    TImageBox* ImgSplash = nullptr;
    QLabel* lbVersion = nullptr;
    QStatusBar* sbStart = nullptr;

private:
    void StartGraphics();

    TFMain& main_;
    HWND handle_ = nullptr;
    QTimer wait_;
};
