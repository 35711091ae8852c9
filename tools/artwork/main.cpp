#include "ArtworkGenerator.h"

#include <iostream>

// nrv_artwork <folder>: draws every picture of the system into the folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: nrv_artwork <output folder>\n";
        return 2;
    }
    return artwork::ArtworkGenerator::writeAll(argv[1]) == 0 ? 0 : 1;
}
