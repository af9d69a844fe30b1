// The resident pages of the program's and its libraries' code and constants.
#pragma once

#include <cstddef>

// Gives back this process's resident pages of the loaded objects' read-only
// segments (their code and constants) that are still the file's own: a
// segment with a page of its own (written once, as by a debugger's
// breakpoint) keeps every page. Such pages come back from the page cache
// at their next use. A library's load and the start-up run much code only
// once (constructors, the rasteriser's set-up): called after the start-up,
// what the program runs from then on comes back, the rest stays out.
// Returns the bytes of the segments released (their size, not their
// resident part).
std::size_t ReleaseLoadedCodePages();
