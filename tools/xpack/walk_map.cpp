/*
 * Turns a text grid of zones, with an optional grid of areas, into a compressed walk map file. The
 * zone grid is parsed first, because its width and height are handed to the area parser. Nothing
 * is written until both grids are accepted and the result is compressed. The body runs inside
 * RunCommand, which turns the exceptions thrown on the way into the exit code.
 */
#include "tools/xpack/walk_map.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/atomic_file.h"
#include "tools/xpack/xpack.h"
#include "world/walk_map_writer.h"

namespace xpack {

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int RunWalkMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunCommand(err, [&] {
        std::map<std::string, std::string> o;
        // Skips the command name, then takes option and value in pairs; a repeated option keeps
        // its last value.
        for (std::size_t i = 1; i < args.size(); i += 2) {
            if (args[i] != "--grid" && args[i] != "--areas" && args[i] != "--out")
                throw UsageError("unknown option \"" + args[i] + "\"");
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            o[args[i]] = args[i + 1];
        }
        // operator[] creates an empty text for an option not given, so missing and empty are
        // treated alike.
        if (o["--grid"].empty()) throw UsageError("--grid is required");
        if (o["--out"].empty()) throw UsageError("--out is required");
        std::string error;
        const std::optional<ByteGrid> zones = ZoneGridFromText(ReadText(o["--grid"]), &error);
        if (!zones) throw UsageError(o["--grid"] + ": " + error);
        std::optional<ByteGrid> areas;
        if (!o["--areas"].empty()) {
            areas = AreaGridFromText(ReadText(o["--areas"]), zones->width, zones->height, &error);
            if (!areas) throw UsageError(o["--areas"] + ": " + error);
        }
        // A null pointer tells the writer that there are no area numbers.
        const std::vector<std::uint8_t> file =
            WalkMapFileForGrid(zones->bytes, zones->width, zones->height, areas ? &areas->bytes : nullptr);
        if (file.empty()) throw IoError("cannot compress the walk map");
        const engine::AtomicWriteResult written = engine::WriteFileAtomic(o["--out"], file);
        if (!written) throw IoError("cannot write " + o["--out"] + ": " + written.Describe());
        out << "xpack: walk map of " << zones->width << " x " << zones->height << " cells" << (areas ? " with area numbers" : "")
            << " written to " << o["--out"] << "\n";
        return 0;
    });
}

}  // namespace xpack
