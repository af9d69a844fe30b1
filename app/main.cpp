// redude, the chess game.
#include "app/application.h"

int main(int argc, char** argv) {
    return RunRedude(argc, argv);
}
