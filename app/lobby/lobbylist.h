// The lobby's list of open games as the service sends it: rows separated by
// "#", each row's fields by "|" (game name, host address, creation date and
// time). The reply is untrusted: a row is kept only with three fields and a
// host address that is a dotted IPv4 address or a plain host name.
#pragma once

#include <string>
#include <vector>

// One open game; Created without its first 11 characters (the date).
struct TUserData {
    std::string Name;
    std::string Address;
    std::string Created;
};

struct TLobbyList {
    std::vector<TUserData> Games;
    // The reply held "#" and at least one non-empty row.
    bool HadRows = false;
};

// The games of a list reply; skipped rows leave a log line.
TLobbyList ParseLobbyList(const std::string& reply);

// A time of day "hh:mm" or "hh:mm:ss" (blanks around it allowed) as
// "hh:mm AM/PM"; any other text comes back as it is.
std::string CreatedTimeText(const std::string& created);
