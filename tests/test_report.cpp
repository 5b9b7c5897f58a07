// test_report.cpp: the form of the messages about files: the path as the system sees it on
// one line, counts with their digit groups, and quoted text in plain ASCII.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/report.h"

namespace {

// The line reportFile writes for path, with the reason "why".
std::string reportedLine(const std::string& path) {
    // An unnamed scratch file that the system removes once it is closed, so nothing is left on
    // disk to clean up.
    FILE* messages = std::tmpfile();
    if (!messages) return "no scratch file";
    setReportStream(messages);
    reportFile(path.c_str(), "%s", "why");
    // The reporter lets go of the stream before the fclose below; otherwise a later message could
    // be written to a closed FILE.
    setReportStream(nullptr);
    // C asks for a repositioning between writing and reading the same stream; this one also goes
    // back to the first byte.
    std::rewind(messages);
    std::string text;
    // c is an int so that a byte 0xff in the text stays distinct from EOF.
    for (int c = std::fgetc(messages); c != EOF; c = std::fgetc(messages))
        text.push_back(static_cast<char>(c));
    std::fclose(messages);
    return text;
}

TEST(Report, PathAsTheSystemSeesItOnOneLine) {
    struct Case {
        const char* what;
        std::string path;
        std::string shown;
    };
    // Some literals are split after a hex escape because the escape takes in as many hex digits as
    // follow: unsplit, the "ade" after \xa7 would become part of it. U+009B is well-formed as c2
    // 9b and is still escaped; c0 af spells '/' (0x2f) in two bytes where one is enough.
    const Case cases[] = {
        {"the viewer's separators become the system's", "/home/me\\scene\\models\\crate.jpg",
         "/home/me/scene/models/crate.jpg"},
        {"a relative path stays relative", "models/ship.obj", "models/ship.obj"},
        {"letters of other scripts stay readable",
         "fa\xc3\xa7"
         "ade \xe6\x9c\xa8.bmp",
         "fa\xc3\xa7"
         "ade \xe6\x9c\xa8.bmp"},
        {"a line end in a name cannot start a second line", "a\nb.obj", "a\\x0ab.obj"},
        {"a terminal escape is written out, not sent", "\x1b[31mred.obj", "\\x1b[31mred.obj"},
        {"a C1 control character in UTF-8 is escaped",
         "a\xc2\x9b"
         "b",
         "a\\xc2\\x9bb"},
        {"a stray continuation byte is escaped",
         "a\x80"
         "b",
         "a\\x80b"},
        {"an overlong form is escaped",
         "a\xc0\xaf"
         "b",
         "a\\xc0\\xafb"},
        {"a sequence cut at the end is escaped", "a\xe6\x9c", "a\\xe6\\x9c"},
        {"DEL is escaped",
         "a\x7f"
         "b",
         "a\\x7fb"},
        {"an empty path", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reportedLine(c.path), "qmvector: " + c.shown + ": why\n");
    }
}

TEST(Report, CountsWithDigitGroups) {
    // 999 and 1000 lie on the two sides of the first comma, 999 being the longest number with a
    // single group.
    const struct {
        uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},         {1024, "1,024"},
        {65535, "65,535"}, {1000000, "1,000,000"}, {33554432, "33,554,432"}};
    for (const auto& c : cases) EXPECT_EQ(countText(c.count), c.text) << c.count;
}

TEST(Report, QuotedTextIsPlainAsciiAndCut) {
    // The text with a zero byte needs its length given, or it would end after the a. Sixty k's fit
    // the limit exactly and get no dots; sixty-one lose one and gain "...".
    const struct {
        std::string text;
        size_t maxBytes;
        std::string quoted;
    } cases[] = {
        {"SHFT", 60, "SHFT"},
        {"\xc3\xa9", 60, "\\xc3\\xa9"},
        {std::string("a\0b", 3), 60, "a\\x00b"},
        {"tab\there", 60, "tab\\x09here"},
        {std::string(60, 'k'), 60, std::string(60, 'k')},
        {std::string(61, 'k'), 60, std::string(60, 'k') + "..."},
        {"abcdef", 3, "abc..."},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedText(c.text, c.maxBytes), c.quoted) << c.text;
}

} // namespace
