#pragma once
// A fresh walk grid per test, its log in a temp writable folder, and the error lines it raised.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"
#include "world/map_instance.h"
#include "world/walk_map_writer.h"

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        Errors().clear();
        QLog::SetErrorSink(&CaptureError);
        MapInstance::DestroyInstance();
    }
    void TearDown() override {
        MapInstance::DestroyInstance();
        QLog::SetErrorSink(nullptr);
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }

    // Every error line since the test began.
    static std::vector<std::string>& Errors() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool HasError(std::string_view part) {
        for (const std::string& e : Errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::string ClientLog() const { return testing_support::ReadFile(dir / "client.log"); }
    int LogCount(std::string_view part) const {
        const std::string log = ClientLog();
        int n = 0;
        for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size())) ++n;
        return n;
    }

    // The walk grid of a text grid (a line per y; see ZoneGridFromText).
    static MapInstance& Map(const std::vector<std::string>& rows) {
        std::string text;
        for (const std::string& r : rows) text += r + "\n";
        std::string error;
        std::optional<ByteGrid> grid = ZoneGridFromText(text, &error);
        EXPECT_TRUE(grid.has_value()) << error;
        MapInstance& map = *MapInstance::Instance();
        if (grid) map.CreateZoneInfo(grid->bytes, grid->width, grid->height);
        return map;
    }
    // An open grid of w by h cells.
    static MapInstance& Open(int w, int h) { return Map(std::vector<std::string>(h, std::string(w, '.'))); }

    // The points of a path as "(x,y) (x,y) ...".
    static std::string Text(const std::vector<AStarPoint>& points) {
        std::string s;
        for (const AStarPoint& p : points) s += (s.empty() ? "" : " ") + ("(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
        return s;
    }

    testing_support::TempDir dir;

private:
    static void CaptureError(const std::string&, const std::string& content, bool) { Errors().push_back(content); }
};
