/*
 * Passes the command line to RunTressick and returns its result as exit status.
 */
#include "faultreport/tressick.h"

int main(int argc, char** argv) {
    return RunTressick(argc, argv);
}
