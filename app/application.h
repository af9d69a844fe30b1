// The program block of redude: the application, its title, the forms in
// their order, the command line, and the message loop until the end.
#pragma once

// The exit code: 0, 1 when start-up stopped, 2 for a bad command line, 3
// when a script failed.
int RunRedude(int argc, char** argv);

// The program ends as if the user had quit: at the end of the loop's pass,
// or as soon as the loop runs.
void RequestQuit();
