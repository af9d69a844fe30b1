#include "platform/base/gui/messagebox.h"
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Without a widget application the text must not block: it goes to the
// debug sink. An installed handler takes precedence.
TEST(MessageBox, FallsBackToTheDebugSinkAndHonoursAHandler) {
    std::vector<std::string> debug, boxed;
    SetDebugSink([&](std::string_view t) { debug.emplace_back(t); });
    ShowMessage("Partikeleffekt nicht definiert");
    SetMessageBoxHandler([&](std::string_view t) { boxed.emplace_back(t); });
    ShowMessage("second");
    SetMessageBoxHandler(nullptr);
    SetDebugSink(nullptr);
    EXPECT_EQ(debug, (std::vector<std::string>{"Partikeleffekt nicht definiert"}));
    EXPECT_EQ(boxed, (std::vector<std::string>{"second"}));
}
