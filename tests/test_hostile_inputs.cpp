// Hostile and faulty input, each case under a limit of time and memory set here: closed
// standard descriptors, files that would make a decoder or the importer run without bound,
// geometry no frame can hold, look-alikes of the outputs' hidden names, signals during a
// write. Each case ends in seconds with its one line or its drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// After <cstddef> and <cstdio>: the header uses size_t and FILE without including them.
#include <jpeglib.h>

#include "assets/image_readers.h"
#include "assets/texture_cache.h"
#include "bmp_builder.h"
#include "bounded_run.h"
#include "core/mesh_loader.h"
#include "core/output_checks.h"
#include "core/output_files.h"
#include "core/world.h"
#include "platform/file_io.h"
#include "platform/held_files.h"
#include "platform/report.h"
#include "platform/standard_descriptors.h"
#include "test_util.h"

namespace {

// How often text occurs in said.
size_t occurrences(const std::string& said, const std::string& text) {
    size_t n = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
}

// One model loaded in a bounded child: whether it loaded, what the load said on the report
// stream, and how the child ended.
struct Load {
    boundedrun::Outcome outcome;
    bool loaded = false;
    std::string said;
};

// Loads the model at path at its own size, as a scene object at the origin, into a mesh and a
// texture cache kept for the process (a forked child's own copy): 1 when loaded.
int loadAtItsOwnSize(const std::string& path, const LoadOptions& options) {
    static TextureCache textures;
    createTextureCache(textures);
    static Mesh mesh;
    SceneObject object{};
    object.scale = 1.0f;
    int32_t count = 0;
    return loadMesh(mesh, textures, "", path, object, 0xFF000000u, count, options);
}

Load loadBounded(const std::string& path, const LoadOptions& options, unsigned seconds,
                 size_t megabytes) {
    const std::string saidPath = testutil::makeTempDir() + "/said.txt";
    Load l;
    l.outcome = boundedrun::run(
        [&] {
            FILE* said = std::fopen(saidPath.c_str(), "w");
            if (!said) return 2;
            setReportStream(said);
            const int ok = loadAtItsOwnSize(path, options);
            std::fclose(said);
            return ok ? 0 : 1;
        },
        seconds, megabytes);
    l.loaded = l.outcome.exited && l.outcome.code == 0;
    l.said = testutil::readFile(saidPath);
    return l;
}

// One triangle's three corners as the bytes of a glTF buffer, in base64: (0,0,0), (1,0,0),
// (0,1,0) as little-endian floats (1.0f is 00 00 80 3F).
const char* kTriangleBase64 = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";

// A glTF of the nodes given (each a JSON object) whose one mesh is that triangle, its buffer
// at uri.
std::string gltfWith(const std::vector<std::string>& nodes, const std::string& uri) {
    std::string text = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                       "\"nodes\":[";
    for (size_t i = 0; i < nodes.size(); ++i) text += (i ? "," : "") + nodes[i];
    text += "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
            "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,"
            "\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[1,1,0]}],"
            "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
            "\"buffers\":[{\"byteLength\":36,\"uri\":\"" +
            uri + "\"}]}";
    return text;
}

std::string embeddedTriangle() {
    return std::string("data:application/octet-stream;base64,") + kTriangleBase64;
}

// A progressive JPEG of a gradient, w x h, in libjpeg's simple progression (ten scans).
std::string progressiveJpeg(int w, int h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &bytes, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = static_cast<unsigned char>(x);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>(c.next_scanline);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(x ^ int(c.next_scanline));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(bytes), size);
    std::free(bytes);
    return out;
}

