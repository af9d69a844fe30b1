// The call log of the engine tests' recording classes and their failure
// switches. Each recording class writes "Class.Operation index" (constructor
// as Create, destructor as Destroy) so that a test can check what the engine
// called and in which order; the library itself records nothing.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct TCallLog {
    std::vector<std::string> Entries;
    void Add(const std::string& cls, const std::string& op, std::int32_t index);
    void Clear() { Entries.clear(); }
    // The entries whose operation is Op, in order ("TD3DTerrain 0", ...).
    std::vector<std::string> Of(const std::string& op) const;
};

struct TStubSwitches {
    // Classes whose recording RestoreDeviceObjects / Restore returns E_FAIL.
    std::set<std::string> FailRestore;
    // The loaded flag that the recording TXFile and TQuakeModel report.
    bool ModelsLoad = true;
    // What the recording TD3DTerrain's BuildGrid and BuildFromHeightMap report.
    bool TerrainsBuild = true;
};

TCallLog& CallLog();
TStubSwitches& StubSwitches();
// Empties the log and sets the switches back.
void ResetStubs();
