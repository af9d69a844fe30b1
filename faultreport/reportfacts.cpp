/*
 * Collects the values of a fault report and turns them into one query string. The graphics facts
 * come from an engine that lives only for the reading, the system facts from a replaceable
 * function and the settings from the registry, each gathered separately and formatted by small
 * text functions. ReportQuery is the last step: it converts the description's line breaks and
 * encodes the values, so its caller fills TReportFields with raw text.
 */
#include "faultreport/reportfacts.h"

#include "engine3d/core/system.h"
#include "platform/base/pascal.h"
#include "platform/base/registry.h"
#include "platform/d3d9/glwindow.h"
#include "platform/net/formencode.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

#include <cstring>

namespace {

// The adapter fields are fixed-size arrays, so the length is bounded by the array and a text that
// fills it without a terminator is not read past its end.
std::string Field(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

std::string TGraphicsFacts::Driver() const {
    return Adapters.empty()
               ? std::string()
               : Field(Adapters[0].Identifier.Driver, sizeof Adapters[0].Identifier.Driver);
}

std::string TGraphicsFacts::Description() const {
    return Adapters.empty() ? std::string()
                            : Field(Adapters[0].Identifier.Description,
                                    sizeof Adapters[0].Identifier.Description);
}

std::string TGraphicsFacts::DeviceName() const {
    return Adapters.empty()
               ? std::string()
               : Field(Adapters[0].Identifier.DeviceName, sizeof Adapters[0].Identifier.DeviceName);
}

// The window must outlive this call but is not needed after it, because the engine is freed before
// the facts are returned.
TGraphicsFacts GatherGraphicsFacts(GLWindow* window) {
    TGraphicsFacts facts;
    auto* engine = new TEngine();
    engine->Init(window);
    engine->GetAdapterInfos(facts.Adapters);
    // The adapters are read before this check and do not depend on it, so their texts can be
    // present while the shader and capability texts stay empty for want of a device.
    if (engine->Device) {
        facts.VertexShader = GeneralNumber2(engine->GetShaderVersion(false));
        facts.PixelShader = GeneralNumber2(engine->GetShaderVersion(true));
        if (engine->HardwareRasterization) facts.DevCaps = "HWVProcessing";
        if (engine->HardwareTnL) facts.DevCaps += " HWTL";
    }
    engine->FreeAllObjects();
    delete engine;
    return facts;
}

TSysInfo::TSysInfo() {
    // The reading is deferred until Read is called, so a replacement set before the form is shown
    // takes full effect. Without a primary screen the sizes stay 0 and ScreenText gives "0x0x0".
    Read = [] {
        TSystemFacts f;
        f.OSName = QSysInfo::prettyProductName().toStdString();
        f.ServicePack = 0;
        f.ProductType = 0;  // "Unknown": Linux has no such classes
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            f.ScreenWidth = s->size().width();
            f.ScreenHeight = s->size().height();
            f.ScreenBits = s->depth();
        }
        return f;
    };
}

std::string ProductTypeText(int productType) {
    switch (productType) {
        case 2:
            return "Server";
        case 3:
            return "AdvancedServer";
        case 4:
            return "Personal";
        case 5:
            return "Professional";
        case 6:
            return "DataCenterServer";
        case 7:
            return "Enterprise";
        case 8:
            return "WebEdition";
        // The default reader's 0 ends here, so its operating system line always carries this word.
        default:
            return "Unknown";
    }
}

std::string OSText(const TSystemFacts& facts) {
    // The product type is appended even when unknown: the name "Linux 1" with type 0 and service
    // pack 0 gives "Linux 1 Unknown".
    std::string s = facts.OSName + " " + ProductTypeText(facts.ProductType);
    if (facts.ServicePack != 0) s += " Service Pack " + std::to_string(facts.ServicePack);
    return s;
}

std::string ScreenText(const TSystemFacts& facts) {
    return std::to_string(facts.ScreenWidth) + "x" + std::to_string(facts.ScreenHeight) + "x" +
           std::to_string(facts.ScreenBits);
}

std::string GeneralNumber2(double value) {
    // Two significant digits, not two decimals: 3.0 gives "3", and 1.1 gives "1.1" or, in a locale
    // with a decimal comma, "1,1". A value of 100 would already take the exponent form.
    return QLocale().toString(value, 'g', 2).toStdString();
}

std::string DirectXText() {
    int major = 0;
    try {
        major = GetDirectXVersion();
    } catch (const EConvertError&) {
        major = 0;  // a version text whose fourth character is no digit
    }
    // The two kinds of miss stay distinguishable: "?" remains when the key cannot be opened, while
    // a key without the value gives empty parentheses.
    std::string version = "?";
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX"))
        version = reg.ReadString("Version").value_or("");
    return GeneralNumber2(major) + " (" + version + ")";
}

TGameSettings ReadGameSettings() {
    TGameSettings s;
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly("Software\\Quendal")) return s;
    // Numbers are stored as strings. Each value falls back on its own, so one unreadable entry
    // does not affect the others.
    auto number = [&](const char* name, int def) {
        const auto text = reg.ReadString(name);
        return text ? StrToIntDef(*text, def) : def;
    };
    // Any number other than 0 switches a flag on, so "2" counts as true, while a word such as
    // "true" is no number and gives the default.
    auto flag = [&](const char* name, bool def) { return number(name, def ? 1 : 0) != 0; };
    s.GrafikMode = flag("GrafikMode", true);
    s.PWhite = number("PWhite", -1);
    s.PBlack = number("PBlack", -1);
    s.Schatten = flag("Schatten", false);
    s.SetFigW = number("SetFigW", -1);
    s.SetFigS = number("SetFigS", -1);
    s.Environment = number("Environment", -1);
    s.FPS = number("FPS", -1);
    s.Version = reg.ReadString("Version").value_or("");
    // A value made of blanks alone becomes empty and so counts as no address.
    s.ReportURL = Trim(reg.ReadString("ReportURL").value_or(""));
    return s;
}

