#pragma once
#include <stdexcept>
#include <string>

namespace engine::lua {

// A Lua error raised to C++: a failed protected call (message and traceback), a chunk that did not
// compile, or a value of the wrong kind read from the stack.
class LuaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bad argument of a bound function. Thrown on the C++ side; the generated C function turns it
// into the usual "bad argument #n to 'f' (...)" Lua error once every C++ object is gone.
class LuaArgError : public LuaException {
public:
    LuaArgError(int arg, const std::string& msg) : LuaException(msg), arg_(arg) {}
    int arg() const { return arg_; }

private:
    int arg_;
};

}  // namespace engine::lua
