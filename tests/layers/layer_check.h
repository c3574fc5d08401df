#pragma once
// The layer rule of the project, checked on a source tree: a folder includes and links only the
// folders at or below it in cmake/layers.txt (a library links only folders below it), and the
// tests of a folder include only what that folder may use, the shared test support, and the
// tools' fixtures whose layer allows it.
#include <filesystem>
#include <string>
#include <vector>

namespace layers {

struct Violation {
    std::string file;  // relative to the tree's root
    int line = 0;
    std::string what;
};

// The layer names of <root>/cmake/layers.txt, bottom up.
std::vector<std::string> ReadLayers(const std::filesystem::path& root);

// Every include and library link of the tree that reaches above its own layer.
std::vector<Violation> Check(const std::filesystem::path& root);

}  // namespace layers
