// Form encoding of query values (application/x-www-form-urlencoded as the
// report and lobby services read it): a blank becomes "+", every byte other
// than A-Z, a-z, 0-9, "*", "-", "." and "_" becomes %XX in upper-case hex.
// Text is encoded as its Windows-1252 bytes; a character that Windows-1252
// lacks travels as "?".
#pragma once

#include <string>
#include <string_view>

// UTF-8 text to its form encoding ("it's" gives "it%27s").
std::string FormEncode(std::string_view text);

// A value for a service's query: apostrophes become blanks, then FormEncode
// ("it's" gives "it+s"). Every value the lobby and the report send goes
// through here.
std::string EncodeQueryValue(std::string_view text);
