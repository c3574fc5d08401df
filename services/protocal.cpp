#include "services/protocal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/lua/lua.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "engine/safe_path.h"
#include "platform/net/vyr_net.h"
#include "services/net_manager.h"

static_assert(std::endian::native == std::endian::little, "the wire is little-endian and copied as it is");

namespace fs = std::filesystem;

namespace {

constexpr size_t kMax = static_cast<size_t>(Protocal::kMaxMsgLength);
constexpr char kFormatError = '!';
constexpr const char* kFormatErrorLine = "ERROR: pwrite_fmt param s has error format";

// The highest end written since the buffer was last cleared (the typed writers keep it too).
size_t& g_write_high = Protocal::write_high_;

size_t Clamp(int32_t v) { return v <= 0 ? 0 : std::min(static_cast<size_t>(v), kMax); }

// ---- format walk ----

// The letter at p ('\0' when it is not a field letter, kFormatError for a bad string width);
// for 's' its width, with p left on the last digit.
[[gnu::always_inline]] inline char ParseField(std::string_view fmt, size_t& p, int64_t& width) {
    const char c = fmt[p];
    switch (c) {
        case 'C': case 'c': case 'H': case 'h': case 'I': case 'i':
        case 'L': case 'l': case 'f': case 'd': case 'F':
            return c;
        case 's': {
            size_t q = p + 1;
            int64_t n = 0;
            while (q < fmt.size() && fmt[q] >= '0' && fmt[q] <= '9') {
                n = n * 10 + (fmt[q] - '0');
                if (n > std::numeric_limits<int32_t>::max()) return kFormatError;
                ++q;
            }
            if (q == p + 1) return kFormatError;
            width = n;
            p = q - 1;
            return c;
        }
        default:
            return '\0';
    }
}

size_t FieldWidth(char k) {
    switch (k) {
        case 'C': case 'c': return 1;
        case 'H': case 'h': return 2;
        case 'I': case 'i': case 'f': return 4;
        default: return 8;
    }
}

// Where T stands among Protocal::Value's alternatives.
template <class T, class V = Protocal::Value>
struct IndexOf;
template <class T, class... A>
struct IndexOf<T, std::variant<A...>> {
    static constexpr size_t value = [] {
        size_t i = 0;
        (void)((std::is_same_v<T, A> ? false : (++i, true)) && ...);
        return i;
    }();
};

int32_t Answer(size_t p) { return static_cast<int32_t>(std::min<size_t>(p, std::numeric_limits<int32_t>::max())); }

// ---- parsed formats ----

// A format walked once: its fields up to where a walk stops, and why it stops there.
struct FieldOp {
    char kind;
    uint32_t width;  // bytes; 0 for F
    size_t end;      // format position just past the field
};

enum class PlanStop : uint8_t { kEnd, kNotALetter, kBadFormat };

// What a run's fields are copied as: one code per letter, dense, so a walk dispatches on it with
// one table jump.
enum class Copy : uint8_t { kU8, kI8, kU16, kI16, kU32, kI32, kU64, kI64, kF32, kF64, kText, kFile };

Copy CopyOf(char kind) {
    switch (kind) {
        case 'C': return Copy::kU8;
        case 'c': return Copy::kI8;
        case 'H': return Copy::kU16;
        case 'h': return Copy::kI16;
        case 'I': return Copy::kU32;
        case 'i': return Copy::kI32;
        case 'L': return Copy::kU64;
        case 'l': return Copy::kI64;
        case 'f': return Copy::kF32;
        case 'd': return Copy::kF64;
        case 's': return Copy::kText;
        default: return Copy::kFile;
    }
}

// Consecutive fields of one letter (and width), walked as one tight loop.
struct Run {
    char kind;
    Copy copy;
    uint32_t width;
    size_t first;
    size_t count;
    size_t offset;  // bytes of the fields before it (meaningful while no file field precedes it)
};

// ---- copies of a run of fields between message bytes and value slots ----
// Inlined into the walks: a call per run costs more than the copies of a short run.

// A text's bytes: texts are short, and two overlapping fixed-size copies cost less than the
// library call.
[[gnu::always_inline]] inline void CopyText(void* to, const void* from, size_t n) {
    auto* d = static_cast<uint8_t*>(to);
    const auto* s = static_cast<const uint8_t*>(from);
    uint8_t head[16];
    uint8_t tail[16];
    if (n >= 16 && n <= 32) {
        std::memcpy(head, s, 16);
        std::memcpy(tail, s + n - 16, 16);
        std::memcpy(d, head, 16);
        std::memcpy(d + n - 16, tail, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(head, s, 8);
        std::memcpy(tail, s + n - 8, 8);
        std::memcpy(d, head, 8);
        std::memcpy(d + n - 8, tail, 8);
    } else if (n != 0) {
        std::memcpy(d, s, n);
    }
}

// A slot that held another kind (or nothing) takes this one; the last message's slots already
// hold their kinds whenever a vector is reused for one format, so this is the rare way.
template <size_t I, class T>
[[gnu::noinline]] void Replace(Protocal::Value& slot, T v) {
    slot.emplace<I>(v);
}

[[gnu::noinline]] void ReplaceText(Protocal::Value& slot, const uint8_t* at, uint32_t width) {
    slot.emplace<std::string>(reinterpret_cast<const char*>(at), width);
}

template <class T>
[[gnu::always_inline]] inline void StoreRun(Protocal::Value* slot, const uint8_t* at, size_t count) {
    constexpr size_t kIndex = IndexOf<T>::value;
    size_t k = 0;
    // Four at a time while four slots hold T: the kinds checked first, then four plain stores.
    for (const size_t quads = count & ~size_t{3}; k < quads; k += 4) {
        Protocal::Value* const s = slot + k;
        if (s[0].index() != kIndex || s[1].index() != kIndex || s[2].index() != kIndex || s[3].index() != kIndex)
            break;
        T a, b, c, d;
        std::memcpy(&a, at + k * sizeof(T), sizeof(T));
        std::memcpy(&b, at + (k + 1) * sizeof(T), sizeof(T));
        std::memcpy(&c, at + (k + 2) * sizeof(T), sizeof(T));
        std::memcpy(&d, at + (k + 3) * sizeof(T), sizeof(T));
        T* const p0 = std::get_if<kIndex>(s);
        T* const p1 = std::get_if<kIndex>(s + 1);
        T* const p2 = std::get_if<kIndex>(s + 2);
        T* const p3 = std::get_if<kIndex>(s + 3);
        *p0 = a;
        *p1 = b;
        *p2 = c;
        *p3 = d;
    }
    for (; k < count; ++k) {
        T v;
        std::memcpy(&v, at + k * sizeof(T), sizeof(T));
        if (slot[k].index() == kIndex) [[likely]]
            *std::get_if<kIndex>(&slot[k]) = v;
        else
            Replace<kIndex>(slot[k], v);
    }
}

[[gnu::always_inline]] inline void StoreTexts(Protocal::Value* slot, const uint8_t* at, size_t count,
                                              uint32_t width) {
    for (size_t k = 0; k < count; ++k, at += width) {
        if (auto* t = std::get_if<std::string>(&slot[k])) [[likely]] {
            // The slot's text of the last message is as long as this one: a plain copy.
            if (t->size() != width) t->resize(width);
            CopyText(t->data(), at, width);
        } else {
            ReplaceText(slot[k], at, width);
        }
    }
}

// Stores count fields of a run (not a file field) into their slots.
[[gnu::always_inline]] inline void ReadRun(Copy copy, uint32_t width, Protocal::Value* slot, const uint8_t* at,
                                           size_t count) {
    switch (copy) {
        case Copy::kU8: return StoreRun<uint8_t>(slot, at, count);
        case Copy::kI8: return StoreRun<int8_t>(slot, at, count);
        case Copy::kU16: return StoreRun<uint16_t>(slot, at, count);
        case Copy::kI16: return StoreRun<int16_t>(slot, at, count);
        case Copy::kU32: return StoreRun<uint32_t>(slot, at, count);
        case Copy::kI32: return StoreRun<int32_t>(slot, at, count);
        case Copy::kU64: return StoreRun<uint64_t>(slot, at, count);
        case Copy::kI64: return StoreRun<int64_t>(slot, at, count);
        case Copy::kF32: return StoreRun<float>(slot, at, count);
        case Copy::kF64: return StoreRun<double>(slot, at, count);
        case Copy::kText: return StoreTexts(slot, at, count, width);
        case Copy::kFile: return;
    }
    __builtin_unreachable();
}

template <class T>
[[gnu::always_inline]] inline size_t PutExact(const Protocal::Value* v, uint8_t* out, size_t count) {
    constexpr size_t kIndex = IndexOf<T>::value;
    size_t k = 0;
    // Four at a time while four values hold T: the kinds checked and the values read before the
    // stores (a store through the byte pointer could be taken to change a kind already checked).
    for (const size_t quads = count & ~size_t{3}; k < quads; k += 4) {
        const Protocal::Value* const s = v + k;
        if (s[0].index() != kIndex || s[1].index() != kIndex || s[2].index() != kIndex || s[3].index() != kIndex)
            break;
        const T a = *std::get_if<kIndex>(s);
        const T b = *std::get_if<kIndex>(s + 1);
        const T c = *std::get_if<kIndex>(s + 2);
        const T d = *std::get_if<kIndex>(s + 3);
        uint8_t* const o = out + k * sizeof(T);
        std::memcpy(o, &a, sizeof(T));
        std::memcpy(o + sizeof(T), &b, sizeof(T));
        std::memcpy(o + 2 * sizeof(T), &c, sizeof(T));
        std::memcpy(o + 3 * sizeof(T), &d, sizeof(T));
    }
    for (; k < count; ++k) {
        const T* const p = std::get_if<kIndex>(&v[k]);
        if (p == nullptr) break;
        std::memcpy(out + k * sizeof(T), p, sizeof(T));
    }
    return k;
}

[[gnu::always_inline]] inline size_t PutTexts(const Protocal::Value* v, uint8_t* out, size_t count, uint32_t width) {
    for (size_t k = 0; k < count; ++k, out += width) {
        // The field's bytes after the text are already zero.
        const auto* t = std::get_if<std::string>(&v[k]);
        if (t == nullptr || t->size() > width) return k;
        CopyText(out, t->data(), t->size());
    }
    return count;
}

// Writes the values of count fields of a run while each holds exactly its field's type (and a
// text fits its field); answers how many it wrote. What stops it (a value to convert, a text too
// long, a file field) is the general walk's to convert or report.
[[gnu::always_inline]] inline size_t WriteRun(Copy copy, uint32_t width, const Protocal::Value* v, uint8_t* out,
                                              size_t count) {
    switch (copy) {
        case Copy::kU8: return PutExact<uint8_t>(v, out, count);
        case Copy::kI8: return PutExact<int8_t>(v, out, count);
        case Copy::kU16: return PutExact<uint16_t>(v, out, count);
        case Copy::kI16: return PutExact<int16_t>(v, out, count);
        case Copy::kU32: return PutExact<uint32_t>(v, out, count);
        case Copy::kI32: return PutExact<int32_t>(v, out, count);
        case Copy::kU64: return PutExact<uint64_t>(v, out, count);
        case Copy::kI64: return PutExact<int64_t>(v, out, count);
        case Copy::kF32: return PutExact<float>(v, out, count);
        case Copy::kF64: return PutExact<double>(v, out, count);
        case Copy::kText: return PutTexts(v, out, count, width);
        case Copy::kFile: return 0;
    }
    __builtin_unreachable();
}

// The general walks' forms, kept out of line.
[[gnu::noinline]] void ReadRunOut(const Run& r, Protocal::Value* slot, const uint8_t* at, size_t count) {
    ReadRun(r.copy, r.width, slot, at, count);
}

[[gnu::noinline]] size_t WriteRunOut(const Run& r, const Protocal::Value* v, uint8_t* out, size_t count) {
    return WriteRun(r.copy, r.width, v, out, count);
}

// One step of the fixed walks: one field, or four fields of one type, at its fixed place. A run
// of four or more is taken four at a time, its last four overlapping the four before when the run
// is not a multiple of four (copying a field twice gives the same bytes and the same slot), so a
// walk dispatches once per step rather than once per run and then once per group and per field.
struct Step {
    uint8_t code;     // the Copy times two, plus one for four fields
    uint32_t width;   // bytes of one field
    uint32_t slot;    // the first field's value: its bytes from the first value
    uint32_t offset;  // the first field's bytes from the start of the fields
};

constexpr uint8_t StepCode(Copy copy, bool four) { return static_cast<uint8_t>(static_cast<uint8_t>(copy) * 2 + four); }

struct Plan {
    std::string fmt;
    std::vector<FieldOp> fields;
    std::vector<Run> runs;    // the fields, in order
    std::vector<Step> steps;  // the fields of a fixed plan that fits a message, in order
    PlanStop stop = PlanStop::kEnd;
    size_t stop_pos = 0;  // format position of the stop
    size_t slots = 0;     // letters in the whole format: ReadFmt's result size
    size_t bytes = 0;     // bytes of all the fields
    bool fixed = true;    // no file field and no larger than a message: the steps hold every field
    uint64_t used = 0;
    int pins = 0;
};

void CompileSteps(Plan& plan) {
    plan.steps.clear();
    if (!plan.fixed) return;
    // A plan larger than a message never fits one whole, and its places would not fit the steps'
    // fields: it takes the general walks.
    if (plan.bytes > kMax || plan.fields.size() > std::numeric_limits<uint32_t>::max() / sizeof(Protocal::Value)) {
        plan.fixed = false;
        return;
    }
    for (const Run& r : plan.runs) {
        auto add = [&](size_t j, bool four) {
            plan.steps.push_back({StepCode(r.copy, four), r.width, static_cast<uint32_t>((r.first + j) * sizeof(Protocal::Value)),
                                  static_cast<uint32_t>(r.offset + j * r.width)});
        };
        if (r.copy == Copy::kText || r.count < 4) {
            for (size_t j = 0; j < r.count; ++j) add(j, false);
            continue;
        }
        for (size_t j = 0; j + 4 <= r.count; j += 4) add(j, true);
        if (r.count % 4 != 0) add(r.count - 4, true);
    }
}

void CompileFields(std::string_view fmt, Plan& plan) {
    plan.fmt.assign(fmt.data(), fmt.size());
    plan.fields.clear();
    plan.runs.clear();
    plan.bytes = 0;
    plan.fixed = true;
    plan.stop = PlanStop::kEnd;
    plan.stop_pos = fmt.size();
    plan.slots = 0;
    for (char c : fmt)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++plan.slots;
    for (size_t p = 0; p < fmt.size(); ++p) {
        int64_t width = 0;
        const size_t at = p;
        const char k = ParseField(fmt, p, width);
        if (k == kFormatError || k == '\0') {
            plan.stop = k == kFormatError ? PlanStop::kBadFormat : PlanStop::kNotALetter;
            plan.stop_pos = at;
            return;
        }
        const uint32_t w = k == 's' ? static_cast<uint32_t>(width) : k == 'F' ? 0 : static_cast<uint32_t>(FieldWidth(k));
        if (!plan.runs.empty() && plan.runs.back().kind == k && plan.runs.back().width == w && k != 'F') {
            ++plan.runs.back().count;
        } else {
            plan.runs.push_back({k, CopyOf(k), w, plan.fields.size(), 1, plan.bytes});
        }
        plan.fields.push_back({k, w, p + 1});
        plan.bytes += w;
        if (k == 'F') plan.fixed = false;
    }
}

void Compile(std::string_view fmt, Plan& plan) {
    CompileFields(fmt, plan);
    CompileSteps(plan);
}

template <class T>
[[gnu::always_inline]] inline bool PutOne(const Protocal::Value* v, uint8_t* out) {
    const T* const p = std::get_if<IndexOf<T>::value>(v);
    if (p == nullptr) return false;
    std::memcpy(out, p, sizeof(T));
    return true;
}

// The kinds checked and the values read before the stores, as in PutExact.
template <class T>
[[gnu::always_inline]] inline bool PutFour(const Protocal::Value* s, uint8_t* out) {
    constexpr size_t kIndex = IndexOf<T>::value;
    if (s[0].index() != kIndex || s[1].index() != kIndex || s[2].index() != kIndex || s[3].index() != kIndex)
        [[unlikely]]
        return false;
    const T a = *std::get_if<kIndex>(s);
    const T b = *std::get_if<kIndex>(s + 1);
    const T c = *std::get_if<kIndex>(s + 2);
    const T d = *std::get_if<kIndex>(s + 3);
    std::memcpy(out, &a, sizeof(T));
    std::memcpy(out + sizeof(T), &b, sizeof(T));
    std::memcpy(out + 2 * sizeof(T), &c, sizeof(T));
    std::memcpy(out + 3 * sizeof(T), &d, sizeof(T));
    return true;
}

[[gnu::always_inline]] inline bool PutOneText(const Protocal::Value* v, uint8_t* out, uint32_t width) {
    // The field's bytes after the text are already zero.
    const auto* t = std::get_if<std::string>(v);
    if (t == nullptr || t->size() > width) return false;
    CopyText(out, t->data(), t->size());
    return true;
}

// A step that did not hold exactly its types: its leading fields that do are written one by one.
size_t WriteStepSlow(const Step& st, const Protocal::Value* v, uint8_t* out) {
    const Run r{'\0', static_cast<Copy>(st.code >> 1), st.width, 0, 0, 0};
    return WriteRunOut(r, v, out, (st.code & 1) != 0 ? 4 : 1);
}

// A plan with no file field, every field at its fixed offset from at: the fields' values copied
// step by step. Answers how many fields from the first were written (all, or up to the first
// value that is not exactly its field's type), with their bytes in written.
[[gnu::noinline]] size_t WriteFixed(const Plan& plan, const Protocal::Value* v, uint8_t* at, size_t& written) {
    for (const Step& st : plan.steps) {
        const auto* const s = reinterpret_cast<const Protocal::Value*>(reinterpret_cast<const char*>(v) + st.slot);
        uint8_t* const o = at + st.offset;
        bool ok = false;
        switch (st.code) {
            case StepCode(Copy::kU8, false): ok = PutOne<uint8_t>(s, o); break;
            case StepCode(Copy::kU8, true): ok = PutFour<uint8_t>(s, o); break;
            case StepCode(Copy::kI8, false): ok = PutOne<int8_t>(s, o); break;
            case StepCode(Copy::kI8, true): ok = PutFour<int8_t>(s, o); break;
            case StepCode(Copy::kU16, false): ok = PutOne<uint16_t>(s, o); break;
            case StepCode(Copy::kU16, true): ok = PutFour<uint16_t>(s, o); break;
            case StepCode(Copy::kI16, false): ok = PutOne<int16_t>(s, o); break;
            case StepCode(Copy::kI16, true): ok = PutFour<int16_t>(s, o); break;
            case StepCode(Copy::kU32, false): ok = PutOne<uint32_t>(s, o); break;
            case StepCode(Copy::kU32, true): ok = PutFour<uint32_t>(s, o); break;
            case StepCode(Copy::kI32, false): ok = PutOne<int32_t>(s, o); break;
            case StepCode(Copy::kI32, true): ok = PutFour<int32_t>(s, o); break;
            case StepCode(Copy::kU64, false): ok = PutOne<uint64_t>(s, o); break;
            case StepCode(Copy::kU64, true): ok = PutFour<uint64_t>(s, o); break;
            case StepCode(Copy::kI64, false): ok = PutOne<int64_t>(s, o); break;
            case StepCode(Copy::kI64, true): ok = PutFour<int64_t>(s, o); break;
            case StepCode(Copy::kF32, false): ok = PutOne<float>(s, o); break;
            case StepCode(Copy::kF32, true): ok = PutFour<float>(s, o); break;
            case StepCode(Copy::kF64, false): ok = PutOne<double>(s, o); break;
            case StepCode(Copy::kF64, true): ok = PutFour<double>(s, o); break;
            case StepCode(Copy::kText, false): ok = PutOneText(s, o, st.width); break;
            default: __builtin_unreachable();
        }
        if (!ok) [[unlikely]] {
            const size_t k = WriteStepSlow(st, s, o);
            written = st.offset + k * st.width;
            return st.slot / sizeof(Protocal::Value) + k;
        }
    }
    written = plan.bytes;
    return plan.fields.size();
}

template <class T>
[[gnu::always_inline]] inline void StoreOne(Protocal::Value* slot, const uint8_t* at) {
    constexpr size_t kIndex = IndexOf<T>::value;
    T v;
    std::memcpy(&v, at, sizeof(T));
    if (slot->index() == kIndex) [[likely]]
        *std::get_if<kIndex>(slot) = v;
    else
        Replace<kIndex>(*slot, v);
}

template <class T>
[[gnu::noinline]] void StoreFourSlow(Protocal::Value* slot, const uint8_t* at) {
    for (size_t k = 0; k < 4; ++k) StoreOne<T>(slot + k, at + k * sizeof(T));
}

template <class T>
[[gnu::always_inline]] inline void StoreFour(Protocal::Value* s, const uint8_t* at) {
    constexpr size_t kIndex = IndexOf<T>::value;
    if (s[0].index() != kIndex || s[1].index() != kIndex || s[2].index() != kIndex || s[3].index() != kIndex)
        [[unlikely]] {
        StoreFourSlow<T>(s, at);
        return;
    }
    T a, b, c, d;
    std::memcpy(&a, at, sizeof(T));
    std::memcpy(&b, at + sizeof(T), sizeof(T));
    std::memcpy(&c, at + 2 * sizeof(T), sizeof(T));
    std::memcpy(&d, at + 3 * sizeof(T), sizeof(T));
    *std::get_if<kIndex>(s) = a;
    *std::get_if<kIndex>(s + 1) = b;
    *std::get_if<kIndex>(s + 2) = c;
    *std::get_if<kIndex>(s + 3) = d;
}

[[gnu::noinline]] void ReadFixed(const Plan& plan, Protocal::Value* slot, const uint8_t* at) {
    for (const Step& st : plan.steps) {
        auto* const s = reinterpret_cast<Protocal::Value*>(reinterpret_cast<char*>(slot) + st.slot);
        const uint8_t* const from = at + st.offset;
        switch (st.code) {
            case StepCode(Copy::kU8, false): StoreOne<uint8_t>(s, from); break;
            case StepCode(Copy::kU8, true): StoreFour<uint8_t>(s, from); break;
            case StepCode(Copy::kI8, false): StoreOne<int8_t>(s, from); break;
            case StepCode(Copy::kI8, true): StoreFour<int8_t>(s, from); break;
            case StepCode(Copy::kU16, false): StoreOne<uint16_t>(s, from); break;
            case StepCode(Copy::kU16, true): StoreFour<uint16_t>(s, from); break;
            case StepCode(Copy::kI16, false): StoreOne<int16_t>(s, from); break;
            case StepCode(Copy::kI16, true): StoreFour<int16_t>(s, from); break;
            case StepCode(Copy::kU32, false): StoreOne<uint32_t>(s, from); break;
            case StepCode(Copy::kU32, true): StoreFour<uint32_t>(s, from); break;
            case StepCode(Copy::kI32, false): StoreOne<int32_t>(s, from); break;
            case StepCode(Copy::kI32, true): StoreFour<int32_t>(s, from); break;
            case StepCode(Copy::kU64, false): StoreOne<uint64_t>(s, from); break;
            case StepCode(Copy::kU64, true): StoreFour<uint64_t>(s, from); break;
            case StepCode(Copy::kI64, false): StoreOne<int64_t>(s, from); break;
            case StepCode(Copy::kI64, true): StoreFour<int64_t>(s, from); break;
            case StepCode(Copy::kF32, false): StoreOne<float>(s, from); break;
            case StepCode(Copy::kF32, true): StoreFour<float>(s, from); break;
            case StepCode(Copy::kF64, false): StoreOne<double>(s, from); break;
            case StepCode(Copy::kF64, true): StoreFour<double>(s, from); break;
            case StepCode(Copy::kText, false): StoreTexts(s, from, 1, st.width); break;
            default: __builtin_unreachable();
        }
    }
}

// Messages use a handful of formats over and over; parsing each once keeps the walks to copies.
// Per thread, so no lock; a plan in use is pinned, since logging or file work inside a walk could
// reach another format.
class PlanCache {
public:
    class Use {
    public:
        Use(Plan& p) : plan_(p) { ++plan_.pins; }
        ~Use() { --plan_.pins; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        const Plan& operator*() const { return plan_; }
        const Plan* operator->() const { return &plan_; }

    private:
        Plan& plan_;
    };

    [[gnu::always_inline]] static Use Get(std::string_view fmt) {
        thread_local PlanCache cache;
        return Use(cache.Find(fmt));
    }

private:
    static constexpr size_t kSlots = 16;

    // Formats are a few dozen bytes: compared 16 bytes at a time, inline, the differences of
    // every block gathered before one test (a vector xor and or each), rather than by a library
    // call or a branch per block.
    using Block = uint8_t __attribute__((vector_size(16)));
    [[gnu::always_inline]] static Block LoadBlock(const char* p) {
        Block b;
        std::memcpy(&b, p, sizeof b);
        return b;
    }
    [[gnu::always_inline]] static bool SameText(const char* a, const char* b, size_t n) {
        if (n < 16) return std::memcmp(a, b, n) == 0;
        Block diff = LoadBlock(a + n - 16) ^ LoadBlock(b + n - 16);
        for (size_t i = 0; i + 16 < n; i += 16) diff |= LoadBlock(a + i) ^ LoadBlock(b + i);
        uint64_t halves[2];
        std::memcpy(halves, &diff, sizeof halves);
        return (halves[0] | halves[1]) == 0;
    }

    [[gnu::always_inline]] static bool Same(const Plan& p, std::string_view fmt) {
        return p.used != 0 && p.fmt.size() == fmt.size() && SameText(p.fmt.data(), fmt.data(), fmt.size());
    }

    [[gnu::always_inline]] Plan& Find(std::string_view fmt) {
        ++clock_;
        // A message is written and read with one format, and a run of messages often repeats it.
        if (last_ != nullptr && Same(*last_, fmt)) {
            last_->used = clock_;
            return *last_;
        }
        last_ = &FindSlot(fmt);
        return *last_;
    }

    [[gnu::noinline]] Plan& FindSlot(std::string_view fmt) {
        Plan* victim = nullptr;
        for (Plan& p : plans_) {
            if (Same(p, fmt)) {
                p.used = clock_;
                return p;
            }
            if (p.pins == 0 && (victim == nullptr || p.used < victim->used)) victim = &p;
        }
        if (victim == nullptr) {  // every plan in use: a nested walk this deep keeps its own
            std::erase_if(spill_, [](const std::unique_ptr<Plan>& p) { return p->pins == 0; });
            spill_.emplace_back(std::make_unique<Plan>());
            victim = spill_.back().get();
        }
        Compile(fmt, *victim);
        victim->used = clock_;
        return *victim;
    }

    std::array<Plan, kSlots> plans_;
    std::vector<std::unique_ptr<Plan>> spill_;
    Plan* last_ = nullptr;  // the plan found last, in plans_ or spill_
    uint64_t clock_ = 0;
};

// ---- write buffer ----

[[gnu::always_inline]] inline uint8_t* Reserve(size_t n) {
    const int32_t pos = Protocal::g_cur_write_length;
    if (pos < 0 || static_cast<size_t>(pos) > kMax || n > kMax - static_cast<size_t>(pos)) return nullptr;
    return Protocal::g_write_msg + pos;
}

[[gnu::always_inline]] inline void Advance(size_t n) {
    Protocal::g_cur_write_length += static_cast<int32_t>(n);
    g_write_high = std::max(g_write_high, static_cast<size_t>(Protocal::g_cur_write_length));
}

template <class T>
bool Put(T v) {
    uint8_t* at = Reserve(sizeof(T));
    if (at == nullptr) return false;
    std::memcpy(at, &v, sizeof(T));
    Advance(sizeof(T));
    return true;
}

[[noreturn]] void ThrowWriteEnd() { throw std::out_of_range("write past the end of the message buffer"); }

template <class T>
int32_t PutOrThrow(T v) {
    if (!Put(v)) ThrowWriteEnd();
    return 1;
}

void ClearWrite(size_t upto) {
    std::memset(Protocal::g_write_msg, 0, std::max(upto, g_write_high));
    g_write_high = 0;
}

// Bytes of a file named relative to the writable folder; nullopt with the reason in why.
std::optional<std::string> ReadWritableFile(std::string_view name, std::string& why) {
    std::optional<std::string> path = Util::CheckedWritablePath(name);
    if (!path) {
        why = "refused file name " + std::string(name);
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) {
        why = "no file " + *path;
        return std::nullopt;
    }
    // Nothing larger than a message can be sent; don't read it to find out.
    const auto size = fs::file_size(*path, ec);
    if (ec || size > kMax - 4) {
        why = ec ? "could not read " + *path : "file too large for a message: " + *path;
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        why = "could not open " + *path;
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "could not read " + *path;
        return std::nullopt;
    }
    return bytes;
}

bool PutFile(const std::string& bytes, std::string& why) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        why = "file too large";
        return false;
    }
    uint8_t* at = Reserve(4 + bytes.size());
    if (at == nullptr) {
        why = "write past the end of the message buffer";
        return false;
    }
    const auto n = static_cast<int32_t>(bytes.size());
    std::memcpy(at, &n, 4);
    if (!bytes.empty()) std::memcpy(at + 4, bytes.data(), bytes.size());
    Advance(4 + bytes.size());
    return true;
}

// A text of at most width bytes; the rest of the field is already zero.
enum class StringResult { kWritten, kTooLong, kNoRoom };
StringResult PutString(std::string_view s, int64_t width) {
    uint8_t* at = Reserve(static_cast<size_t>(width));
    if (at == nullptr) return StringResult::kNoRoom;
    if (s.size() > static_cast<uint64_t>(width)) return StringResult::kTooLong;
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    Advance(static_cast<size_t>(width));
    return StringResult::kWritten;
}

// ---- WriteFmt values ----

std::string ValueText(const Protocal::Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return "null";
            else if constexpr (std::is_same_v<X, std::string>)
                return x;
            else if constexpr (std::is_same_v<X, int8_t> || std::is_same_v<X, uint8_t>)
                return ToText(static_cast<int>(x));
            else
                return ToText(x);
        },
        v);
}

