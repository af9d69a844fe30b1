/*
 * Keeps one host pointer, not owned; null until SetEngineHost stores one.
 */
#include "app/engines/enginehost.h"

namespace {
EngineHost* gHost = nullptr;
}

void SetEngineHost(EngineHost* host) {
    gHost = host;
}

EngineHost* GetEngineHost() {
    return gHost;
}
