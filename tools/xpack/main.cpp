#include <iostream>
#include <string>
#include <vector>

#include "client/builtin_resources.h"
#include "client/client_install.h"
#include "tools/xpack/walk_map.h"
#include "tools/xpack/xpack.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The walk-map command stands on the world layer, which the rest of the tool does not need.
    if (!args.empty() && args[0] == "walkmap") return xpack::RunWalkMap(args, std::cout, std::cerr);
    // Templates are checked against the component types and built-in assets the client itself has.
    client::RegisterComponentTypes();
    client::InstallBuiltinResources();
    xpack::SetComponentTypeCheck(true);
    return xpack::Run(args, std::cout, std::cerr);
}
