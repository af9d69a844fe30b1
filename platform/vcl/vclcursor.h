// The hourglass for the length of a scope, as a control shows it while it
// works (the screen cursor set to the hourglass, then back to the default).
#pragma once

#include <QGuiApplication>

namespace vcl {

class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace vcl