const char* KindName(const Protocal::Value& v) {
    static const char* const names[] = {"null", "bool", "byte", "sbyte", "ushort", "short", "uint", "int",
                                        "ulong", "long", "float", "double", "string"};
    return names[v.index()];
}

// An integer of type T: integers exactly, floating values rounded to the nearest (halves to
// even); out of range or another kind fails.
template <class T>
bool ToInteger(const Protocal::Value& v, T& out, std::string& why) {
    return std::visit(
        [&](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<X> && !std::is_same_v<X, bool>) {
                if (!std::in_range<T>(x)) {
                    why = "value out of range";
                    return false;
                }
                out = static_cast<T>(x);
                return true;
            } else if constexpr (std::is_floating_point_v<X>) {
                const double r = std::nearbyint(static_cast<double>(x));
                // Bounds as doubles: min is exact; max + 1 is the power of two above max.
                constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
                constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
                if (!(r >= lo && r < hi)) {
                    why = "value out of range";
                    return false;
                }
                out = static_cast<T>(r);
                return true;
            } else {
                why = std::string(KindName(v)) + " is not a number";
                return false;
            }
        },
        v);
}

template <class F>
bool ToFloating(const Protocal::Value& v, F& out, std::string& why) {
    return std::visit(
        [&](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr ((std::is_integral_v<X> && !std::is_same_v<X, bool>) || std::is_floating_point_v<X>) {
                out = static_cast<F>(x);
                return true;
            } else {
                why = std::string(KindName(v)) + " is not a number";
                return false;
            }
        },
        v);
}

