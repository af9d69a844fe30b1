/*
 * Reads and writes check the process-wide backend separately, so a backend with only one of its
 * two functions set replaces that direction and leaves the other on Qt's clipboard.
 */
#include "platform/vcl/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vcl {

namespace {
ClipboardBackend& Backend() {
  static ClipboardBackend backend;
  return backend;
}
}  // namespace

void ClipboardSetText(const QString& text) {
  if (Backend().setText) {
    Backend().setText(text);
    return;
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString ClipboardText() {
  if (Backend().text) return Backend().text();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) return clipboard->text();
  return {};
}

void SetClipboardBackend(ClipboardBackend backend) { Backend() = std::move(backend); }

}  // namespace vcl
