// pnc-brant: writes signed root CA containers from a token folder's test PKI
// and shows what a root CA or vehicle CSR container holds.
#include <iostream>
#include <string>
#include <vector>

#include "tools/pnc-brant/PncBrantCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pnc::brant::PncBrantCommand().Run(arguments, std::cout, std::cerr);
}