std::string ConfigurationText(const TGameSettings& s, const std::string& devCaps) {
    return std::string(s.GrafikMode ? "GMode: 3D" : "GMode: 2D") +
           " PWhite: " + std::to_string(s.PWhite) + " PBlack: " + std::to_string(s.PBlack) +
           (s.Schatten ? "Schatten: ein" : "Schatten: aus") +
           " FigW: " + std::to_string(s.SetFigW) + " FigS: " + std::to_string(s.SetFigS) +
           " Env: " + std::to_string(s.Environment) + " FPS: " + std::to_string(s.FPS) +
           " DevCaps: " + devCaps;
}

std::string DescriptionForReport(const std::string& description) {
    // The memo gives LF alone: each break is written as CR LF first, then CR
    // travels as "\" and LF as "n".
    std::string out;
    // Trimming comes first, so breaks at either end are dropped rather than sent as backslash and
    // n.
    const std::string text = Trim(description);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\\n";
            // The LF of a CR LF pair is skipped so that the pair counts as one break: "a", CR, LF,
            // "b" becomes a\nb, while two LFs in a row give \n\n and keep the blank line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReportQuery(const TReportFields& f) {
    // The error parameter is sent without a value. The text starts with the script's name, not an
    // address, since the base address is kept in the form's HTTP client.
    return "submiterr.php?error=" + EncodeQueryValue("") +
           "&game=" + EncodeQueryValue(f.Product + " " + f.Version) +
           "&os=" + EncodeQueryValue(f.OS) + "&screen=" + EncodeQueryValue(f.Screen) +
           "&dx=" + EncodeQueryValue(f.DirectX) + "&adapter=" + EncodeQueryValue(f.Adapter) +
           "&vs=" + EncodeQueryValue(f.VertexShader) + "&ps=" + EncodeQueryValue(f.PixelShader) +
           "&descr=" + EncodeQueryValue(DescriptionForReport(f.Description)) +
           "&mail=" + EncodeQueryValue(f.EMail) + "&conf=" + EncodeQueryValue(f.Configuration);
}