// The same file with its last scan (and the tables written just before it) repeated until the
// file holds scans in all: a valid start, then a pass over the picture for each repeat.
std::string withRepeatedLastScan(const std::string& jpeg, int scans) {
    // The segments' starts: a marker's length follows it, except in a scan's entropy data,
    // which runs to the next marker that is not a stuffed byte or a restart.
    std::vector<std::pair<size_t, unsigned char>> markers;
    size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        const unsigned char m = static_cast<unsigned char>(jpeg[at + 1]);
        markers.emplace_back(at, m);
        if (m == 0xD9 || at + 4 > jpeg.size()) break;
        const size_t length = size_t(static_cast<unsigned char>(jpeg[at + 2])) << 8 |
                              static_cast<unsigned char>(jpeg[at + 3]);
        at += 2 + length;
        if (m != 0xDA) continue;
        while (at + 1 < jpeg.size()) {
            const unsigned char next = static_cast<unsigned char>(jpeg[at + 1]);
            if (static_cast<unsigned char>(jpeg[at]) == 0xFF && next != 0 &&
                (next < 0xD0 || next > 0xD7))
                break;
            ++at;
        }
    }
    size_t eoi = 0, lastScan = 0, scanCount = 0;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].second == 0xD9) eoi = markers[i].first;
        if (markers[i].second != 0xDA) continue;
        ++scanCount;
        lastScan = i;
        while (lastScan > 0 && markers[lastScan - 1].second == 0xC4) --lastScan;
    }
    const size_t from = markers[lastScan].first;
    const std::string repeated = jpeg.substr(from, eoi - from);
    std::string out = jpeg.substr(0, eoi);
    for (size_t n = scanCount; n < size_t(scans); ++n) out += repeated;
    return out + jpeg.substr(eoi);
}

// Whether fd is open on /dev/null.
bool onDevNull(int fd) {
    struct stat st, null;
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

TEST(HostileInputs, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    // Each subset of the three closed: the next file opened must never take 0, 1 or 2, and
    // the closed ones must be /dev/null afterwards.
    for (int closed = 1; closed < 8; ++closed) {
        const boundedrun::Outcome o = boundedrun::run(
            [closed] {
                for (int fd = 0; fd <= 2; ++fd)
                    if (closed & (1 << fd)) close(fd);
                if (ensureStandardDescriptors() != 1) return 1;
                for (int fd = 0; fd <= 2; ++fd)
                    if ((closed & (1 << fd)) && !onDevNull(fd)) return 2;
                const int next = open("/proc/self/stat", O_RDONLY);
                return next > 2 ? 0 : 3;
            },
            10, 256);
        EXPECT_TRUE(o.exited) << "closed set " << closed;
        EXPECT_EQ(o.code, 0) << "closed set " << closed;
    }
}

TEST(HostileInputs, ScriptRunsWithClosedDescriptorsHoldThemOnDevNull) {
    // A shot written through /proc/self/fd/N reaches descriptor N as the program holds it:
    // /dev/null once the program has opened it there, nothing (the shot fails, status 3) if
    // the descriptor were still closed, or the file that took its number. Each run also
    // writes a real shot, which must stay a PNG with no message in it.
    const std::string dir = testutil::makeTempDir();
    struct Case {
        const char* redirect;
        int fd;
    } cases[] = {{"2>&-", 2}, {">&- 2>/dev/null", 1}, {"<&- 2>/dev/null", 0}, {">&- 2>&- <&-", 2}};
    for (const Case& c : cases) {
        testutil::writeFile(dir + "/script.txt", "frames 1\nshot /proc/self/fd/" +
                                                     std::to_string(c.fd) + "\nshot shot.png\n");
        const boundedrun::Outcome o = boundedrun::runCommand(
            "cd '" + dir + "' && exec '" QMV_SCRIPT_BINARY "' script.txt " + c.redirect, 60, 1024);
        ASSERT_TRUE(o.exited) << c.redirect;
        EXPECT_EQ(o.code, 0) << c.redirect;
        const std::string png = testutil::readFile(dir + "/shot.png");
        ASSERT_GE(png.size(), 8u) << c.redirect;
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.find("qmvector"), std::string::npos);
    }
}

