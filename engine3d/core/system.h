// System helpers of the engine unit: message box, file search, the local
// addresses, the DirectX check that also sets the program folder, the desktop
// window and the firewall exception.
#pragma once

#include "engine3d/core/global.h"
#include "platform/base/messages.h"

// Shows Text in the platform's plain message box and waits for the user.
void ShowMsg(const std::string& text);

// Plain files (no folders, no hidden files) matching Mask ("Engines\*.exe";
// '*' and '?' in the file-name part, case-insensitive). The n-th match goes to
// Names[n-1] and Names gets length n; with no match Names stays as it was.
// Returns the count. Matches are in name order.
std::int32_t FindFiles(const std::string& mask, TStringArray& names);

// The machine's IPv4 addresses in dotted form, loopback left out, joined by
// CR LF; empty when none can be read.
std::string GetLocalIPs();

// The digit at the fourth character of HKLM "\SOFTWARE\Microsoft\DirectX"
// "Version" (4.09.00.0904 gives 9); 0 when the key or value is missing or
// empty. Raises EConvertError when that character is not a digit.
std::int32_t GetDirectXVersion();

// Start-up check: a message when 1 <= version < 9, then ProgramFolder := the
// program's folder. True.
bool CheckDirectXAndSetFolder();

// The desktop as a device window: the Direct3D layer takes a null window as
// "no window of ours" and makes an off-screen device for it.
HWND GetDesktopWindowHandle();

// There is no firewall helper library on this platform: nothing is loaded
// and the result is False.
bool AddFirewallException(const std::string& appPath, const std::string& appName);
