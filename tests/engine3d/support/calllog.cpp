/*
 * Keeps one process-wide log and one set of switches, shared by the recording classes and the
 * tests, so both are reset together to keep one test's calls out of the next.
 */
#include "tests/engine3d/support/calllog.h"

void TCallLog::Add(const std::string& cls, const std::string& op, std::int32_t index) {
    Entries.push_back(cls + "." + op + " " + std::to_string(index));
}

std::vector<std::string> TCallLog::Of(const std::string& op) const {
    std::vector<std::string> out;
    for (const auto& e : Entries) {
        auto dot = e.find('.');
        auto space = e.find(' ', dot);
        if (dot == std::string::npos || space == std::string::npos) continue;
        // The whole operation must match; for Create, "TD3DTerrain.Create 0" is returned as
        // "TD3DTerrain 0".
        if (e.compare(dot + 1, space - dot - 1, op) == 0)
            out.push_back(e.substr(0, dot) + e.substr(space));
    }
    return out;
}

TCallLog& CallLog() {
    static TCallLog log;
    return log;
}

TStubSwitches& StubSwitches() {
    static TStubSwitches switches;
    return switches;
}

void ResetStubs() {
    CallLog().Clear();
    StubSwitches() = TStubSwitches{};
}
