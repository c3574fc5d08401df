#pragma once
#include <map>
#include <vector>

#include "foundation/singleton.h"

// Facade over the navigation mesh: the path object and corner buffer are made at start-up.
class NavMeshInstance : public Singleton<NavMeshInstance> {
public:
    struct Corner {
        float x = 0, y = 0, z = 0;
    };

    void Init(int maxCornerNum) {
        mCorners.assign(maxCornerNum > 0 ? static_cast<size_t>(maxCornerNum) : 0, Corner{});
        mLinks.clear();
    }
    void OnDestroy() { mLinks.clear(); }

    std::vector<Corner> mCorners;
    std::map<int, int> mLinks;
};
