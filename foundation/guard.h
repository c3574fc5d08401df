#pragma once
// The client's two failure forms. Nothing may escape into the frame loop, a Lua state or a
// worker thread, yet a try block in every method hides what can really fail. So:
//
// Entry points (frame callbacks, Lua thunks, network and worker callbacks, callables handed in
// by a caller) run their body under Guard, which turns anything thrown into one error line
// through QLog and the caller's neutral answer:
//
//     return Guard(false, [&] { return Reload(); }, "xClientProxy {0} failed: {1}", "reload");
//     GuardCall([&] { StartLua(); }, "xClientProxy {0} failed: {1}", "StartLua");
//
//   The line is `format` with the given arguments followed by one more, the exception's text
//   ("unknown error" for something thrown that is not a std::exception).
//
// Inside, code checks and returns early; a failed check logs and answers in one statement:
//
//     if (!file) return Fail(std::nullopt, "Read File {0} error: {1}", path, why);
#include <concepts>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/qlog.h"

namespace guard_detail {

template <class MakeArgs>
void Report(std::string_view format, const char* what, MakeArgs&& makeArgs) noexcept {
    try {
        QLog::Args args = makeArgs();
        args.emplace_back(what != nullptr ? what : "unknown error");
        QLog::LogError(format, args);
    } catch (...) {
        // Not even the line could be made (out of memory): the neutral answer still goes back.
    }
}

}  // namespace guard_detail

// The body's answer, or `neutral` (logged) when it throws.
template <class T, class F, class... A>
    requires std::invocable<F&>
T Guard(T neutral, F&& body, std::string_view format, const A&... args) noexcept(
    std::is_nothrow_move_constructible_v<T>) {
    auto makeArgs = [&] { return QLog::Args{ToText(args)...}; };
    try {
        return body();
    } catch (const std::exception& e) {
        guard_detail::Report(format, e.what(), makeArgs);
    } catch (...) {
        guard_detail::Report(format, nullptr, makeArgs);
    }
    return neutral;
}

// Runs a body without an answer; false (logged) when it threw.
template <class F, class... A>
    requires std::invocable<F&>
bool GuardCall(F&& body, std::string_view format, const A&... args) noexcept {
    return Guard(
        false,
        [&] {
            body();
            return true;
        },
        format, args...);
}

// Logs the error line and answers `neutral`: `if (!ok) return Fail(false, "text {0}", arg);`.
template <class T, class... A>
T Fail(T neutral, std::string_view format, const A&... args) noexcept(std::is_nothrow_move_constructible_v<T>) {
    QLog::LogError(format, args...);
    return neutral;
}
