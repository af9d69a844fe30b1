/*
 * Implements the window's buttons, captions, picture boxes and sliders on top of Qt widgets,
 * several of which paint themselves. Their setters store a value and request a repaint with
 * update(), so paintEvent reads the members later, from the event loop. Mouse input leaves through
 * optional callbacks that are tested before the call, so a widget without a handler simply does
 * nothing.
 */
#include "app/widgets.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Red sits in the lowest byte: 0x0008DCF0 gives red 240, green 220, blue 8. The top byte is
// ignored and the result is opaque.
QColor ToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TSpeedButton::TSpeedButton(QWidget* parent, const QString& caption, bool latching)
    : QToolButton(parent) {
    setText(caption);
    setCheckable(latching);
    // Without focus, a click leaves the keyboard with the widget that had it.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// setChecked has no effect on a button that is not checkable, so a plain one is shown pressed with
// setDown. Neither call emits clicked, so setting a state from code runs no click handler.
void TSpeedButton::SetDown(bool down) {
    if (isCheckable())
        setChecked(down);
    else
        setDown(down);
}

TButton3D::TButton3D(QWidget* parent, const QString& caption, bool latching)
    : QPushButton(caption, parent) {
    setCheckable(latching);
    setFocusPolicy(Qt::NoFocus);
}

void TButton3D::SetPressed(bool pressed) {
    if (isCheckable())
        setChecked(pressed);
    else
        setDown(pressed);
}

TCaptionPanel::TCaptionPanel(QWidget* parent) : vcl::TCustomPanel(parent) {}

void TCaptionPanel::SetCaption(const std::string& text) {
    const QString caption = QString::fromStdString(text);
    // An unchanged text costs no repaint.
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

void TCaptionPanel::paintEvent(QPaintEvent* event) {
    // The base class paints first so that whatever it draws lies under the caption.
    vcl::TCustomPanel::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(CaptionFont);
    painter.setPen(CaptionColor);
    painter.drawText(ClientRectInset(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
}

TImageBox::TImageBox(QWidget* parent) : QWidget(parent) {}

void TImageBox::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

// Stretches the picture over the whole widget without keeping its proportions; a null picture
// shows the Fill colour.
void TImageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull())
        painter.fillRect(rect(), Fill);
    else
        painter.drawImage(rect(), picture_);
}

TGlyphLabel::TGlyphLabel(QWidget* parent) : QWidget(parent) {
    // Mouse events go to the widget beneath, as if the label were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f("Arial");
    f.setPixelSize(11);
    f.setBold(true);
    setFont(f);
}

void TGlyphLabel::SetCaption(const std::string& text) {
    caption_ = QString::fromStdString(text);
    update();
}

// The integer division truncates: size 9 gives 12 pixels, size 8 gives 10. A pixel size must be
// positive, hence the lower limit of 1.
void TGlyphLabel::SetFontSize(int size) {
    QFont f = font();
    // Point sizes at 96 dpi, as the forms were laid out.
    f.setPixelSize(std::max(1, size * 96 / 72));
    setFont(f);
    update();
}

void TGlyphLabel::SetColors(TColor color, TColor shadow) {
    color_ = color;
    shadow_ = shadow;
    update();
}

void TGlyphLabel::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    update();
}

void TGlyphLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int x = 0;
    if (!glyph_.isNull()) {
        // Centres the glyph vertically: 16 pixels in a height of 20 start at y = 2. One taller
        // than the label starts at 0 and loses its lower edge. The text follows 4 pixels to its
        // right.
        painter.drawImage(QPoint(0, std::max(0, (height() - glyph_.height()) / 2)), glyph_);
        x = glyph_.width() + 4;
    }
    const QRect text(x, 0, width() - x, height());
    painter.setFont(font());
    // The shadow comes first, one pixel right and down, so the real text covers it where they
    // overlap.
    painter.setPen(ToQColor(shadow_));
    painter.drawText(text.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    painter.setPen(ToQColor(color_));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

TProgressSlider::TProgressSlider(QWidget* parent, int min, int max) : QProgressBar(parent) {
    // The range precedes the value, because QProgressBar ignores a value outside its range.
    setRange(min, max);
    setValue(min);
    setTextVisible(false);
}

void TProgressSlider::SetPosition(int position) {
    // Clamped because QProgressBar would drop an outside value and keep the old one: with a range
    // of 0 to 10, 12 shows as 10.
    setValue(std::clamp(position, minimum(), maximum()));
}

// Passes on x in widget pixels and true for a press; the bar does not move by itself, so the
// handler decides the new position.
void TProgressSlider::mousePressEvent(QMouseEvent* event) {
    if (OnMouse && event->button() == Qt::LeftButton) OnMouse(event->position().toPoint().x(), true);
}

// Without mouse tracking Qt sends moves only while a button is held. During a drag x can fall
// below 0 or pass the width, so handlers must expect both.
void TProgressSlider::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouse) OnMouse(event->position().toPoint().x(), false);
}

void TProgressSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseRelease && event->button() == Qt::LeftButton) OnMouseRelease();
}

TColorLabel::TColorLabel(QWidget* parent) : QWidget(parent) {}

void TColorLabel::SetCaption(const std::string& text) {
    caption_ = QString::fromStdString(text);
    update();
}

void TColorLabel::SetColor(TColor color) {
    color_ = color;
    update();
}

void TColorLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

// A transparent label takes the palette's text colour. An opaque one compares its lightness with
// 128: grey 200 gets black text, a dark blue of 0, 0, 128 has lightness 64 and gets white.
void TColorLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor back = ToQColor(color_);
    if (!transparent_) painter.fillRect(rect(), back);
    // Text that stays readable on either colour of the side.
    painter.setPen(!transparent_ && back.lightness() > 128 ? Qt::black
                   : transparent_                          ? palette().color(QPalette::WindowText)
                                                           : Qt::white);
    // CR LF and a lone CR (the network status) break the line.
    QString shown = caption_;
    // The pair must go first; replacing the lone CR before it would turn each CR LF into two
    // breaks.
    shown.replace("\r\n", "\n").replace('\r', '\n');
    painter.drawText(rect().adjusted(3, 1, -3, -1),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
}

void TColorLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
}

// A native window of its own lets the panel stack above a sibling that has one, where a plain
// child is painted into its parent's surface. The offscreen platform shows no windows, so it is
// left out.
void ShowsOverTheView(QWidget* panel) {
    if (QGuiApplication::platformName() != "offscreen") panel->setAttribute(Qt::WA_NativeWindow);
}
