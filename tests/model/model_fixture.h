#pragma once
// A player on the manual clock with the client log in a fresh folder, for the model managers.
#include <gtest/gtest.h>

#include <string>

#include "engine/player.h"
#include "engine/time.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
    }
    void TearDown() override {
        player.Shutdown();
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }

    // Moves the real-time clock to t seconds since start and steps one frame.
    void At(double t) { player.Tick(t - engine::Time::realtimeSinceStartup()); }
    // The client log so far.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(dir / "client.log");
        QLog::OpenLog(0);
        return text;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    engine::Player player;
};