TEST(HostileInputs, GltfFilesThatWouldRunWithoutBoundAreStoppedWithOneLine) {
    const std::string dir = testutil::makeTempDir();
    // 40 nodes each naming the next twice: 2^40 node instances for an importer that expands
    // every reference.
    std::vector<std::string> graph;
    for (int i = 0; i < 39; ++i)
        graph.push_back("{\"children\":[" + std::to_string(i + 1) + "," + std::to_string(i + 1) +
                        "]}");
    graph.push_back("{\"mesh\":0}");
    testutil::writeFile(dir + "/graph.gltf", gltfWith(graph, embeddedTriangle()));
    // 1,100 nodes in a chain, the triangle at the top and at the bottom: the top one is drawn,
    // the levels past 1,000 are left out and said once.
    std::vector<std::string> chain;
    for (int i = 0; i < 1099; ++i)
        chain.push_back(std::string("{") + (i == 0 ? "\"mesh\":0," : "") + "\"children\":[" +
                        std::to_string(i + 1) + "]}");
    chain.push_back("{\"mesh\":0}");
    testutil::writeFile(dir + "/deep.gltf", gltfWith(chain, embeddedTriangle()));
    // A buffer that is a FIFO with no writer: opening it to read would wait for ever.
    ASSERT_EQ(mkfifo((dir + "/fifo.bin").c_str(), 0600), 0);
    testutil::writeFile(dir + "/fifo.gltf", gltfWith({"{\"mesh\":0}"}, "fifo.bin"));
    // A device, reached through a link beside the model (the importer takes a buffer's uri in
    // the model's folder).
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.bin").c_str()), 0);
    testutil::writeFile(dir + "/device.gltf", gltfWith({"{\"mesh\":0}"}, "zero.bin"));

    LoadOptions tight;
    tight.importSeconds = 20;
    tight.importMegabytes = 256;
    struct Case {
        const char* what;
        const char* file;
        bool loads;
        const char* line; // the one line the load says (occurring exactly once)
        double seconds;   // the most the load may take
    } cases[] = {
        {"a node graph that doubles at every level", "graph.gltf", false,
         "the importer needed more than 256 MiB of memory and was stopped", 15},
        {"nodes deeper than the limit", "deep.gltf", true,
         "nodes more than 1000 levels deep are left out (not drawn)", 15},
        {"a buffer that is a FIFO", "fifo.gltf", false, "fifo.bin: not a regular file", 5},
        {"a buffer that is a device", "device.gltf", false, "zero.bin: not a regular file", 5},
    };
    for (const Case& c : cases) {
        const Load l = loadBounded(dir + "/" + c.file, tight, 40, 2048);
        EXPECT_TRUE(l.outcome.exited) << c.what << ": signal " << l.outcome.signal;
        EXPECT_EQ(l.loaded, c.loads) << c.what << "\n" << l.said;
        EXPECT_EQ(occurrences(l.said, c.line), 1u) << c.what << "\n" << l.said;
        EXPECT_EQ(occurrences(l.said, "\n"), 1u) << c.what << "\n" << l.said;
        EXPECT_LT(l.outcome.seconds, c.seconds) << c.what;
    }
}

TEST(HostileInputs, EachWorldLoadsUnderItsOwnLimits) {
    // A PLY header that never ends keeps the importer waiting: each world's own time limit
    // stops it, and survives the world being emptied.
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/endless.ply", "ply\nformat ascii 1.0\nelement vertex 3\n");
    const std::unique_ptr<World> a(new World()), b(new World());
    resetWorld(*a);
    resetWorld(*b);
    a->load.importSeconds = 1;
    b->load.importSeconds = 2;
    resetWorld(*b);
    for (World* w : {a.get(), b.get()}) {
        const std::string saidPath = dir + "/said.txt";
        const boundedrun::Outcome o = boundedrun::run(
            [&] {
                FILE* said = std::fopen(saidPath.c_str(), "w");
                setReportStream(said);
                const int ok = addWorldMesh(*w, (dir + "/endless.ply").c_str(), 1.0f);
                std::fclose(said);
                return ok;
            },
            20, 1024);
        const std::string said = testutil::readFile(saidPath);
        EXPECT_TRUE(o.exited && o.code == 0) << said;
        const std::string line =
            "the importer took more than " + std::to_string(w->load.importSeconds) + " seconds";
        EXPECT_EQ(occurrences(said, line), 1u) << said;
        EXPECT_LT(o.seconds, w->load.importSeconds + 3.0);
    }
}

