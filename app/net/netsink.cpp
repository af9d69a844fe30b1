// The senders' line sink, apart from the senders so that the connections'
// own tests can build it without the main window.
#include "app/net/netsend.h"

namespace {
TNetLineSink& Sink() {
    static TNetLineSink sink;
    return sink;
}
}  // namespace

void SetNetLineSink(TNetLineSink sink) {
    Sink() = std::move(sink);
}

bool SendNetLine(const std::string& line) {
    return Sink() ? Sink()(line) : false;
}