template <class T>
bool PutInteger(const Protocal::Value& v, std::string& why) {
    T t{};
    if (const T* exact = std::get_if<T>(&v))
        t = *exact;
    else if (!ToInteger(v, t, why))
        return false;
    if (!Put(t)) {
        why = "write past the end of the message buffer";
        return false;
    }
    return true;
}

template <class F>
bool PutFloating(const Protocal::Value& v, std::string& why) {
    F f{};
    if (const F* exact = std::get_if<F>(&v))
        f = *exact;
    else if (!ToFloating(v, f, why))
        return false;
    if (!Put(f)) {
        why = "write past the end of the message buffer";
        return false;
    }
    return true;
}

bool WriteValue(char k, int64_t width, const Protocal::Value& v, std::string& why) {
    switch (k) {
        case 'C': return PutInteger<uint8_t>(v, why);
        case 'c': return PutInteger<int8_t>(v, why);
        case 'H': return PutInteger<uint16_t>(v, why);
        case 'h': return PutInteger<int16_t>(v, why);
        case 'I': return PutInteger<uint32_t>(v, why);
        case 'i': return PutInteger<int32_t>(v, why);
        case 'L': return PutInteger<uint64_t>(v, why);
        case 'l': return PutInteger<int64_t>(v, why);
        case 'f': return PutFloating<float>(v, why);
        case 'd': return PutFloating<double>(v, why);
        case 's': {
            const auto* s = std::get_if<std::string>(&v);
            if (s == nullptr) {
                why = std::string(KindName(v)) + " is not text";
                return false;
            }
            switch (PutString(*s, width)) {
                case StringResult::kWritten: return true;
                case StringResult::kTooLong:
                    why = "text of " + std::to_string(s->size()) + " bytes is longer than its field of " +
                          std::to_string(width);
                    return false;
                case StringResult::kNoRoom:
                    why = "write past the end of the message buffer";
                    return false;
            }
            return false;
        }
        case 'F': {
            const auto* s = std::get_if<std::string>(&v);
            if (s == nullptr) {
                why = std::string(KindName(v)) + " is not a file name";
                return false;
            }
            if (s->empty()) return true;
            std::optional<std::string> bytes = ReadWritableFile(*s, why);
            return bytes && PutFile(*bytes, why);
        }
        default:
            why = "unknown field";
            return false;
    }
}

