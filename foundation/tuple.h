#pragma once
// Mutable record of three values. It has no equality of its own; callers that share one hold it
// by pointer.

#include <utility>

template <class T1, class T2, class T3>
class Tuple {
public:
    Tuple(T1 item1, T2 item2, T3 item3)
        : Item1(std::move(item1)), Item2(std::move(item2)), Item3(std::move(item3)) {}

    T1 Item1;
    T2 Item2;
    T3 Item3;
};
