// Every test of the whole client starts from the client as the composition root installs it, so
// a test that swaps a table entry leaves nothing behind for the next one.
#include <gtest/gtest.h>

#include "client/client_install.h"

namespace {

class InstallEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { client::Install(); }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new InstallEachTest);
    return true;
}();

}  // namespace