void ReportWriteFailure(size_t index, const Protocal::Value& v, const std::string& why) {
    const std::string type = ToText(Protocal::g_write_msg_type);
    const std::string value = ValueText(v);
    QLog::LogError("WriteFmt Exception, msg_type {0}, index {1} value {2}, reason {3}", type, index, value, why);
    const std::string alert = Format("msg_type {0}, index {1}, value {2}, reason {3}", type, index, value, why);
    QLog::AlertWindow("WriteFmt Exception", alert, true);
}

// ---- Lua values for the writers ----

[[noreturn]] void ThrowArg(lua_State* L, int pos, const char* expected) {
    throw engine::lua::LuaArgError(pos, std::string(expected) + " expected, got " + luaL_typename(L, pos));
}

// Lua's number conversion, truncated and wrapped to 64 bits: the low bytes make the field.
uint64_t LuaBits(lua_State* L, int pos) {
    constexpr double k63 = 9223372036854775808.0;
    constexpr double k64 = 18446744073709551616.0;
    const double n = LuaScriptMgr::GetNumber(L, pos);
    // The conversion itself truncates toward zero; NaN fails the test and ends below.
    if (n >= -k63 && n < k63) return static_cast<uint64_t>(static_cast<int64_t>(n));
    if (!std::isfinite(n)) return 0;
    double m = std::fmod(std::trunc(n), k64);
    if (m < 0) m += k64;
    return m >= k64 ? 0 : static_cast<uint64_t>(m);
}

