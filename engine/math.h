#pragma once
// The engine's value types: vectors, colours, rectangles, rotations and rays, in floats.
// Conventions: y is up, a camera looks along its local +z, rotations are unit quaternions and
// angles are in degrees where a caller gives them.
#include <algorithm>
#include <cmath>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    friend bool operator==(const Vector2&, const Vector2&) = default;
    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vector2 operator*(float s, Vector2 a) { return a * s; }
    friend Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    Vector2& operator+=(Vector2 b) { return *this = *this + b; }
    Vector2& operator-=(Vector2 b) { return *this = *this - b; }
    // Component 0 is x, 1 is y.
    float operator[](int axis) const { return axis == 0 ? x : y; }
    float& operator[](int axis) { return axis == 0 ? x : y; }
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }

    friend bool operator==(const Vector3&, const Vector3&) = default;
    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(float s, Vector3 a) { return a * s; }
    friend Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 b) { return *this = *this + b; }
    Vector3& operator-=(Vector3 b) { return *this = *this - b; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // The zero vector stays zero.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-12f ? *this / m : Vector3{};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    // Component by component.
    static Vector3 Min(Vector3 a, Vector3 b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z}; }

    // z dropped.
    constexpr Vector2 xy() const { return {x, y}; }
    static constexpr Vector3 From(Vector2 v, float z = 0) { return {v.x, v.y, z}; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// A colour in 8-bit channels.
struct Color32 {
    unsigned char r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;

    // Each channel limited to 0..1 (NaN as 0), times 255, rounded to the nearest whole number
    // (halves to even, the rounding mode in force).
    static Color32 From(Color c) {
        auto channel = [](float v) {
            const float x = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
            return static_cast<unsigned char>(std::nearbyint(x * 255.0f));
        };
        return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    }
    Color ToColor() const {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                static_cast<float>(a) / 255.0f};
    }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
    // Edges included. A rectangle of negative size contains what lies between its edges.
    bool Contains(Vector2 p) const {
        return p.x >= xMin() && p.x <= xMax() && p.y >= yMin() && p.y <= yMax();
    }
    float xMin() const { return width < 0 ? x + width : x; }
    float xMax() const { return width < 0 ? x : x + width; }
    float yMin() const { return height < 0 ? y + height : y; }
    float yMax() const { return height < 0 ? y : y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    // What both cover; of zero size where they do not meet.
    static Rect Intersection(const Rect& a, const Rect& b) {
        const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
        const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
        return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
    }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    friend bool operator==(const Quaternion&, const Quaternion&) = default;

    // Rotation of `degrees` about `axis` (normalised here; a zero axis gives the identity).
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 n = axis.normalized();
        if (n == Vector3{}) return identity();
        float half = degrees * 0.5f * kDegToRad;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    // Rotation by z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
               AngleAxis(zDeg, Vector3::forward());
    }
    // The shortest turn that takes direction `from` to direction `to`; the identity when either
    // is zero.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The rotation whose forward axis (+z) points along `forward` and whose up axis (+y) leans to
    // `upwards` as far as it can. A zero forward gives the identity; a forward along `upwards`
    // turns the forward axis onto it by the shortest way.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    // The inverse of a unit quaternion.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // The angles Euler() takes for this rotation, each in 0..360.
    Vector3 eulerAngles() const;

    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(Quaternion q, Vector3 v) {
        // v' = v + 2w(u x v) + 2u x (u x v), u = (x, y, z)
        Vector3 u{q.x, q.y, q.z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }

    static constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
};

inline Vector3 Quaternion::eulerAngles() const {
    // Euler(x, y, z) = Ry * Rx * Rz; read x from the rotated forward axis' height, then y and z.
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        if (r < 0) r += 360.0f;
        return r >= 360.0f ? 0.0f : r;
    };
    constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
    float sinX = 2.0f * (w * x - y * z);
    float ex, ey, ez;
    if (std::fabs(sinX) >= 0.99999f) {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(2.0f * (w * y - x * z), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ez = 0.0f;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    return {wrap(ex), wrap(ey), wrap(ez)};
}

inline Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a == Vector3{} || b == Vector3{}) return identity();
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis across `a`.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    const float s = std::sqrt((1.0f + d) * 2.0f);
    return {c.x / s, c.y / s, c.z / s, s * 0.5f};
}

inline Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    const Vector3 z = forward.normalized();
    if (z == Vector3{}) return identity();
    Vector3 xAxis = Vector3::Cross(upwards, z);
    if (xAxis.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), z);
    xAxis = xAxis.normalized();
    const Vector3 yAxis = Vector3::Cross(z, xAxis);
    // The rotation of the basis matrix [x y z] (columns), by its largest diagonal term.
    const float m00 = xAxis.x, m01 = yAxis.x, m02 = z.x;
    const float m10 = xAxis.y, m11 = yAxis.y, m12 = z.y;
    const float m20 = xAxis.z, m21 = yAxis.z, m22 = z.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

// An axis-aligned box: its centre and half its size along each axis.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) {
        Bounds b;
        b.SetMinMax(lo, hi);
        return b;
    }
    friend bool operator==(const Bounds&, const Bounds&) = default;

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    // Grows the box to hold the point (or the other box).
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& o) { SetMinMax(Vector3::Min(min(), o.min()), Vector3::Max(max(), o.max())); }
    // Faces included.
    bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
};

// A plane through the origin offset by `distance` along its unit normal: points p with
// Dot(normal, p) + distance = 0.
struct Plane {
    Vector3 normal{0, 0, 1};
    float distance = 0;

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint) : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length when made by the constructor

    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

    // Distance along the ray to the plane; false (and the distance as if the ray were a line, or
    // 0 when parallel) when the ray misses it.
    bool Intersect(const Plane& plane, float& enter) const {
        float vdot = Vector3::Dot(direction, plane.normal);
        float ndot = -Vector3::Dot(origin, plane.normal) - plane.distance;
        // Both are unit vectors: below this the ray runs along the plane (rounding aside).
        if (std::fabs(vdot) < 1e-6f) {
            enter = 0.0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

}  // namespace engine
