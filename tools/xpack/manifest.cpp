#include <algorithm>
#include <map>
#include <system_error>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "tools/xpack/xpack.h"

namespace xpack {

namespace bf = engine::bundle_format;

ManifestReport BuildManifest(const ManifestOptions& options) {
    namespace fs = std::filesystem;
    if (options.root.empty()) throw UsageError("--root is required");
    if (options.name.empty()) throw UsageError("--name is required");
    if (options.out.empty()) throw UsageError("--out is required");
    std::error_code ec;
    if (options.versionList.empty() != options.package.empty())
        throw UsageError("--version-list and --package go together");
    if (!fs::is_directory(options.root, ec)) throw UsageError("--root " + options.root.string() + " is not a folder");
    const fs::path out = fs::absolute(options.out).lexically_normal();

    // Every bundle below the root by its path there; the manifest's own file (a previous run's)
    // is no part of the tree it describes.
    struct Found {
        std::string path;
        std::string storedName;
        std::vector<std::string> dependencies;
    };
    std::vector<Found> found;
    for (fs::recursive_directory_iterator it(options.root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        if (fs::absolute(it->path()).lexically_normal() == out) continue;
        const std::string rel = it->path().lexically_relative(options.root).generic_string();
        std::string reason;
        auto bundle = engine::AssetBundle::LoadFromFile(it->path().string(), 0, 0, &reason);
        if (!bundle) throw UsageError("cannot read the bundle " + rel + ": " + reason);
        found.push_back({rel, bundle->name(), bundle->dependencies()});
        bundle->Unload(true);
    }
    if (ec) throw IoError("cannot list " + options.root.string() + ": " + ec.message());
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });

    // A header names a dependency by its stored name, its path below the root or a key ending in
    // that path; anything
    // else lies outside the tree, and a manifest naming it would send the client after a bundle
    // the tree cannot give.
    std::map<std::string, std::string, std::less<>> byName;
    for (const Found& f : found) {
        byName.emplace(f.path, f.path);
        byName.emplace(f.storedName, f.path);
    }
    bf::ManifestData data;
    ManifestReport report;
    for (const Found& f : found) {
        std::vector<std::string> deps;
        for (const std::string& dep : f.dependencies) {
            auto it = byName.find(dep);
            // A key that names the bundle from higher up ("tree/path", "/assetbundle/os/tree/path").
            if (it == byName.end()) {
                std::size_t best = 0;
                for (const Found& g : found) {
                    if (g.path.size() > best && dep.size() > g.path.size() && dep.ends_with(g.path) &&
                        dep[dep.size() - g.path.size() - 1] == '/') {
                        best = g.path.size();
                        it = byName.find(g.path);
                    }
                }
            }
            if (it == byName.end())
                throw UsageError("the bundle " + f.path + " needs \"" + dep + "\", which is not below " +
                                 options.root.string());
            if (it->second != f.path && std::find(deps.begin(), deps.end(), it->second) == deps.end())
                deps.push_back(it->second);
        }
        report.dependencies += deps.size();
        data.bundles.emplace_back(f.path, std::move(deps));
    }
    report.bundles = data.bundles.size();

    engine::BundleWriter writer(options.name);
    if (!writer.AddManifest("AssetBundleManifest", data)) throw UsageError(writer.error());
    fs::create_directories(out.parent_path(), ec);
    if (!writer.WriteToFile(out)) throw IoError(writer.error());
    if (!options.versionList.empty() || !options.package.empty()) {
        if (options.versionList.empty() || options.package.empty())
            throw UsageError("--version-list and --package go together");
        const fs::path rel = out.lexically_relative(fs::absolute(options.package).lexically_normal());
        if (rel.empty() || *rel.begin() == "..") throw UsageError("--out must lie below --package");
        AddToVersionList(options.versionList, options.package, {"/" + rel.generic_string()});
    }
    return report;
}

}  // namespace xpack
