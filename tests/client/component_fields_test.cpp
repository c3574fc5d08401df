// The client's component types as the packing tool sees them: each one that reads template
// fields names them, so a misspelt field is refused when the template is packed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "engine/assets/component_registry.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

using engine::ComponentRegistry;

// Offenders are gathered into three lists before anything is checked, so one run names all of them
// instead of stopping at the first.
TEST(ComponentFields, EveryTypeThatReadsFieldsDeclaresThemAndNoOtherDoes) {
    client::RegisterComponentTypes();
    const std::vector<std::string> names = ComponentRegistry::Names();
    // Guards the checks below: with an empty registry the loop would run zero times and the three
    // lists would pass without testing anything.
    ASSERT_GT(names.size(), 50u);
    std::vector<std::string> undeclared, declaredWithoutReader, repeated;
    for (const std::string& type : names) {
        // Null and an empty list differ here: a type that reads fields fails on either, while a
        // type that reads none fails on any non-null list, even an empty one.
        const std::vector<std::string>* fields = ComponentRegistry::DeclaredFields(type);
        if (ComponentRegistry::TakesFields(type) && (fields == nullptr || fields->empty())) undeclared.push_back(type);
        if (!ComponentRegistry::TakesFields(type) && fields != nullptr) declaredWithoutReader.push_back(type);
        // The set drops duplicates, so a list such as {"a", "b", "a"} gives 2 against 3 and is
        // reported.
        if (fields != nullptr && std::set<std::string>(fields->begin(), fields->end()).size() != fields->size())
            repeated.push_back(type);
    }
    EXPECT_TRUE(undeclared.empty()) << "read fields but declare none: " << ::testing::PrintToString(undeclared);
    EXPECT_TRUE(declaredWithoutReader.empty()) << "declare fields but read none: " << ::testing::PrintToString(declaredWithoutReader);
    EXPECT_TRUE(repeated.empty()) << "declare a field twice: " << ::testing::PrintToString(repeated);
}

// One object with one component under a root, packed as a template of its own bundle.
int PackTemplate(const std::string& type, const std::string& fields, std::string& err, std::filesystem::path& file) {
    testing_support::TempDir dir;
    // Handed back so the caller can build the path expected in the error text; it is set before
    // the packing runs, so it holds on failure too.
    file = dir.path() / "view.json";
    // Both strings are pasted in unescaped: type must be plain text and fields a complete JSON
    // object. MeshRenderer with {"bones": []} becomes a component of the object "part", whose path
    // in messages is root/part.
    testing_support::WriteFile(file, R"({"name": "root", "children": [{"name": "part", "components": [{"type": ")" + type +
                                         R"(", "fields": )" + fields + "}]}]}");
    testing_support::WriteFile(dir.path() / "bundle.json",
                               R"({"name": "view", "main": "view", "assets": [{"type": "template", "name": "view", "file": "view.json"}]})");
    std::ostringstream out, e;
    const int rc = xpack::Run({"bundle", "--source", dir.str(), "--description", (dir.path() / "bundle.json").string(), "--out",
                               (dir.path() / "out").string()},
                              out, e);
    // Only the error stream goes back to the caller; what was written to out is dropped.
    err = e.str();
    return rc;
}

TEST(ComponentFields, XpackRefusesAFieldTheTypeDoesNotReadWithTheTemplateAndObject) {
    client::RegisterComponentTypes();
    // This setting outlives the call, so it is switched off again at the end. The loop uses EXPECT
    // checks, which do not return early; an ASSERT there could leave it on for later tests.
    xpack::SetComponentTypeCheck(true);
    const struct {
        const char* type;
        const char* fields;
        const char* unknown;  // null: the fields are the type's own and pack
    } cases[] = {
        {"ParticleSystem", R"({"loop": true, "rateOverTime": 4, "bursts": [{"time": 0, "count": 3}]})", nullptr},
        {"ParticleSystem", R"({"loop": true, "startSpeed": 2})", "startSpeed"},
        {"SkinnedMeshRenderer", R"({"materials": [], "receiveShadows": false, "updateWhenOffscreen": true})", nullptr},
        {"SkinnedMeshRenderer", R"({"receiveShadow": false})", "receiveShadow"},
        {"MeshRenderer", R"({"bones": []})", "bones"},
        {"UILib.VerticalLayoutGroup", R"({"padding": [1, 2, 3, 4], "spacing": 4, "childControlHeight": true})", nullptr},
        {"UILib.VerticalLayoutGroup", R"({"spacing": 4, "cellSize": [10, 10]})", "cellSize"},
        {"UILib.ScrollRect", R"({"vertical": true, "m_NeedExtend": true})", nullptr},
        {"UIVirtualList", R"({"cellWidth": 10, "cellHieght": 10})", "cellHieght"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.fields);
        std::string err;
        std::filesystem::path file;
        const int rc = PackTemplate(c.type, c.fields, err, file);
        if (c.unknown == nullptr) {
            EXPECT_EQ(rc, 0) << err;
            continue;
        }
        EXPECT_EQ(rc, 2);
        // Searches for a part of the text, so other output may surround it. For {"loop": true,
        // "startSpeed": 2} it must name startSpeed, along with the file, the object path and the
        // component type.
        EXPECT_NE(err.find("template \"" + file.string() + "\": object \"root/part\": unknown field \"" + c.unknown +
                           "\" of component \"" + c.type + "\""),
                  std::string::npos)
            << err;
    }
    xpack::SetComponentTypeCheck(false);
}

}  // namespace
