#pragma once
// The clipboard's text, behind a seam: by default the system clipboard through
// Qt; tests (and programs without a display) install their own store.

#include <QString>
#include <functional>

namespace vcl {

struct ClipboardBackend {
  std::function<void(const QString&)> setText;
  std::function<QString()> text;
};

void ClipboardSetText(const QString& text);
QString ClipboardText();
// An empty backend restores the system clipboard.
void SetClipboardBackend(ClipboardBackend backend);

}  // namespace vcl