// 64-bit fields also take the decimal text the binding layer gives 64-bit values that a Lua
// number cannot hold, exactly.
uint64_t LuaBits64(lua_State* L, int pos) {
    if (lua_type(L, pos) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        std::string_view t(s, len);
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        if (!t.empty() && t.front() == '-') {
            int64_t v = 0;
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec == std::errc() && p == t.data() + t.size()) return static_cast<uint64_t>(v);
        } else {
            uint64_t v = 0;
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) return v;
        }
    }
    return LuaBits(L, pos);
}

std::string_view LuaBytes(lua_State* L, int pos) {
    if (lua_type(L, pos) != LUA_TSTRING) ThrowArg(L, pos, "string");
    size_t len = 0;
    const char* s = lua_tolstring(L, pos, &len);
    return {s, len};
}

void WriteLuaField(char k, int64_t width, lua_State* L, int pos) {
    switch (k) {
        case 'C': Protocal::WriteUcharAt(L, pos); break;
        case 'c': Protocal::WriteCharAt(L, pos); break;
        case 'H': Protocal::WriteUshortAt(L, pos); break;
        case 'h': Protocal::WriteShortAt(L, pos); break;
        case 'I': Protocal::WriteUintAt(L, pos); break;
        case 'i': Protocal::WriteIntAt(L, pos); break;
        case 'L': Protocal::WriteUlongAt(L, pos); break;
        case 'l': Protocal::WriteLongAt(L, pos); break;
        case 'f': Protocal::WriteFloatAt(L, pos); break;
        case 'd': Protocal::WriteDoubleAt(L, pos); break;
        case 's': Protocal::WriteStringAt(L, pos, static_cast<int32_t>(width)); break;
        case 'F': Protocal::WriteFileHelpAt(L, pos); break;
        default: break;
    }
}

// ---- read buffer ----

size_t ReadPos() { return static_cast<size_t>(Protocal::g_read_msg_length); }

// The current message holds n more bytes at the read position.
[[gnu::always_inline]] inline bool Has(size_t n) {
    const int32_t pos = Protocal::g_read_msg_length;
    const size_t size = Clamp(Protocal::g_read_msg_size);
    return pos >= 0 && static_cast<size_t>(pos) <= size && n <= size - static_cast<size_t>(pos);
}

std::string PastEndText(size_t need) {
    return Format("read past the end of the message: {0} bytes at offset {1}, message of {2} bytes", need,
                  Protocal::g_read_msg_length, Protocal::g_read_msg_size);
}

void LogPastEnd(const char* who, std::string_view fmt, size_t need) {
    QLog::LogError("{0}: msg_type {1}, format {2}: {3}", who, Protocal::g_read_msg_type, fmt, PastEndText(need));
}

template <class T>
inline T Load(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class T>
bool Take(T& out) {
    if (!Has(sizeof(T))) return false;
    std::memcpy(&out, Protocal::g_read_msg + ReadPos(), sizeof(T));
    Protocal::g_read_msg_length += static_cast<int32_t>(sizeof(T));
    return true;
}

template <class T>
T TakeOrThrow() {
    T v{};
    if (!Take(v)) throw std::out_of_range(PastEndText(sizeof(T)));
    return v;
}

bool ExistsNoThrow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The bytes of a received file field; not synced, as nothing else of the message is.
bool WriteWholeFile(const fs::path& path, const uint8_t* data, size_t n, std::string& why) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    const engine::AtomicWriteResult r =
        engine::WriteFileAtomic(path.string(), std::span<const uint8_t>(data, n), {engine::Durability::kRename});
    if (r.step == engine::AtomicWriteResult::Step::kRename)
        why = r.Message();
    else if (!r)
        why = "could not write " + r.tempPath;
    return r.ok();
}

// A file field at the read position: the count and its bytes must lie inside the message.
// Saves the bytes and answers the file's name ("" when no file could be written); nullopt, with
// nothing consumed, when the field does not fit.
std::optional<std::string> TakeFile(const char* who, std::string_view fmt) {
    int32_t n = 0;
    if (!Has(4)) {
        LogPastEnd(who, fmt, 4);
        return std::nullopt;
    }
    std::memcpy(&n, Protocal::g_read_msg + ReadPos(), 4);
    const size_t left = Clamp(Protocal::g_read_msg_size) - ReadPos() - 4;
    if (n < 0 || static_cast<size_t>(n) > left) {
        QLog::LogError("{0}: msg_type {1}, format {2}: file field of {3} bytes at offset {4}, {5} bytes left", who,
                       Protocal::g_read_msg_type, fmt, n, Protocal::g_read_msg_length, left);
        return std::nullopt;
    }
    const uint8_t* data = Protocal::g_read_msg + ReadPos() + 4;
    Protocal::g_read_msg_length += 4 + n;

    const std::string& chosen = Protocal::g_cur_savefile_path;
    const fs::path folder = chosen.empty() ? fs::path(PathRoots::m_persistent_data_path) : fs::path(chosen);
    const auto stamp = static_cast<int64_t>(static_cast<float>(engine::Time::time()) * 1000000.0f);
    const std::string ext = Protocal::g_cur_savefile_format;
    std::string name = Format("file_{0}.{1}", stamp, ext);
    if (!engine::SafePath::IsPlainFileName(name)) {
        QLog::LogError("{0}: refused file name {1}", who, name);
        return std::string();
    }
    // Two files in one frame would share the stamp; the later one gets a number of its own.
    for (int seq = 1; ExistsNoThrow(folder / name); ++seq) {
        if (seq > 100000) {
            QLog::LogError("{0}: no free name for file_{1}.{2}", who, stamp, ext);
            return std::string();
        }
        name = Format("file_{0}_{1}.{2}", stamp, seq, ext);
    }
    std::string why;
    if (!WriteWholeFile(folder / name, data, static_cast<size_t>(n), why))
        QLog::LogError("WriteFile error   file[{0}]   error[{1}]", (folder / name).string(), why);
    return name;
}

const char* StringEnd(const uint8_t* p, size_t n) {
    const void* z = std::memchr(p, 0, n);
    return z != nullptr ? static_cast<const char*>(z) : reinterpret_cast<const char*>(p + n);
}

