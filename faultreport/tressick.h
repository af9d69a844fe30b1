// The program tressick: the logger around everything, the application with
// its title "Tressick" and the report form.
#pragma once

int RunTressick(int argc, char** argv);