TEST(HostileInputs, EveryFileTheImporterReadsIsARecordedInput) {
    const std::string model = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf";
    if (!std::filesystem::exists(model)) GTEST_SKIP() << "assimp-testmodels is not installed";
    // The buffer is read by the importer's child: its name reaches the run's inputs all the
    // same, so no output may replace it.
    InputFiles inputs;
    recordInputs(inputs);
    const int ok = loadAtItsOwnSize(model, LoadOptions{});
    stopInputs();
    ASSERT_EQ(ok, 1);
    OutputFile buffer;
    std::string reason, input;
    ASSERT_EQ(placeOutput(model.substr(0, model.rfind('/')) + "/BoxTextured0.bin", buffer, reason),
              1);
    EXPECT_EQ(outputIsInput(inputs, buffer, input), 1);
    OutputFile gltf;
    ASSERT_EQ(placeOutput(model, gltf, reason), 1);
    EXPECT_EQ(outputIsInput(inputs, gltf, input), 1);
}

TEST(HostileInputs, AProgressiveJpegOfRepeatedScansIsStoppedAtTheScanLimit) {
    const std::string dir = testutil::makeTempDir();
    const std::string plain = progressiveJpeg(512, 512);
    testutil::writeFile(dir + "/plain.jpg", plain);
    // 300 scans: each a pass over the picture past the ten of a real progression.
    testutil::writeFile(dir + "/scans.jpg", withRepeatedLastScan(plain, 300));
    struct Case {
        const char* file;
        int decoded;
        const char* line; // "" for none
    } cases[] = {
        {"plain.jpg", 1, ""},
        {"scans.jpg", 0, "scans.jpg: more than 100 scans in a progressive JPEG file"},
    };
    for (const Case& c : cases) {
        const std::string saidPath = dir + "/said.txt";
        const std::string path = dir + "/" + c.file;
        const boundedrun::Outcome o = boundedrun::run(
            [&] {
                FILE* said = std::fopen(saidPath.c_str(), "w");
                setReportStream(said);
                Image image;
                const int ok = readJpeg(image, path.c_str());
                std::fclose(said);
                return ok == 1 && image.width == 512 ? 1 : 0;
            },
            30, 1024);
        const std::string said = testutil::readFile(saidPath);
        ASSERT_TRUE(o.exited) << c.file << ": signal " << o.signal;
        EXPECT_EQ(o.code, c.decoded) << c.file << "\n" << said;
        EXPECT_EQ(occurrences(said, "\n"), c.line[0] ? 1u : 0u) << c.file << "\n" << said;
        if (c.line[0]) {
            EXPECT_EQ(occurrences(said, c.line), 1u) << said;
        }
        EXPECT_LT(o.seconds, 10.0) << c.file;
    }
    // The same bound for a picture a model embeds.
    const std::string scans = withRepeatedLastScan(plain, 300);
    Image image;
    std::string reason;
    EXPECT_EQ(decodeImageBytes(reinterpret_cast<const unsigned char*>(scans.data()), scans.size(),
                               image, reason),
              0);
    EXPECT_NE(reason.find("more than 100 scans"), std::string::npos) << reason;
}

