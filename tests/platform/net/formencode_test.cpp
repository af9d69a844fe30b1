/*
 * Checks the encoders against literal results: letters, digits and * - . _ stay, a blank becomes
 * "+", and the other characters tried become %XX of their Windows-1252 byte, not of their UTF-8
 * bytes.
 */
#include "platform/net/formencode.h"

#include <gtest/gtest.h>

TEST(FormEncode, Table) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b", "a+b"},
        {"&", "%26"},
        {"#", "%23"},
        {"~", "%7E"},
        {"@", "%40"},
        {"+", "%2B"},
        {"'", "%27"},
        {"*-._", "*-._"},
        {"AZaz09", "AZaz09"},
        {"\xC3\xA4", "%E4"},      // ä as its Windows-1252 byte
        {"\xE2\x82\xAC", "%80"},  // the euro sign has a Windows-1252 byte
        {"\xE4\xB8\xAD", "%3F"},  // a character Windows-1252 lacks: "?"
        {"/?=%", "%2F%3F%3D%25"},
        {"line\r\n", "line%0D%0A"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormEncode(c.text), c.encoded) << c.text;
}

TEST(FormEncode, QueryValueTurnsApostrophesIntoBlanks) {
    // The apostrophe comes out as "+", like a blank, where FormEncode gives %27.
    EXPECT_EQ(EncodeQueryValue("it's"), "it+s");
    EXPECT_EQ(EncodeQueryValue("a+b@c.de"), "a%2Bb%40c.de");
    EXPECT_EQ(EncodeQueryValue(""), "");
}
