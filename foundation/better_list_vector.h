#pragma once
// The vector lists of the mesh builders: BetterList with the loose-component add overloads
// filled in, so a builder appends (x, y[, z]) without making a vector first. A 2D list has no
// three-component form: that overload keeps the base's "function not inherit" failure.
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "foundation/better_list.h"

class BetterListVector3 : public BetterList<engine::Vector3> {
public:
    using BetterList<engine::Vector3>::Add;

    void AddByRef(engine::Vector3& item) override { Put(item.x, item.y, item.z); }
    void GetAt(engine::Vector3& v, int32_t index) override { v = (*this)[index]; }
    void AddByRef(float& x, float& y) override { Put(x, y, 0.0f); }
    void AddByRef(float& x, float& y, float& z) override { Put(x, y, z); }
    void Add(float x, float y) override { Put(x, y, 0.0f); }
    void Add(float x, float y, float z) override { Put(x, y, z); }

    void AddRange(const BetterList<engine::Vector3>& list) {
        // Counted first: a list may append itself.
        const int32_t n = list.buffer ? list.size : 0;
        for (int32_t i = 0; i < n; ++i) {
            const engine::Vector3 v = (*list.buffer)[i];
            Put(v.x, v.y, v.z);
        }
    }

    // Overwrites this list from index 0 with the points of `source` through the x and y rows of
    // `m` (z 0) and takes its count.
    void TransformFrom(const BetterList<engine::Vector3>& source, const engine::Matrix4x4& m) {
        size = 0;
        if (!source.buffer) return;
        AllocateMoreWithSize(source.size);
        std::vector<engine::Vector3>& out = *buffer;
        const std::vector<engine::Vector3>& in = *source.buffer;
        for (int32_t i = 0; i < source.size; ++i) {
            const engine::Vector3& p = in[i];
            out[i] = {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                      m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3), 0.0f};
        }
        size = source.size;
    }

private:
    void Put(float x, float y, float z) {
        if (!buffer || size == static_cast<int32_t>(buffer->size())) AllocateMore();
        (*buffer)[static_cast<size_t>(size)] = {x, y, z};
        ++size;
    }
};

class BetterListVector2 : public BetterList<engine::Vector2> {
public:
    using BetterList<engine::Vector2>::Add;
    using BetterList<engine::Vector2>::AddByRef;

    void AddByRef(engine::Vector2& item) override { Put(item.x, item.y); }
    void GetAt(engine::Vector2& v, int32_t index) override { v = (*this)[index]; }
    void AddByRef(float& x, float& y) override { Put(x, y); }
    void Add(float x, float y) override { Put(x, y); }

    void AddRange(const BetterList<engine::Vector2>& list) {
        const int32_t n = list.buffer ? list.size : 0;
        for (int32_t i = 0; i < n; ++i) {
            const engine::Vector2 v = (*list.buffer)[i];
            Put(v.x, v.y);
        }
    }

private:
    void Put(float x, float y) {
        if (!buffer || size == static_cast<int32_t>(buffer->size())) AllocateMore();
        (*buffer)[static_cast<size_t>(size)] = {x, y};
        ++size;
    }
};
