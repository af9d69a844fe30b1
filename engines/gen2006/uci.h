// The UCI front end: command loop, position and go commands, polling during a search.
#ifndef GEN2006_UCI_H
#define GEN2006_UCI_H

namespace sloam {

extern int use_own_book;
extern const char *const engine_name;
extern const char *const version_string;

int strcasecmp(const char *a, const char *b);
int strncasecmp(const char *a, const char *b, int n);

// Handles one command line; the side to move of the game is kept by the caller.
void handle_command(const char *line, int *side);
// Runs the command loop until the end of input or "quit".
[[noreturn]] void uci_loop();
void check4input();
void ponderhit();
[[noreturn]] void quit();
void uci_newgame();
// The "position" command with its moves list.
void position_command(const char *line, int *side);

} // namespace sloam

#endif
