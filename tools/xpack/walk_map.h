#pragma once
// xpack walkmap: a scene's walk map ("map_data") from text grids.
#include <ostream>
#include <string>
#include <vector>

namespace xpack {

// args[0] is "walkmap". Exit status as the other commands: 0 done, 1 a file could not be read or
// written, 2 bad input (the reason on err).
int RunWalkMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace xpack
