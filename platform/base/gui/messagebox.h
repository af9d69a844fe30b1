// The platform's plain message box: the text and an OK button, waiting for
// the user. Without a QApplication (console programs, tests) the text goes to
// the debug sink instead. Tests and programs may install their own handler.
#pragma once

#include <functional>
#include <string_view>

using MessageBoxHandler = std::function<void(std::string_view text)>;

// nullptr restores the default.
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessage(std::string_view text);