TEST(HostileInputs, ModelsWithNoVertexAFrameCanHoldAreRefusedInOneLine) {
    const std::string dir = testutil::makeTempDir();
    // Three corners each, every one unusable, but for the last file: one usable corner is
    // enough to draw (the others become 0, as before). 1e19 is within the bound, 2e19 past it
    // (the bound is sqrt(FLT_MAX / 3), about 1.06e19).
    struct Case {
        const char* file;
        const char* corners;
        bool loads;
    } cases[] = {
        {"nan.obj", "v nan nan nan\nv nan 0 0\nv 0 0 nan\n", false},
        {"inf.obj", "v inf 0 0\nv 0 -inf 0\nv 0 0 inf\n", false},
        {"huge.obj", "v 3e38 0 0\nv 0 3e38 0\nv 0 0 -3e38\n", false},
        {"past.obj", "v 2e19 0 0\nv 0 2e19 0\nv 0 0 2e19\n", false},
        {"within.obj", "v 1e19 0 0\nv 0 1e19 0\nv 0 0 1e19\n", true},
        {"one.obj", "v nan 0 0\nv 0 inf 0\nv 0 0 1\n", true},
    };
    for (const Case& c : cases) {
        testutil::writeFile(dir + "/" + c.file, std::string(c.corners) + "f 1 2 3\n");
        const Load l = loadBounded(dir + "/" + c.file, LoadOptions{}, 20, 512);
        EXPECT_TRUE(l.outcome.exited) << c.file;
        EXPECT_EQ(l.loaded, c.loads) << c.file << "\n" << l.said;
        const std::string line = std::string(c.file) + ": no vertex a frame can hold";
        EXPECT_EQ(occurrences(l.said, line), c.loads ? 0u : 1u) << c.file << "\n" << l.said;
        EXPECT_EQ(occurrences(l.said, "\n"), c.loads ? 0u : 1u) << c.file << "\n" << l.said;
    }
    // qmvector-render ends with status 1 on such a model, and its one line names it.
    const testutil::RunResult r = testutil::runRender(dir, {dir + "/nan.obj", "-o", "nan.svg"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("nan.obj: no vertex a frame can hold"), std::string::npos) << r.err;
    EXPECT_FALSE(testutil::fileExists(dir + "/nan.svg"));
}

TEST(HostileInputs, MapsOutsideTheModelsFolderAreSaidWhenAsked) {
    const std::string dir = testutil::makeTempDir();
    std::filesystem::create_directory(dir + "/model");
    std::filesystem::create_directory(dir + "/model/maps");
    testutil::writeFile(dir + "/model/box.obj",
                        "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"
                        "usemtl b\nf 1 2 3\nusemtl c\nf 1 2 3\nusemtl d\nf 1 2 3\n");
    // a climbs out, b is absolute, c climbs and comes back in, d stays in; a's name again in
    // e is said once.
    testutil::writeFile(dir + "/model/box.mtl", "newmtl a\nmap_Kd ../up.bmp\n"
                                                "newmtl b\nmap_Kd /etc/x.bmp\n"
                                                "newmtl c\nmap_Kd maps/../in.bmp\n"
                                                "newmtl d\nmap_Kd maps/in.bmp\n"
                                                "newmtl e\nmap_Kd ../up.bmp\n");
    for (const bool asked : {false, true}) {
        LoadOptions options;
        options.sayMapsOutsideFolder = asked;
        const Load l = loadBounded(dir + "/model/box.obj", options, 20, 512);
        EXPECT_TRUE(l.loaded) << l.said;
        EXPECT_EQ(occurrences(l.said, "names a texture outside its folder: ../up.bmp"),
                  asked ? 1u : 0u)
            << l.said;
        EXPECT_EQ(occurrences(l.said, "names a texture outside its folder: /etc/x.bmp"),
                  asked ? 1u : 0u)
            << l.said;
        EXPECT_EQ(occurrences(l.said, "outside its folder"), asked ? 2u : 0u) << l.said;
    }
}

// The process ids below the system's limit, from /proc.
long processIdLimit() {
    long limit = 4194304;
    FILE* f = std::fopen("/proc/sys/kernel/pid_max", "r");
    if (f) {
        if (std::fscanf(f, "%ld", &limit) != 1) limit = 4194304;
        std::fclose(f);
    }
    return limit;
}

long goneProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(HostileInputs, TheSweepRemovesOnlyExactlyTheHiddenNamesARunMakes) {
    const std::string dir = testutil::makeTempDir();
    const std::string gone = std::to_string(goneProcessId());
    const std::string never = std::to_string(processIdLimit()); // no process can have it
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".out.svg.qmvector-render-" + gone + "-aZ09xY", true},
        {".notes.qmvector-render-" + gone + "-EEEEEE", true}, // any output's name
        {".notes.qmvector-render-" + never + "-EEEEEE", false},
        {".notes.qmvector-render-" + gone + "-EEEEE", false},   // five
        {".notes.qmvector-render-" + gone + "-EEEEEEE", false}, // seven
        {".notes.qmvector-render-" + gone + "-EEE_EE", false},
        {".notes.qmvector-render-" + gone + "-EEEEEE.bak", false},
        {".notes.qmvector-render-0" + gone + "-EEEEEE", false},
        {".notes.qmvector-render-" + gone + "-1-EEEEEE", false},
        {".notes.qmvector-render--EEEEEE", false},
        {"notes.qmvector-render-" + gone + "-EEEEEE", false},
        {"..qmvector-render-" + gone + "-EEEEEE", false},
        {".notes.qmvector-renderer-" + gone + "-EEEEEE", false},
        {".notes.qmvector-render-" + std::to_string(getpid()) + "-EEEEEE", false}, // alive
    };
    if (processIdLimit() <= 999999)
        cases[2].name = ".notes.qmvector-render-999999-EEEEEE"; // the form a user met
    for (const Case& c : cases) testutil::writeFile(dir + "/" + c.name, "a user's notes");
    // A look-alike with a second name, and one of another user's: not provably the run's.
    const std::string linked = ".a.qmvector-render-" + gone + "-LINKED";
    testutil::writeFile(dir + "/" + linked, "notes");
    ASSERT_EQ(link((dir + "/" + linked).c_str(), (dir + "/notes-link").c_str()), 0);
    const std::string other = ".b.qmvector-render-" + gone + "-OTHERS";
    testutil::writeFile(dir + "/" + other, "notes");
    const bool chowned = geteuid() == 0 && chown((dir + "/" + other).c_str(), 65534, 65534) == 0;

    OutputRun run;
    removeStaleOutputs(run, dir + "/out.svg");
    for (const Case& c : cases)
        EXPECT_EQ(!testutil::fileExists(dir + "/" + c.name), c.removed) << c.name;
    EXPECT_TRUE(testutil::fileExists(dir + "/" + linked));
    if (chowned) {
        EXPECT_TRUE(testutil::fileExists(dir + "/" + other));
    }
}