template <class T>
void PushNumber(lua_State* L, T v) {
    if constexpr (sizeof(T) == 8 && std::is_integral_v<T>)
        engine::lua::Push(L, v);  // exact: a number when a double holds it, else its decimal text
    else
        lua_pushnumber(L, static_cast<lua_Number>(v));
}

void Remember(int8_t v) { Protocal::m_reader_SByte = v; }
void Remember(uint8_t v) { Protocal::m_reader_byte = v; }
void Remember(int16_t v) { Protocal::m_reader_Int16 = v; }
void Remember(uint16_t v) { Protocal::m_reader_UInt16 = v; }
void Remember(int32_t v) { Protocal::m_reader_Int32 = v; }
void Remember(uint32_t v) { Protocal::m_reader_Uint32 = v; }
void Remember(int64_t v) { Protocal::m_reader_Int64 = v; }
void Remember(uint64_t v) { Protocal::m_reader_Uint64 = v; }
void Remember(float v) { Protocal::m_reader_float = v; }
void Remember(double v) { Protocal::m_reader_double = v; }

}  // namespace

// ---- composing ----

int32_t Protocal::WriteBegin(uint32_t msg_type) {
    ClearWrite(Clamp(g_cur_write_length));
    g_write_msg_type = msg_type;
    g_read_msg_type = static_cast<int32_t>(msg_type);
    std::memcpy(g_write_msg, &msg_type, 4);
    g_cur_write_length = 4;
    g_write_high = 4;
    return 0;
}

namespace {

// The values of fields [i, end) of run r while each holds exactly its field's type and fits;
// answers the first field it did not write.
size_t PutRun(const Run& r, std::span<const Protocal::Value> args, size_t i, size_t end, size_t& pos) {
    // One room check for the run (pos <= kMax here): a field that does not fit stops it, and the
    // general path reports it.
    const size_t fit = r.width == 0 ? end - i : std::min(end - i, (kMax - pos) / r.width);
    const size_t k = WriteRunOut(r, args.data() + i, Protocal::g_write_msg + pos, fit);
    pos += k * r.width;
    return i + k;
}

}  // namespace

namespace {

// The general walk of WriteFmt from field i on, the write position in pos (fast: the globals are
// behind it and the plain copies may go on from it); anything but a plain copy (conversions,
// files, errors) goes through WriteValue with the globals up to date.
[[gnu::noinline]] void WriteFrom(const Plan& plan, std::span<const Protocal::Value> args, size_t n, size_t i,
                                 size_t pos, bool fast) {
    const std::vector<FieldOp>& fields = plan.fields;
    std::string why;
    for (const Run& r : plan.runs) {
        if (i >= n) break;
        const size_t end = std::min(r.first + r.count, n);
        while (i < end) {
            if (fast) {
                i = PutRun(r, args, i, end, pos);
                if (i == end) break;
                Protocal::g_cur_write_length = static_cast<int32_t>(pos);
                g_write_high = std::max(g_write_high, pos);
            }
            const FieldOp& f = fields[i];
            if (!WriteValue(f.kind, f.width, args[i], why)) ReportWriteFailure(i, args[i], why);
            const int32_t start = Protocal::g_cur_write_length;
            pos = static_cast<size_t>(start);
            fast = start >= 0 && pos <= kMax;
            ++i;
        }
    }
    if (fast) {
        Protocal::g_cur_write_length = static_cast<int32_t>(pos);
        g_write_high = std::max(g_write_high, pos);
    }
}

}  // namespace

int32_t Protocal::WriteFmt(std::string_view fmt, std::span<const Value> args) {
    if (fmt.empty() || args.empty()) return 0;
    const PlanCache::Use plan = PlanCache::Get(fmt);
    const std::vector<FieldOp>& fields = plan->fields;
    const size_t n = std::min(args.size(), fields.size());
    // The position lives in a local between the plain copies.
    const int32_t start = g_cur_write_length;
    size_t pos = static_cast<size_t>(start);
    const bool fast = start >= 0 && pos <= kMax;
    size_t i = 0;
    // A value for every field and room for them all: the steps are copied at their fixed offsets,
    // and the general walk takes over only from a field a step could not copy.
    if (fast && n == fields.size() && plan->fixed && plan->bytes <= kMax - pos) {
        size_t written = 0;
        i = WriteFixed(*plan, args.data(), g_write_msg + pos, written);
        pos += written;
    }
    if (i < n) {
        WriteFrom(*plan, args, n, i, pos, fast);
    } else if (fast) {
        g_cur_write_length = static_cast<int32_t>(pos);
        g_write_high = std::max(g_write_high, pos);
    }
    if (n < args.size() && n == fields.size()) {
        // More values than fields: the walk ran into the end of the fields.
        if (plan->stop == PlanStop::kBadFormat) {
            QLog::Log(kFormatErrorLine);
            return 0;
        }
        if (plan->stop == PlanStop::kNotALetter) return Answer(plan->stop_pos);
    }
    return Answer(n == 0 ? plan->stop_pos : fields[n - 1].end);
}

int32_t Protocal::WriteFMT(std::string_view fmt, lua_State* L) {
    const int count = lua_gettop(L);
    m_write_index = 0;
    if (fmt.empty()) return 0;
    // The walk of the cached plan: one field per Lua value after the format, while both last.
    const PlanCache::Use plan = PlanCache::Get(fmt);
    const std::vector<FieldOp>& fields = plan->fields;
    const size_t values = count > 1 ? static_cast<size_t>(count - 1) : 0;
    const size_t n = std::min(values, fields.size());
    for (size_t i = 0; i < n; ++i) {
        m_write_index = static_cast<int32_t>(i);
        WriteLuaField(fields[i].kind, fields[i].width, L, static_cast<int>(i) + 2);
    }
    m_write_index = static_cast<int32_t>(n);
    if (n < values && n == fields.size()) {
        // More values than fields: the walk ran into where the fields end.
        if (plan->stop == PlanStop::kBadFormat) {
            QLog::Log(kFormatErrorLine);
            return 0;
        }
        if (plan->stop == PlanStop::kNotALetter) return Answer(plan->stop_pos);
    }
    return Answer(n == 0 ? 0 : fields[n - 1].end);
}

