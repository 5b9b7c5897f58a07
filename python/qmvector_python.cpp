// qmvector_python.cpp: the Python module qmvector, on the library's public interface: a world
// that loads model files or takes numpy arrays of vertices and faces (a trimesh or pyvista mesh
// as it is), its frame as a numpy array, its exact SVG as a string or a file. Every failure of
// the library becomes a qmvector.Error carrying the library's own words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "qmvector/qmvector.h"

namespace py = pybind11;

namespace {

// Wraps one library world in each Python World object. A call's arguments are converted to plain
// numbers, strings and array pointers, passed to the library, and a result of zero goes through
// check to raise, which throws errorType with the library's message. Array shapes and option words
// that the wrapper itself turns down raise ValueError instead. errorType stays empty until the
// module's initialisation fills it, which happens before Python can create a World.
py::object errorType;

// The library's words for the last failure, raised.
[[noreturn]] void raise(QmvWorld* world) {
    // This only sets the interpreter's pending error; error_already_set then takes it up and
    // carries it through the C++ frames until pybind11 hands it back to the Python caller.
    PyErr_SetString(errorType.ptr(), qmvLastError(world));
    throw py::error_already_set();
}

// Zero means failure. The message is read from the world at once, so wrap each library call
// directly, with no other call on that world in between.
void check(QmvWorld* world, int ok) {
    if (!ok) raise(world);
}

// The match is exact and case-sensitive: "Exact" raises ValueError.
int formOf(const std::string& form) {
    if (form == "exact") return QMV_SVG_EXACT;
    if (form == "painter") return QMV_SVG_PAINTER;
    throw py::value_error("form is 'exact' or 'painter', not '" + form + "'");
}

int cullOf(const std::string& cull) {
    if (cull == "back") return QMV_CULL_BACK;
    if (cull == "none") return QMV_CULL_NONE;
    if (cull == "front") return QMV_CULL_FRONT;
    throw py::value_error("cull is 'back', 'none' or 'front', not '" + cull + "'");
}

// A world and the messages the library handed it about the files it read.
struct World {
    // Owned: created in the constructor and destroyed with this object.
    QmvWorld* world = nullptr;
    // The size given to qmvSetFrameSize. render sizes its buffer and its array by these, so they
    // must stay equal to the world's frame size; Python can only read them.
    int width = 0, height = 0;
    // Grows with each message and is not cleared between loads. Python gets a new list at each
    // read, so changing that list leaves this one alone.
    std::vector<std::string> messages;

    World(int frameWidth, int frameHeight, int mode) : width(frameWidth), height(frameHeight) {
        world = qmvCreateWorld();
        // Without a world there is no last error to ask for, so raise cannot serve here; pybind11
        // turns bad_alloc into MemoryError.
        if (!world) throw std::bad_alloc();
        // The lambda captures nothing, so it converts to a plain function pointer; the object
        // reaches it through the user argument, given as this.
        qmvSetMessageHandler(
            world,
            [](void* user, const char* text) {
                std::string line = text;
                while (!line.empty() && line.back() == '\n') line.pop_back();
                static_cast<World*>(user)->messages.push_back(line);
            },
            this);
        check(world, qmvSetFrameSize(world, width, height));
        check(world, qmvSetRenderMode(world, mode));
    }
    ~World() { qmvDestroyWorld(world); }
    // A copy would destroy the same world twice, and the message handler holds this object's
    // address, so it must neither be copied nor moved.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void loadModel(const std::string& path) { check(world, qmvLoadModel(world, path.c_str())); }

    // c_style with forcecast makes pybind11 convert other element types or strided arrays (float64
    // vertices, say) into packed copies, so data() can be read as consecutive rows.
    void addMesh(py::array_t<float, py::array::c_style | py::array::forcecast> vertices,
                 py::array_t<int32_t, py::array::c_style | py::array::forcecast> faces,
                 py::object normals, const std::string& name) {
        // ndim is tested first because shape(1) throws its own index error on a one-dimensional
        // array.
        if (vertices.ndim() != 2 || vertices.shape(1) != 3)
            throw py::value_error("vertices must be an array of shape (n, 3)");
        if (faces.ndim() != 2 || (faces.shape(1) != 3 && faces.shape(1) != 4))
            throw py::value_error("faces must be an array of shape (m, 3) or (m, 4)");
        // Declared outside the block below because normalData points into it and must stay valid
        // until qmvAddMesh returns.
        py::array_t<float, py::array::c_style | py::array::forcecast> n;
        const float* normalData = nullptr;
        if (!normals.is_none()) {
            // ensure gives an empty array instead of throwing when the conversion fails, hence the
            // test of n before its shape is read.
            n = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(normals);
            if (!n || n.ndim() != 2 || n.shape(0) != vertices.shape(0) || n.shape(1) != 3)
                throw py::value_error("normals must be an array of the vertices' shape");
            normalData = n.data();
        }
        // The counts are passed on as int: 2147483647 rows still fit, one more would not.
        if (vertices.shape(0) > INT32_MAX || faces.shape(0) > INT32_MAX)
            throw py::value_error("the mesh is too large");
        check(world,
              qmvAddMesh(world, name.c_str(), vertices.data(), static_cast<int>(vertices.shape(0)),
                         faces.data(), static_cast<int>(faces.shape(0)),
                         static_cast<int>(faces.shape(1)), normalData));
    }

