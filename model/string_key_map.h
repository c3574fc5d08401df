#pragma once
// Maps keyed by text that are looked up with string views, without making a string per lookup.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct StringKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using StringKeyMap = std::unordered_map<std::string, V, StringKeyHash, std::equal_to<>>;
