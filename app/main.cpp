#include "WinMain.h"

int main(int argc, char* argv[]) {
    return Reelprep::WinMain(argc, argv);
}