int32_t Protocal::WriteChar(int8_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteUchar(uint8_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteShort(int16_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteUshort(uint16_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteInt(int32_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteUint(uint32_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteLong(int64_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteUlong(uint64_t v) { return PutOrThrow(v); }
int32_t Protocal::WriteFloat(float v) { return PutOrThrow(v); }
int32_t Protocal::WriteDouble(double v) { return PutOrThrow(v); }

int32_t Protocal::WriteString(std::string_view str, int32_t len) {
    if (len < 0) return 0;
    switch (PutString(str, len)) {
        case StringResult::kWritten: return 1;
        case StringResult::kTooLong: return 0;
        case StringResult::kNoRoom: ThrowWriteEnd();
    }
    return 0;
}

int32_t Protocal::WriteFileHelp(std::string_view file_name) {
    if (file_name.empty()) return 0;
    std::string why;
    std::optional<std::string> bytes = ReadWritableFile(file_name, why);
    if (!bytes || !PutFile(*bytes, why)) throw std::runtime_error(why);
    return 0;
}

int32_t Protocal::WriteCharAt(lua_State* L, int pos) { return PutOrThrow(static_cast<int8_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteUcharAt(lua_State* L, int pos) { return PutOrThrow(static_cast<uint8_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteShortAt(lua_State* L, int pos) { return PutOrThrow(static_cast<int16_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteUshortAt(lua_State* L, int pos) { return PutOrThrow(static_cast<uint16_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteIntAt(lua_State* L, int pos) { return PutOrThrow(static_cast<int32_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteUintAt(lua_State* L, int pos) { return PutOrThrow(static_cast<uint32_t>(LuaBits(L, pos))); }
int32_t Protocal::WriteLongAt(lua_State* L, int pos) { return PutOrThrow(static_cast<int64_t>(LuaBits64(L, pos))); }
int32_t Protocal::WriteUlongAt(lua_State* L, int pos) { return PutOrThrow(LuaBits64(L, pos)); }
int32_t Protocal::WriteFloatAt(lua_State* L, int pos) {
    return PutOrThrow(static_cast<float>(LuaScriptMgr::GetNumber(L, pos)));
}
int32_t Protocal::WriteDoubleAt(lua_State* L, int pos) { return PutOrThrow(LuaScriptMgr::GetNumber(L, pos)); }

int32_t Protocal::WriteStringAt(lua_State* L, int pos, int32_t len) {
    const std::string_view s = LuaBytes(L, pos);
    if (len < 0) return 0;
    switch (PutString(s, len)) {
        case StringResult::kWritten: return 1;
        case StringResult::kTooLong:
            QLog::LogError("WriteFMT refused a text of {0} bytes for a field of {1}, msg_type {2}, index {3}", s.size(),
                           len, g_write_msg_type, pos - 2);
            return 0;
        case StringResult::kNoRoom: ThrowWriteEnd();
    }
    return 0;
}

int32_t Protocal::WriteFileHelpAt(lua_State* L, int pos) {
    const std::string_view name = LuaBytes(L, pos);
    if (name.empty()) return 0;
    std::string why;
    std::optional<std::string> bytes = ReadWritableFile(name, why);
    if (!bytes) {
        QLog::LogWarning("WriteFileHelp: {0}; the field carries no bytes", why);
        bytes.emplace();
    }
    if (!PutFile(*bytes, why)) ThrowWriteEnd();
    return 1;
}

// ---- sending ----

std::mutex& Protocal::SendLock() {
    static std::mutex lock;
    return lock;
}

int32_t Protocal::Send(uint32_t net_id) {
    const size_t len = Clamp(g_cur_write_length);
    SendBytes(net_id, g_write_msg, static_cast<int32_t>(len));
    ClearWrite(len);
    return 0;
}

void Protocal::SendBytes(uint32_t net_id, const uint8_t* buffer, int32_t length) {
    std::lock_guard<std::mutex> lock(SendLock());
    SendBytesLocked(net_id, buffer, length);
}

void Protocal::SendBytesLocked(uint32_t net_id, const uint8_t* buffer, int32_t length) {
    NetManager* net = NetManager::GetInstance();
    if (!g_encode_flag.load()) {
        if (!net->Send(net_id, buffer, length)) QLog::LogWarning("Protocal: {0} bytes to {1} not sent", length, net_id);
        return;
    }
    int32_t n = 0;
    uint8_t* sealed = platform::net::xxtea_encrypt2(buffer, length, &n);
    if (sealed == nullptr) return;
    if (n > 0 && n <= kMaxMsgLength) {
        std::memcpy(g_encode_msg, sealed, static_cast<size_t>(n));
        if (!net->Send(net_id, g_encode_msg, n)) QLog::LogWarning("Protocal: {0} bytes to {1} not sent", n, net_id);
        std::memset(g_encode_msg, 0, static_cast<size_t>(n));
    }
    platform::net::xxtea_free(sealed);
}

// ---- reading ----

bool Protocal::PutReadMessage(const uint8_t* msg, int32_t length) {
    if (msg == nullptr || length < 4 || length > kMaxMsgLength) return false;
    const size_t before = std::max(Clamp(g_read_msg_size), Clamp(g_read_msg_length));
    std::memmove(g_read_msg, msg, static_cast<size_t>(length));
    if (before > static_cast<size_t>(length)) std::memset(g_read_msg + length, 0, before - static_cast<size_t>(length));
    g_read_msg_size = length;
    std::memcpy(&g_read_msg_type, g_read_msg, 4);
    g_read_msg_length = 4;
    return true;
}

std::optional<std::vector<Protocal::Value>> Protocal::ReadFmt(std::string_view fmt) {
    std::vector<Value> out;
    if (!ReadFmt(fmt, out)) return std::nullopt;
    return out;
}

namespace {

// The general walk of ReadFmt over fields [i, end of the plan) of a message of size bytes, from
// pos; answers the first field it did not read, with the read position brought up to date.
[[gnu::noinline]] size_t ReadFrom(const Plan& plan, std::string_view fmt, Protocal::Value* out, size_t i, size_t pos,
                                  size_t size, bool valid) {
    const std::vector<FieldOp>& fields = plan.fields;
    bool stopped = false;
    for (const Run& r : plan.runs) {
        if (i == fields.size()) break;
        // A whole run inside the message is copied in one loop.
        if (r.kind != 'F' && valid && r.width * r.count <= size - pos) {
            ReadRunOut(r, out + i, Protocal::g_read_msg + pos, r.count);
            pos += r.width * r.count;
            i += r.count;
            continue;
        }
        for (const size_t end = r.first + r.count; i < end; ++i) {
            const FieldOp& f = fields[i];
            Protocal::Value& slot = out[i];
            if (f.kind == 'F') {
                Protocal::g_read_msg_length = static_cast<int32_t>(pos);
                std::optional<std::string> name = TakeFile("ReadFmt", fmt);
                pos = static_cast<size_t>(Protocal::g_read_msg_length);
                if (!name) {
                    stopped = true;
                    break;
                }
                slot = std::move(*name);
                continue;
            }
            const size_t w = f.width;
            if (!valid || w > size - pos) {
                Protocal::g_read_msg_length = static_cast<int32_t>(pos);
                LogPastEnd("ReadFmt", fmt, w);
                stopped = true;
                break;
            }
            ReadRunOut(r, &slot, Protocal::g_read_msg + pos, 1);
            pos += w;
        }
        if (stopped) break;
    }
    Protocal::g_read_msg_length = static_cast<int32_t>(pos);
    return i;
}

}  // namespace

bool Protocal::ReadFmt(std::string_view fmt, std::vector<Value>& out) {
    const PlanCache::Use plan = PlanCache::Get(fmt);
    const size_t fields = plan->fields.size();
    out.resize(plan->slots);
    const size_t size = Clamp(g_read_msg_size);
    // The position stays in a local while fields are copied; the globals are brought up to date
    // before anything that reads them (file fields, the logs).
    const size_t pos = static_cast<size_t>(g_read_msg_length);
    const bool valid = g_read_msg_length >= 0 && pos <= size;
    size_t i = 0;
    // The whole message holds every field: the steps are copied at their fixed offsets.
    if (plan->fixed && valid && plan->bytes <= size - pos) {
        ReadFixed(*plan, out.data(), g_read_msg + pos);
        g_read_msg_length = static_cast<int32_t>(pos + plan->bytes);
        i = fields;
    } else {
        i = ReadFrom(*plan, fmt, out.data(), 0, pos, size, valid);
    }
    if (i == fields && plan->stop == PlanStop::kBadFormat) {
        QLog::Log(kFormatErrorLine);
        out.clear();
        return false;
    }
    for (; i < plan->slots; ++i) out[i] = std::monostate{};
    return true;
}

namespace {
template <class T>
void PushLoaded(lua_State* L, const uint8_t* at) {
    const T v = Load<T>(at);
    Remember(v);
    PushNumber(L, v);
}
}  // namespace

int32_t Protocal::ReadFMT(std::string_view fmt, lua_State* L) {
    const PlanCache::Use plan = PlanCache::Get(fmt);
    const std::vector<FieldOp>& fields = plan->fields;
    // Room for every value at once; a format longer than the Lua stack can take pushes what fits.
    int room = 0;
    if (lua_checkstack(L, static_cast<int>(std::min<size_t>(fields.size(), LUAI_MAXCSTACK))))
        room = static_cast<int>(std::min<size_t>(fields.size(), LUAI_MAXCSTACK));
    int32_t pushed = 0;
    for (const FieldOp& f : fields) {
        if (room == 0) {
            if (!lua_checkstack(L, 32)) {
                QLog::LogError("ReadFMT: msg_type {0}, format {1}: too many fields for the Lua stack", g_read_msg_type,
                               fmt);
                return pushed;
            }
            room = 32;
        }
        if (f.kind == 'F') {
            std::optional<std::string> name = TakeFile("ReadFMT", fmt);
            if (!name) return pushed;
            lua_pushlstring(L, name->data(), name->size());
        } else {
            const size_t w = f.width;
            if (!Has(w)) {
                LogPastEnd("ReadFMT", fmt, w);
                return pushed;
            }
            const uint8_t* at = g_read_msg + ReadPos();
            switch (f.kind) {
                case 'C': PushLoaded<uint8_t>(L, at); break;
                case 'c': PushLoaded<int8_t>(L, at); break;
                case 'H': PushLoaded<uint16_t>(L, at); break;
                case 'h': PushLoaded<int16_t>(L, at); break;
                case 'I': PushLoaded<uint32_t>(L, at); break;
                case 'i': PushLoaded<int32_t>(L, at); break;
                case 'L': PushLoaded<uint64_t>(L, at); break;
                case 'l': PushLoaded<int64_t>(L, at); break;
                case 'f': PushLoaded<float>(L, at); break;
                case 'd': PushLoaded<double>(L, at); break;
                default: {
                    const char* begin = reinterpret_cast<const char*>(at);
                    lua_pushlstring(L, begin, static_cast<size_t>(StringEnd(at, w) - begin));
                    break;
                }
            }
            g_read_msg_length += static_cast<int32_t>(w);
        }
        ++pushed;
        --room;
    }
    if (plan->stop == PlanStop::kBadFormat) QLog::Log(kFormatErrorLine);
    return pushed;
}

int8_t Protocal::ReadChar() { return TakeOrThrow<int8_t>(); }
uint8_t Protocal::ReadUchar() { return TakeOrThrow<uint8_t>(); }
int16_t Protocal::ReadShort() { return TakeOrThrow<int16_t>(); }
uint16_t Protocal::ReadUshort() { return TakeOrThrow<uint16_t>(); }
int32_t Protocal::ReadInt() { return TakeOrThrow<int32_t>(); }
uint32_t Protocal::ReadUint() { return TakeOrThrow<uint32_t>(); }
int64_t Protocal::ReadLong() { return TakeOrThrow<int64_t>(); }
uint64_t Protocal::ReadUlong() { return TakeOrThrow<uint64_t>(); }
float Protocal::ReadFloat() { return TakeOrThrow<float>(); }
double Protocal::ReadDouble() { return TakeOrThrow<double>(); }

std::string Protocal::ReadString(int32_t len) {
    if (len < 0) throw std::out_of_range("negative string length");
    if (!Has(static_cast<size_t>(len))) throw std::out_of_range(PastEndText(static_cast<size_t>(len)));
    std::string s(reinterpret_cast<const char*>(g_read_msg + ReadPos()), static_cast<size_t>(len));
    g_read_msg_length += len;
    return s;
}

std::string Protocal::ReadFileHelp() {
    std::optional<std::string> name = TakeFile("ReadFileHelp", "F");
    if (!name) throw std::out_of_range("the file field does not fit in the message");
    return *name;
}

namespace {
template <class T>
int32_t PushOne(lua_State* L, T v) {
    Remember(v);
    PushNumber(L, v);
    return 1;
}
}  // namespace

int32_t Protocal::ReadChar(lua_State* L) { return PushOne(L, ReadChar()); }
int32_t Protocal::ReadUchar(lua_State* L) { return PushOne(L, ReadUchar()); }
int32_t Protocal::ReadShort(lua_State* L) { return PushOne(L, ReadShort()); }
int32_t Protocal::ReadUshort(lua_State* L) { return PushOne(L, ReadUshort()); }
int32_t Protocal::ReadInt(lua_State* L) { return PushOne(L, ReadInt()); }
int32_t Protocal::ReadUint(lua_State* L) { return PushOne(L, ReadUint()); }
int32_t Protocal::ReadLong(lua_State* L) { return PushOne(L, ReadLong()); }
int32_t Protocal::ReadUlong(lua_State* L) { return PushOne(L, ReadUlong()); }
int32_t Protocal::ReadFloat(lua_State* L) { return PushOne(L, ReadFloat()); }
int32_t Protocal::ReadDouble(lua_State* L) { return PushOne(L, ReadDouble()); }

int32_t Protocal::ReadString(lua_State* L, int32_t len) {
    if (len < 0) throw std::out_of_range("negative string length");
    if (!Has(static_cast<size_t>(len))) throw std::out_of_range(PastEndText(static_cast<size_t>(len)));
    const uint8_t* at = g_read_msg + ReadPos();
    const char* begin = reinterpret_cast<const char*>(at);
    lua_pushlstring(L, begin, static_cast<size_t>(StringEnd(at, static_cast<size_t>(len)) - begin));
    g_read_msg_length += len;
    return 1;
}

int32_t Protocal::ReadFileHelp(lua_State* L) {
    const std::string name = ReadFileHelp();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

void Protocal::SetFileSavePath(std::string_view file_path) {
    std::optional<std::string> folder = file_path.empty() ? std::optional<std::string>(PathRoots::m_persistent_data_path)
                                                          : Util::CheckedWritablePath(file_path);
    if (!folder) {
        QLog::LogError("SetFileSavePath: refused {0}; files keep going to {1}", file_path, g_cur_savefile_path);
        return;
    }
    g_cur_savefile_path = *folder;
    std::error_code ec;
    fs::create_directories(g_cur_savefile_path, ec);
    if (ec) QLog::LogError("SetFileSavePath: could not create {0}: {1}", g_cur_savefile_path, ec.message());
}

void Protocal::SetFileSaveFormate(std::string_view cur_formate) { g_cur_savefile_format = std::string(cur_formate); }

// ---- queries ----

bool Protocal::checkFmt(std::string_view fmt) {
    int group = 0;  // bytes in the open group of 1- and 2-byte fields; 0 when none is open
    for (size_t p = 0; p < fmt.size(); ++p) {
        const char c = fmt[p];
        const int w = (c == 'C' || c == 'c') ? 1 : (c == 'H' || c == 'h') ? 2 : 0;
        if (w != 0) {
            group += w;
            if (group > 4) return false;
            if (group == 4) group = 0;
            continue;
        }
        if (group != 0 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
        if (c == 's') {
            size_t q = p + 1;
            uint64_t n = 0;
            while (q < fmt.size() && fmt[q] >= '0' && fmt[q] <= '9') {
                n = (n * 10 + static_cast<uint64_t>(fmt[q] - '0')) % 4;  // only the remainder matters
                ++q;
            }
            if (n % 4 != 0) return false;
            p = q - 1;
        }
    }
    return group == 0;
}

bool Protocal::FilterProtocol() {
    switch (g_read_msg_type) {
        case 701: case 8100: case 8101: case 8102: case 8103: case 8104: case 8105: case 8150: case 8151:
            return false;
        default:
            return true;
    }
}

// ---- Lua values ----

void Protocal::PushValue(lua_State* L, const Value& v) {
    std::visit(
        [L](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<X, std::string>)
                lua_pushlstring(L, x.data(), x.size());
            else if constexpr (std::is_same_v<X, bool>)
                lua_pushboolean(L, x ? 1 : 0);
            else
                PushNumber(L, x);
        },
        v);
}

// The buffers reach Lua as strings of all their bytes. A string set from Lua replaces the start
// of the buffer; the rest is cleared so no older bytes stay readable behind it.
namespace {

std::string_view ReplaceBuffer(uint8_t* buffer, std::string_view bytes) {
    const size_t n = std::min(bytes.size(), kMax);
    std::memcpy(buffer, bytes.data(), n);
    std::memset(buffer + n, 0, kMax - n);
    return bytes.substr(0, n);
}

}  // namespace

void Protocal::ReplaceReadBuffer(std::string_view bytes) {
    g_read_msg_size = static_cast<int32_t>(ReplaceBuffer(g_read_msg, bytes).size());
}

void Protocal::ReplaceWriteBuffer(std::string_view bytes) {
    g_write_high = std::max(g_write_high, ReplaceBuffer(g_write_msg, bytes).size());
}

std::string_view Protocal::LuaBytes(lua_State* L, int pos) { return ::LuaBytes(L, pos); }

// ---- typed layouts ----

bool Protocal::CheckLayout(std::string_view fmt, const char* letters, size_t n, uint32_t* offsets, uint32_t* widths,
                           size_t& total) {
    Plan plan;
    CompileFields(fmt, plan);
    bool match = plan.stop == PlanStop::kEnd && plan.fields.size() == n;
    uint64_t at = 0;
    for (size_t i = 0; match && i < n; ++i) {
        const FieldOp& f = plan.fields[i];
        match = f.kind == letters[i];
        offsets[i] = static_cast<uint32_t>(std::min<uint64_t>(at, kMax));
        widths[i] = f.width;
        at += f.width;
    }
    // A layout larger than a message could never be written whole.
    match = match && at <= kMax;
    total = match ? static_cast<size_t>(at) : 0;
    if (!match) {
        std::string want(letters, n);
        QLog::LogError("Protocal: format {0} does not lay out the fields {1}; its messages take the general path", fmt,
                       want);
    }
    return match;
}

uint8_t* Protocal::WriteRoom(size_t n) { return Reserve(n); }

const uint8_t* Protocal::ReadRoom(size_t n) { return Has(n) ? g_read_msg + ReadPos() : nullptr; }

std::vector<Protocal::Value>& Protocal::ReadScratch() {
    static std::vector<Value> scratch;
    return scratch;
}

void Protocal::ReadConfig() {
    m_is_check_protocol_align = false;
    ClientInfo::ReadConfigBool("is_check_protocol_align", m_is_check_protocol_align);
}
