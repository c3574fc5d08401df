#include "foundation/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Each test uses its own service type so that slots never carry over between tests.
template <int N>
struct Counted : Singleton<Counted<N>> {
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> destroyed{0};
    int generation;
    Counted() : generation(++constructed) {}
    ~Counted() { ++destroyed; }
    // Tests may run repeatedly in one process: start from an empty slot.
    static void Fresh() {
        Singleton<Counted<N>>::DestroyInstance();
        constructed = 0;
        destroyed = 0;
    }
};

TEST(Singleton, RepeatedReadsGiveOneObjectMadeOnce) {
    using S = Counted<1>;
    S::Fresh();
    S* a = S::Instance();
    S* b = S::Instance();
    S* c = S::GetInstance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(S::constructed.load(), 1);
}

TEST(Singleton, GetInstanceByIndexNeverCreates) {
    using S = Counted<2>;
    S::Fresh();
    EXPECT_EQ(S::GetInstance(0), nullptr);
    EXPECT_EQ(S::GetInstance(1), nullptr);
    EXPECT_EQ(S::constructed.load(), 0);
    S* s = S::Instance();
    EXPECT_EQ(S::GetInstance(0), s);
    EXPECT_EQ(S::GetInstance(1), nullptr);
    EXPECT_EQ(S::GetInstance(-1), nullptr);
}

TEST(Singleton, DestroyThenInstanceMakesANewObject) {
    using S = Counted<3>;
    S::Fresh();
    int first = S::Instance()->generation;
    S::DestroyInstance();
    EXPECT_EQ(S::destroyed.load(), 1);  // the slot owned it
    EXPECT_EQ(S::GetInstance(0), nullptr);
    int second = S::Instance()->generation;
    EXPECT_NE(first, second);
    EXPECT_EQ(S::constructed.load(), 2);
    S::DestroyInstance();
    S::DestroyInstance();  // on an empty slot: nothing
    EXPECT_EQ(S::destroyed.load(), 2);
}

TEST(Singleton, TypesAreIndependentAndCreateInstanceIsIdempotent) {
    using A = Counted<4>;
    using B = Counted<5>;
    A::Fresh();
    B::Fresh();
    A::CreateInstance();
    A::CreateInstance();
    EXPECT_EQ(A::constructed.load(), 1);
    B* b = B::Instance();
    A::DestroyInstance();
    EXPECT_EQ(A::GetInstance(0), nullptr);
    EXPECT_EQ(B::GetInstance(0), b);
}

struct FailsOnce : Singleton<FailsOnce> {
    static inline int attempts = 0;
    FailsOnce() {
        if (++attempts == 1) throw std::runtime_error("first construction fails");
    }
};

TEST(Singleton, ThrowingConstructorLeavesTheSlotEmptyAndTheNextAccessRetries) {
    FailsOnce::DestroyInstance();
    FailsOnce::attempts = 0;
    EXPECT_THROW(FailsOnce::Instance(), std::runtime_error);
    EXPECT_EQ(FailsOnce::GetInstance(0), nullptr);
    FailsOnce* f = FailsOnce::Instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FailsOnce::attempts, 2);
    EXPECT_EQ(FailsOnce::GetInstance(0), f);
}

struct SelfReferencing : Singleton<SelfReferencing> {
    SelfReferencing() { (void)SelfReferencing::Instance(); }
};

TEST(Singleton, ConstructorAskingForItsOwnInstanceFailsInsteadOfHanging) {
    EXPECT_THROW(SelfReferencing::Instance(), std::logic_error);
    EXPECT_EQ(SelfReferencing::GetInstance(0), nullptr);
}

TEST(Singleton, ThreadsAskingAtOnceGetOneInstance) {
    using S = Counted<6>;
    S::Fresh();
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<S*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int k = 0; k < 1000; ++k) seen[i] = S::Instance();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(S::constructed.load(), 1);
    for (S* s : seen) EXPECT_EQ(s, seen[0]);
}

// The first made uses the later one in its destructor: it must go first.
struct Later : Singleton<Later> {
    static inline std::vector<const char*>* order = nullptr;
    ~Later() { order->push_back("later"); }
};
struct Earlier : Singleton<Earlier> {
    static inline std::vector<const char*>* order = nullptr;
    Earlier() { Later::Instance(); }
    ~Earlier() {
        EXPECT_NE(Later::GetInstance(0), nullptr);
        order->push_back("earlier");
    }
};

TEST(Singleton, DestroyAllEndsEveryInstanceTheLastMadeFirst) {
    std::vector<const char*> order;
    Earlier::order = Later::order = &order;
    Earlier::Instance();  // its constructor makes Later, which is finished first
    SingletonRegistry::DestroyAll();
    EXPECT_EQ(order, (std::vector<const char*>{"earlier", "later"}));
    EXPECT_EQ(Earlier::GetInstance(0), nullptr);
    EXPECT_EQ(Later::GetInstance(0), nullptr);
    SingletonRegistry::DestroyAll();  // nothing left: nothing happens
    EXPECT_EQ(order.size(), 2u);
}

}  // namespace