TEST(HostileInputs, AReplacedFileLosesItsSetuidAndSetgidBits) {
    const std::string dir = testutil::makeTempDir();
    // Each mode of the file replaced, and the mode the new file gets: the permission bits and
    // the sticky bit as they were, setuid (04000) and setgid (02000) dropped.
    const mode_t cases[][2] = {
        {06755, 0755}, {04711, 0711}, {02750, 0750}, {0644, 0644}, {01777, 01777}};
    for (const auto& c : cases) {
        const std::string path = dir + "/tool";
        testutil::writeFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c[0]), 0);
        OutputRun run;
        OutputFile out;
        std::string reason;
        ASSERT_EQ(placeOutput(path, out, reason), 1) << reason;
        ASSERT_EQ(reserveOutput(run, out, reason), 1) << reason;
        ASSERT_EQ(writeOutput(out, "new", reason), 1) << reason;
        ASSERT_EQ(commitOutput(run, out, reason), 1) << reason;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c[1]) << std::oct << c[0];
        EXPECT_EQ(testutil::readFile(path), "new");
    }
}

// Set in a child by a handler of its own, to show it still runs after the hidden files go.
void ownHandler(int) {
    _exit(7);
}

TEST(HostileInputs, ASignalDuringAWriteRemovesTheHiddenFilesAndKeepsTheOldOnes) {
    struct Case {
        int sig;
        bool ownHandler; // the program had set a handler of its own before the run
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const Case& c : cases) {
        const std::string dir = testutil::makeTempDir();
        testutil::writeFile(dir + "/out.svg", "old");
        std::string hidden[2];
        for (int i = 0; i < 2; ++i)
            hidden[i] = dir + "/.out" + std::to_string(i) + ".svg.qmvector-render-1-abcdef";
        const boundedrun::Outcome o = boundedrun::run(
            [&] {
                if (c.ownHandler) signal(c.sig, ownHandler);
                OutputRun run;
                // Two hidden files of a series being filled, as a run makes them when the
                // folder offers no unnamed file; the signal comes before they are put in place.
                for (const std::string& h : hidden) {
                    keepPath(run, h);
                    testutil::writeFile(h, "new, not yet whole");
                }
                kill(getpid(), c.sig);
                return 0; // not reached: the signal ends the child
            },
            10, 256);
        EXPECT_FALSE(o.exited && o.code == 0) << c.sig;
        if (c.ownHandler) {
            EXPECT_TRUE(o.exited && o.code == 7) << c.sig;
        } else {
            EXPECT_EQ(o.signal, c.sig);
        }
        for (const std::string& h : hidden) EXPECT_FALSE(testutil::fileExists(h)) << h;
        EXPECT_EQ(testutil::readFile(dir + "/out.svg"), "old");
    }
    // A path put in place or removed is no longer held.
    OutputRun run;
    const int before = heldFileCount();
    keepPath(run, "/nonexistent/.a.qmvector-render-1-abcdef");
    keepPath(run, "/nonexistent/.b.qmvector-render-1-abcdef");
    EXPECT_EQ(heldFileCount(), before + 2);
    forgetPath(run, "/nonexistent/.a.qmvector-render-1-abcdef");
    EXPECT_EQ(heldFileCount(), before + 1);
    removeKeptPaths(run);
    EXPECT_EQ(heldFileCount(), before);
}

