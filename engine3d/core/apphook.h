// The application's message event: one handler that sees every message the
// application's loop takes out of the queue before it is dispatched. It is a
// method pointer (code and data); an application-wide Qt event filter turns
// Qt's input events into messages and hands them to it.
#pragma once

#include "platform/base/messages.h"

struct TMessageEvent {
    void (*Code)(void* data, TMsg& msg, bool& handled) = nullptr;
    void* Data = nullptr;

    bool Assigned() const { return Code != nullptr; }
    bool operator==(const TMessageEvent&) const = default;
};

// The one event of the application.
TMessageEvent& ApplicationOnMessage();

// Installs the event filter on the running application (once; nothing without
// a QCoreApplication). Messages reach the event only while it is assigned.
void InstallApplicationMessageFilter();
