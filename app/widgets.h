// The small controls the shell's forms are made of: latching speed buttons,
// panels with a caption, a stretched picture, a label with a shadowed text and
// a glyph, and the progress bar that serves as a slider. Each keeps the
// properties the forms set, under the names the forms use; behaviour that
// belongs to a panel's handlers stays with the panel.
#pragma once

#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

#include "platform/base/pascal.h"
#include "platform/vcl/vclcontrols.h"

// A speed button: latching when AllowAllUp or a group makes it so (Down is
// its checked state), a plain push button otherwise (Down while pressed).
class TSpeedButton : public QToolButton {
public:
    explicit TSpeedButton(QWidget* parent = nullptr, const QString& caption = QString(),
                          bool latching = false);
    bool Down() const { return isCheckable() ? isChecked() : isDown(); }
    void SetDown(bool down);
    // The piece code or number a handler reads (the set-up buttons).
    int Tag = 0;
};

// A button with the 3D look; Pressed is its latched state when it latches.
class TButton3D : public QPushButton {
public:
    explicit TButton3D(QWidget* parent = nullptr, const QString& caption = QString(),
                       bool latching = false);
    bool Pressed() const { return isCheckable() ? isChecked() : isDown(); }
    void SetPressed(bool pressed);
};

// A panel that may show a caption in its middle (the clock panels, the
// status of the 3D view).
class TCaptionPanel : public vcl::TCustomPanel {
public:
    explicit TCaptionPanel(QWidget* parent = nullptr);
    std::string Caption() const { return caption_.toStdString(); }
    void SetCaption(const std::string& text);
    QFont CaptionFont;
    QColor CaptionColor = Qt::black;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

// A picture stretched over the control (the splash picture, the borders of
// the 2D board); an empty picture shows the fill colour.
class TImageBox : public QWidget {
public:
    explicit TImageBox(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    QColor Fill = QColor(96, 64, 32);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// A transparent label: an optional glyph at its left and a text drawn over
// its shadow one pixel down and right.
class TGlyphLabel : public QWidget {
public:
    explicit TGlyphLabel(QWidget* parent = nullptr);
    std::string Caption() const { return caption_.toStdString(); }
    void SetCaption(const std::string& text);
    void SetFontSize(int size);
    void SetColors(TColor color, TColor shadow);
    TColor Color() const { return color_; }
    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QImage glyph_;
    TColor color_ = 0xFFFFFF;
    TColor shadow_ = 0;
};

// A progress bar used as a slider: Min, Max and Position; the options panel
// sets it from the mouse.
class TProgressSlider : public QProgressBar {
public:
    explicit TProgressSlider(QWidget* parent, int min, int max);
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    // Kept within Min .. Max.
    void SetPosition(int position);
    // The mouse at x within the slider: pressed (press) or moved with a
    // button held.
    std::function<void(int x, bool press)> OnMouse;
    std::function<void()> OnMouseRelease;
    // The value the mouse at x would give.
    std::function<int(int x)> ValueAt;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label with a background colour that shows only while it is opaque.
class TColorLabel : public QWidget {
public:
    explicit TColorLabel(QWidget* parent = nullptr);
    std::string Caption() const { return caption_.toStdString(); }
    void SetCaption(const std::string& text);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // Mouse clicks (the network label toggles the side).
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    TColor color_ = 0xC8D0D4;
    bool transparent_ = true;
};

// An overlay panel of the main window gets a native window of its own, made
// before the 3D view's, so that it shows over the engine's native window
// (not on the offscreen platform, which has no 3D view and activates every
// native window shown).
void ShowsOverTheView(QWidget* panel);

// A control of a form under its object name.
template <class T, class... Args>
T* MakeControl(QWidget* parent, const char* name, Args&&... args) {
    T* control = new T(parent, std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The Qt colour of a TColor (0x00BBGGRR).
QColor ToQColor(TColor color);