    void loadScene(const std::string& folder, const std::string& scene) {
        check(world, qmvLoadScene(world, folder.c_str(), scene.c_str()));
    }

    void frame(float pitch, float yaw, float zoom, float fov) {
        check(world, qmvFrameModels(world, pitch, yaw, zoom, fov));
    }

    void setLight(float x, float y, float z) { check(world, qmvSetLight(world, x, y, z)); }

    void setLook(py::object ambient, py::object background, py::object shadow, py::object cull,
                 py::object mode) {
        // None leaves a setting as it is. The settings are applied in this order, so when one
        // fails those before it stay changed.
        if (!ambient.is_none()) check(world, qmvSetAmbient(world, ambient.cast<float>()));
        if (!background.is_none())
            check(world, qmvSetBackground(world, background.cast<uint32_t>()));
        if (!shadow.is_none()) check(world, qmvSetShadowColour(world, shadow.cast<uint32_t>()));
        if (!cull.is_none()) check(world, qmvSetCull(world, cullOf(cull.cast<std::string>())));
        if (!mode.is_none()) check(world, qmvSetRenderMode(world, mode.cast<int>()));
    }

    // The frame as rows of RGB bytes, shape (height, width, 3).
    py::array_t<uint8_t> render() {
        // Widened before multiplying: 50000 by 50000 is 2.5 billion pixels, more than an int
        // holds.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        check(world, qmvRenderFrame(world, pixels.data(), width, height, width));
        py::array_t<uint8_t> out({height, width, 3});
        // Unchecked access tests the dimensions once and then skips the bounds test per element;
        // the loops keep within the shape given above.
        auto to = out.mutable_unchecked<3>();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A pixel of 0x336699 gives the bytes 0x33, 0x66, 0x99; the casts drop whatever
                // lies above each byte.
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                to(y, x, 0) = static_cast<uint8_t>(p >> 16);
                to(y, x, 1) = static_cast<uint8_t>(p >> 8);
                to(y, x, 2) = static_cast<uint8_t>(p);
            }
        return out;
    }

    std::string svg(const std::string& form) {
        size_t size = 0;
        // Failure shows as a null pointer here, not as a zero result, so check does not fit.
        const char* text = qmvSvgText(world, formOf(form), 0, &size);
        if (!text) raise(world);
        // Copied by its reported size into a string of its own, which pybind11 then turns into a
        // Python str.
        return std::string(text, size);
    }

    void writeSvg(const std::string& path, const std::string& form) {
        // formOf runs before the library is called, so an unknown form raises ValueError without
        // the path being touched.
        check(world, qmvWriteSvg(world, path.c_str(), formOf(form)));
    }
};

} // namespace

PYBIND11_MODULE(qmvector, m) {
    m.doc() = "qmVector: 3D models drawn as exact vector drawings (SVG) by qmVector's renderer";
    m.attr("__version__") = QMV_VERSION_TEXT;
    // Derived from RuntimeError, so Python code that catches RuntimeError catches the library's
    // failures too.
    errorType = py::reinterpret_borrow<py::object>(
        PyErr_NewException("qmvector.Error", PyExc_RuntimeError, nullptr));
    m.attr("Error") = errorType;
    py::class_<World>(m, "World", "A world of models, framed and drawn as qmvector-render does.")
        .def(py::init<int, int, int>(), py::arg("width") = 800, py::arg("height") = 600,
             py::arg("mode") = 7)
        .def("load_model", &World::loadModel, py::arg("path"),
             "Adds the model file at path (OBJ, MS3D, glTF, STL, PLY, ...) to the row.")
        .def("add_mesh", &World::addMesh, py::arg("vertices"), py::arg("faces"),
             py::arg("normals") = py::none(), py::arg("name") = "mesh.obj",
             "Adds a mesh of arrays: vertices (n, 3) floats, faces (m, 3) or (m, 4) indices from "
             "0, counter-clockwise seen from the front; the mesh an OBJ file of them gives.")
        .def("load_scene", &World::loadScene, py::arg("folder"), py::arg("scene"))
        .def("frame", &World::frame, py::arg("pitch") = 20.0f, py::arg("yaw") = 30.0f,
             py::arg("zoom") = 1.0f, py::arg("fov") = 0.0f,
             "Lays the models out and fits the camera as qmvector-render does (degrees).")
        .def("set_light", &World::setLight, py::arg("x"), py::arg("y"), py::arg("z"))
        .def("set_look", &World::setLook, py::arg("ambient") = py::none(),
             py::arg("background") = py::none(), py::arg("shadow") = py::none(),
             py::arg("cull") = py::none(), py::arg("mode") = py::none(),
             "Ambient level 0..1, background and shadow colours 0xRRGGBB, cull 'back', 'none' "
             "or 'front', render mode 1..10.")
        .def("render", &World::render,
             "The frame as a numpy array of shape (height, width, 3), dtype uint8.")
        .def_readonly("width", &World::width)
        .def_readonly("height", &World::height)
        .def("svg", &World::svg, py::arg("form") = "exact", "The frame as an SVG document.")
        .def("write_svg", &World::writeSvg, py::arg("path"), py::arg("form") = "exact",
             "Writes the frame's SVG to path, replaced whole once complete.")
        .def_readonly("messages", &World::messages,
                      "What the library said of the files it read: missing textures, faces "
                      "skipped.");
}
