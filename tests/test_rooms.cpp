// test_rooms.cpp: the three programs' rooms stand side by side on the core: the command line
// (render/) includes the library's public header, the platform layer and its own files only,
// so that whatever it does, a program on the library can do; the viewer (app/) and the
// library (api/) include neither each other nor the command line; the core and the rooms
// under it include no program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every quoted include of the .cpp and .h files of a folder of the checkout, as "file: include".
std::vector<std::string> includesOf(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(QMV_SOURCE_DIR "/" + folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 3 ||
            (name.substr(name.size() - 2) != ".h" && name.substr(name.size() - 4) != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("#include \"");
            if (at != 0) continue;
            const size_t end = line.find('"', 10);
            found.push_back(folder + "/" + name + ": " + line.substr(10, end - 10));
        }
    }
    return found;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

TEST(Rooms, TheCommandLineStandsOnThePublicHeaderAlone) {
    const std::vector<std::string> includes = includesOf("render");
    ASSERT_FALSE(includes.empty());
    for (const std::string& line : includes) {
        const std::string header = line.substr(line.find(": ") + 2);
        EXPECT_TRUE(header == "qmvector/qmvector.h" || startsWith(header, "platform/") ||
                    startsWith(header, "render/"))
            << line;
    }
}

TEST(Rooms, NoRoomIncludesAProgramAbove) {
    struct Room {
        const char* folder;
        std::vector<std::string> refused; // include prefixes the room may not use
    } rooms[] = {
        {"app", {"render/", "api/"}},
        {"api", {"render/", "app/"}},
        {"core", {"render/", "app/", "api/"}},
        {"exact", {"render/", "app/", "api/", "core/"}},
        {"svg", {"render/", "app/", "api/", "core/", "exact/"}},
        {"raster", {"render/", "app/", "api/", "core/"}},
        {"anim", {"render/", "app/", "api/", "core/"}},
        {"assets", {"render/", "app/", "api/", "core/"}},
        {"platform", {"render/", "app/", "api/", "core/"}},
        {"bench", {"render/", "app/", "api/"}},
        {"fuzz", {"render/", "app/", "api/"}},
    };
    for (const Room& room : rooms)
        for (const std::string& line : includesOf(room.folder)) {
            const std::string header = line.substr(line.find(": ") + 2);
            for (const std::string& prefix : room.refused)
                EXPECT_FALSE(startsWith(header, prefix)) << line;
        }
}
