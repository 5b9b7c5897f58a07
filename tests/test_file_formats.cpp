// test_file_formats.cpp: the one list of the formats the programs read (platform/
// file_formats.h) against the readers and assimp, and against what the viewer's --help and
// the README's table of formats name.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "assets/assimp_reader.h"
#include "platform/file_formats.h"
#include "test_util.h"

namespace {

std::set<std::string> extensionsOf(const FileFormat* begin, const FileFormat* end,
                                   bool namedOnly = false) {
    std::set<std::string> out;
    for (const FileFormat* f = begin; f != end; ++f) {
        if (namedOnly && !f->named) continue;
        std::istringstream words(f->extensions);
        for (std::string e; words >> e;) out.insert(e);
    }
    return out;
}

template <size_t N>
std::set<std::string> extensionsOf(const FileFormat (&t)[N], bool named = false) {
    return extensionsOf(t, t + N, named);
}

// The words ".ext" of a text, without the dot; "mesh.xml" stays whole.
std::set<std::string> dottedWords(const std::string& text) {
    std::set<std::string> out;
    const std::regex word(R"((^|[\s(`/,])\.([a-z0-9]+(\.[a-z0-9]+)?))");
    for (std::sregex_iterator i(text.begin(), text.end(), word), end; i != end; ++i)
        out.insert((*i)[2]);
    return out;
}

// The text with every run of blanks and line ends made one blank.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

// The paragraph of text that begins a line with start, up to the next empty line.
std::string paragraph(const std::string& text, const std::string& start) {
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    const size_t end = text.find("\n\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(FileFormats, EveryListedModelExtensionHasItsReader) {
    std::set<std::string> seen;
    for (const FileFormat& f : kModelFormats) {
        std::istringstream words(f.extensions);
        for (std::string e; words >> e;) {
            SCOPED_TRACE(e);
            EXPECT_TRUE(seen.insert(e).second) << "listed twice";
            // OBJ and MS3D have the viewer's own readers; the importer takes every other,
            // in either case of letters.
            if (e == "obj" || e == "ms3d") continue;
            std::string upper = e;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(isAssimpModelName("dir/model." + e));
            EXPECT_TRUE(isAssimpModelName("dir/MODEL." + upper));
        }
    }
}

TEST(FileFormats, TheListHoldsEveryFormatAssimpReads) {
    Assimp::Importer importer;
    std::string list; // "*.3d;*.3ds;..."
    importer.GetExtensionList(list);
    const std::set<std::string> listed = extensionsOf(kModelFormats);
    std::istringstream items(list);
    size_t count = 0;
    for (std::string item; std::getline(items, item, ';'); ++count) {
        ASSERT_EQ(item.rfind("*.", 0), 0u) << item;
        EXPECT_TRUE(listed.count(item.substr(2))) << item << " is read but not listed";
    }
    EXPECT_GT(count, 40u);
    EXPECT_EQ(listed.size(), count) << "the list names an extension assimp does not read";
}

TEST(FileFormats, ViewerHelpNamesTheListedFormats) {
    const std::string dir = testutil::makeTempDir();
    const testutil::RunResult r = testutil::runCommand("'" QMV_SCRIPT_BINARY "' --help > '" + dir +
                                                           "/out.txt' 2> '" + dir + "/err.txt'",
                                                       dir + "/out.txt", dir + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string models = paragraph(r.out, "Models (");
    const std::string textures = paragraph(r.out, "Textures:");
    ASSERT_FALSE(models.empty()) << r.out;
    ASSERT_FALSE(textures.empty()) << r.out;
    EXPECT_EQ(dottedWords(models), extensionsOf(kModelFormats)) << models;
    EXPECT_EQ(dottedWords(textures), extensionsOf(kTextureFormats)) << textures;
    for (const FileFormat& f : kModelFormats)
        if (f.named) {
            EXPECT_NE(oneLine(models).find(f.name), std::string::npos) << f.name;
        }
    for (const FileFormat& f : kTextureFormats)
        EXPECT_NE(textures.find(f.name), std::string::npos) << f.name;
    // The help's lines fit a terminal of 80 columns, so help2man keeps them as they are.
    std::istringstream lines(models + "\n" + textures);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(FileFormats, ReadmeTableNamesTheListedFormats) {
    const std::string readme = testutil::readFile(std::string(QMV_SOURCE_DIR) + "/README.md");
    const size_t at = readme.find("\n## Formats\n");
    ASSERT_NE(at, std::string::npos);
    const size_t end = readme.find("\n## ", at + 1);
    std::istringstream section(readme.substr(at, end - at));
    std::string table; // the rows of the section's table
    std::string files; // their column of extensions
    for (std::string line; std::getline(section, line);) {
        if (line.rfind("|", 0) != 0) continue;
        table += line + "\n";
        const size_t second = line.find('|', 1), third = line.find('|', second + 1);
        if (third != std::string::npos) files += line.substr(second, third - second) + "\n";
    }
    // The table names the formats the help names, by their names and extensions, and the
    // rest as assimp's.
    std::set<std::string> expected = extensionsOf(kModelFormats, true);
    for (const std::string& e : extensionsOf(kTextureFormats)) expected.insert(e);
    EXPECT_EQ(dottedWords(files), expected) << files;
    for (const FileFormat& f : kModelFormats)
        if (f.named) {
            EXPECT_NE(table.find(f.name), std::string::npos) << f.name;
        }
    for (const FileFormat& f : kTextureFormats)
        EXPECT_NE(table.find(f.name), std::string::npos) << f.name;
    EXPECT_NE(table.find("every other format assimp"), std::string::npos) << table;
}

} // namespace
