// Every test of the whole client starts from the client as the composition root installs it, so
// a test that swaps a table entry leaves nothing behind for the next one, and ends with every
// service gone, so the next one makes its own.
#include <gtest/gtest.h>

#include "client/client_install.h"
#include "foundation/singleton.h"

namespace {

class InstallEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { client::Install(); }
    void OnTestEnd(const ::testing::TestInfo&) override { SingletonRegistry::DestroyAll(); }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new InstallEachTest);
    return true;
}();

}  // namespace
