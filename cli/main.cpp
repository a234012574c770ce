#include "CliMain.h"

int main(int argc, char* argv[]) {
    return Reelprep::CliMain(argc, argv);
}
