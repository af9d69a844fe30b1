// The shared call log of the stand-in scene objects and their failure
// switches. Each stand-in records "Class.Operation index" (constructor as
// Create, destructor as Destroy) so that tests can check what the engine
// called and in which order.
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
    // Classes whose RestoreDeviceObjects / Restore returns E_FAIL.
    std::set<std::string> FailRestore;
    // The loaded flag that TXFile and TQuakeModel report after loading.
    bool ModelsLoad = true;
    // What TD3DTerrain.BuildGrid and BuildFromHeightMap report.
    bool TerrainsBuild = true;
};

TCallLog& CallLog();
TStubSwitches& StubSwitches();
// Empties the log and sets the switches back.
void ResetStubs();
