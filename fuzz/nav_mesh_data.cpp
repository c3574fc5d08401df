// deps: engine
// Input: the bytes of a scene's baked navigation data. Loads it and, when it is taken, asks a
// path, a ray and a sample across its bounds, so whatever the reader lets through is also walked.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/debug.h"
#include "engine/nav_mesh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused data is the point here; its error lines would only slow the run.
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!engine::NavMesh::LoadData(std::span<const std::uint8_t>(data, size))) return 0;
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath({1, 0, 1}, {30, 0, 30}, engine::NavMesh::AllAreas, path);
    engine::NavMeshHit hit;
    engine::NavMesh::Raycast({1, 0, 1}, {30, 0, 30}, hit, engine::NavMesh::AllAreas);
    engine::NavMesh::SamplePosition({10, 0, 10}, hit, 5, engine::NavMesh::AllAreas);
    engine::NavMesh::RemoveAllNavMeshData();
    return 0;
}
