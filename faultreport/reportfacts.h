// What a fault report carries: the graphics facts read through the engine
// core, the system facts, the game's settings and the request built from
// them for the report service's "submiterr.php".
#pragma once

#include "engine3d/core/engine.h"

#include <functional>
#include <string>
#include <vector>

class GLWindow;

struct TGraphicsFacts {
    std::vector<TAdapterRecord> Adapters;  // one per display adapter
    std::string VertexShader;              // "3", "1.1"; empty without a device
    std::string PixelShader;
    std::string DevCaps;  // "HWVProcessing", then " HWTL"; possibly empty
    // The first adapter's fields; empty without one.
    std::string Driver() const;
    std::string Description() const;
    std::string DeviceName() const;
};

// Creates the engine core, its device for Window (hidden), reads the facts
// and frees everything again. No scene is drawn.
TGraphicsFacts GatherGraphicsFacts(GLWindow* window);

// The operating system and the screen.
struct TSystemFacts {
    std::string OSName;
    int ServicePack = 0;
    int ProductType = 0;  // 2 Server ... 8 WebEdition; anything else "Unknown"
    int ScreenWidth = 0, ScreenHeight = 0, ScreenBits = 0;
};

// The platform's computer information; Read can be replaced (tests).
struct TSysInfo {
    std::function<TSystemFacts()> Read;
    TSysInfo();
};

std::string ProductTypeText(int productType);
// OS name, " ", product type, and " Service Pack <n>" when n is not 0.
std::string OSText(const TSystemFacts& facts);
std::string ScreenText(const TSystemFacts& facts);  // "1280x1024x24"
// The DirectX version with 2 significant digits, then the registry value:
// "9 (4.09.00.0904)", or "0 ()" where the Direct3D layer cannot run.
std::string DirectXText();
// The general number format with 2 significant digits and the locale's
// decimal separator.
std::string GeneralNumber2(double value);

// The game's settings as the report sends them.
struct TGameSettings {
    bool GrafikMode = true;
    int PWhite = -1, PBlack = -1;
    bool Schatten = false;
    int SetFigW = -1, SetFigS = -1;
    int Environment = -1;
    int FPS = -1;
    std::string Version;    // fills edVersion
    std::string ReportURL;  // the report service's address; empty: not set up
};
// From HKEY_CURRENT_USER "Software\Quendal", with the defaults for what is
// missing or holds no number.
TGameSettings ReadGameSettings();
// "GMode: 3D PWhite: -1 PBlack: -1Schatten: aus FigW: -1 ..." (no blank
// before "Schatten:", as the service has always received it).
std::string ConfigurationText(const TGameSettings& settings, const std::string& devCaps);

// The description as it travels: trimmed, each line break as the two
// characters backslash and n. A description that holds "\n" itself reads the
// same at the service; the service's contract keeps it that way.
std::string DescriptionForReport(const std::string& description);

struct TReportFields {
    std::string Product, Version, OS, Screen, DirectX, Adapter, VertexShader, PixelShader,
        Description, EMail, Configuration;
};
// "submiterr.php?error=&game=...&conf=...", each value through
// EncodeQueryValue (apostrophes to blanks, then form encoding).
std::string ReportQuery(const TReportFields& fields);