TEST(HostileInputs, AShotNeverReplacesAFileTheRunRead) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(dir + "/scene.txt", "g mesh\nm models/box.obj 1 0\n");
    std::filesystem::create_directory(dir + "/models");
    testutil::writeFile(dir + "/models/box.obj", "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                 "vt 0 0\nvt 1 0\nvt 0 1\nusemtl wood\n"
                                                 "f 1/1 2/2 3/3\n");
    testutil::writeFile(dir + "/models/box.mtl", "newmtl wood\nmap_Kd wood.bmp\n");
    testutil::writeFile(dir + "/models/wood.bmp", bmptest::solidBmp(4, 4, 0x336699));
    ASSERT_EQ(symlink("config.txt", (dir + "/link.png").c_str()), 0);
    struct Case {
        const char* shot;
        const char* read; // the file the message names, "" for a shot that is written
    } cases[] = {
        {"scene.txt", "scene.txt"},
        {"config.txt", "config.txt"},
        {"models/box.obj", "models/box.obj"},
        {"models/box.mtl", "box.mtl"},
        {"models/wood.bmp", "wood.bmp"},
        {"script.txt", "script.txt"},
        {"link.png", "config.txt"}, // a link to a file read is that file
        {"new.png", ""},
    };
    for (const Case& c : cases) {
        const std::string before = testutil::readFile(dir + "/" + c.shot);
        const boundedrun::Outcome o =
            boundedrun::runCommand("cd '" + dir + "' && printf 'frames 1\\nshot " + c.shot +
                                       "\\n' > script.txt && exec '" QMV_SCRIPT_BINARY
                                       "' script.txt > stdout.txt 2> stderr.txt",
                                   60, 1024);
        const std::string err = testutil::readFile(dir + "/stderr.txt");
        ASSERT_TRUE(o.exited) << c.shot;
        if (!c.read[0]) {
            EXPECT_EQ(o.code, 0) << c.shot << "\n" << err;
            EXPECT_EQ(testutil::readFile(dir + "/" + c.shot).substr(0, 4), "\x89PNG");
            continue;
        }
        // Status 3, as for any shot that cannot be written; one line naming the file read.
        EXPECT_EQ(o.code, 3) << c.shot << "\n" << err;
        EXPECT_EQ(occurrences(err, "\n"), 1u) << c.shot << "\n" << err;
        EXPECT_NE(
            err.find(std::string("script.txt:2: cannot write the shot file '") + c.shot + "'"),
            std::string::npos)
            << err;
        EXPECT_NE(err.find(c.read), std::string::npos) << c.shot << "\n" << err;
        EXPECT_NE(err.find("which the run reads"), std::string::npos) << err;
        if (std::string(c.shot) != "script.txt") {
            EXPECT_EQ(testutil::readFile(dir + "/" + c.shot), before) << c.shot;
        }
    }
}

} // namespace
