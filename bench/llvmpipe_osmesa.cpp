// llvmpipe_osmesa.cpp: the viewer's scenes drawn by Mesa's llvmpipe through OSMesa's
// fixed-function pipeline, on one core or more, into a 32-bit frame of the viewer's layout.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "anim/transform.h"
#include "bench/llvmpipe.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"

namespace {

// Position, normal and texture coordinate of one drawn corner.
constexpr int kStride = 8;

// The triangles of one mesh that share a texture.
struct DrawRange {
    GLuint texture;
    GLsizei first; // in indices
    GLsizei count;
};

struct GlMesh {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<DrawRange> ranges;
    std::vector<float> vertices;    // kStride floats per drawn corner
    std::vector<uint32_t> source;   // the mesh vertex of each drawn corner
    std::vector<float> restNormals; // its corner normal before skinning
    std::vector<float> skinned;     // skinned mesh vertex positions, 3 floats each
    std::vector<Matrix34> skinning; // per joint: bind pose to current pose
};

struct Llvmpipe {
    OSMesaContext context = nullptr;
    std::vector<uint32_t> frame;
    int width = 0;
    int height = 0;
    std::map<int, std::vector<GlMesh>> scenes; // per scene number, per mesh record
    std::map<const uint32_t*, GLuint> textures;
};

Llvmpipe gl;
int rasteriserThreads = 0;

// A corner is shared between triangles when everything it carries is equal.
using CornerKey = std::tuple<uint32_t, float, float, float, float, float, const uint32_t*>;

GLuint uploadTexture(const uint32_t* texels, int side) {
    auto found = gl.textures.find(texels);
    if (found != gl.textures.end()) return found->second;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // 0x00RRGGBB in memory is B, G, R, 0: the BGRA byte order.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.textures[texels] = id;
    return id;
}

// The mesh's faces as indexed triangles (quads as the fan the viewer draws), grouped by
// texture. Texture coordinates are scaled so that the nearest texel is the one the viewer
// addresses: column trunc(u (N - 1)), row trunc((1 - v) (N - 1)).
GlMesh buildMesh(const Mesh& mesh) {
    GlMesh g;
    std::map<CornerKey, uint32_t> corners;
    std::map<const uint32_t*, std::vector<uint32_t>> byTexture;
    std::map<const uint32_t*, int> sides;
    const size_t vertexCount = std::min<size_t>(mesh.vertexCount, mesh.vertices.size());
    const size_t faceCount = std::min<size_t>(mesh.faceCount, mesh.faces.size());
    for (size_t f = 0; f < faceCount; ++f) {
        const MeshFace& face = mesh.faces[f];
        const MaterialMaps& maps = faceMaps(mesh, face);
        const uint32_t* texels = maps.maps[kDiffuseMap];
        const int side = 2 << maps.sizeIndex[kDiffuseMap];
        sides[texels] = side;
        const float scale = static_cast<float>(side - 1) / static_cast<float>(side);
        const int n = face.cornerCount < 4 ? face.cornerCount : 4;
        uint32_t drawn[4] = {0, 0, 0, 0};
        bool valid = n >= 3;
        for (int c = 0; c < n && valid; ++c) {
            const uint32_t v = face.vertexIndex[c];
            if (v >= vertexCount) {
                valid = false;
                break;
            }
            const float* nrm = face.normals[c];
            const CornerKey key{v, face.s[c], face.t[c], nrm[0], nrm[1], nrm[2], texels};
            auto found = corners.find(key);
            if (found == corners.end()) {
                const uint32_t index = static_cast<uint32_t>(g.source.size());
                const float* p = mesh.vertices[v].position;
                const float corner[kStride] = {p[0],
                                               p[1],
                                               p[2],
                                               nrm[0],
                                               nrm[1],
                                               nrm[2],
                                               face.s[c] * scale,
                                               (1.0f - face.t[c]) * scale};
                g.vertices.insert(g.vertices.end(), corner, corner + kStride);
                g.source.push_back(v);
                g.restNormals.insert(g.restNormals.end(), nrm, nrm + 3);
                found = corners.emplace(key, index).first;
            }
            drawn[c] = found->second;
        }
        if (!valid) continue;
        std::vector<uint32_t>& list = byTexture[texels];
        for (int c = 1; c + 1 < n; ++c) {
            list.push_back(drawn[0]);
            list.push_back(drawn[c]);
            list.push_back(drawn[c + 1]);
        }
    }
    std::vector<uint32_t> indices;
    for (const auto& entry : byTexture) {
        const DrawRange range{uploadTexture(entry.first, sides[entry.first]),
                              static_cast<GLsizei>(indices.size()),
                              static_cast<GLsizei>(entry.second.size())};
        g.ranges.push_back(range);
        indices.insert(indices.end(), entry.second.begin(), entry.second.end());
    }
    g.skinned.resize(3 * vertexCount);
    g.skinning.resize(std::min<size_t>(mesh.jointCount, mesh.joints.size()));

    glGenBuffers(1, &g.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)),
                 g.vertices.data(), mesh.jointCount ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glGenBuffers(1, &g.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    return g;
}

// The weighted sum of a vertex's joint matrices applied to a point (translation 1) or a
// direction (translation 0). 0, with out untouched, for a vertex no joint moves.
int blendJoints(const Mesh& mesh, size_t vertex, const std::vector<Matrix34>& skinning,
                const float* in, float translation, float* out) {
    if (vertex >= mesh.influences.size()) return 0;
    const VertexInfluences& v = mesh.influences[vertex];
    const int n = v.count < 0 ? 0 : (v.count > 4 ? 4 : v.count);
    const int32_t first = v.bones[0];
    if (n == 0 || first < 0 || static_cast<size_t>(first) >= skinning.size()) return 0;
    out[0] = out[1] = out[2] = 0.0f;
    for (int k = 0; k < n; ++k) {
        const int32_t bone = v.bones[k];
        if (bone < 0 || static_cast<size_t>(bone) >= skinning.size()) continue;
        const float* s = skinning[static_cast<size_t>(bone)].m;
        const float w = v.weights[k];
        for (int r = 0; r < 3; ++r)
            out[r] += w * (s[4 * r] * in[0] + s[4 * r + 1] * in[1] + s[4 * r + 2] * in[2] +
                           s[4 * r + 3] * translation);
    }
    return 1;
}

// Linear blend skinning with one matrix per joint, the way a fixed-function program poses a
// model: bind pose to current pose, then the weighted sum over each vertex's influences.
void skinMesh(const Mesh& mesh, GlMesh& g) {
    const size_t joints = g.skinning.size();
    for (size_t j = 0; j < joints; ++j) {
        const float* b = mesh.joints[j].bindMatrix.m;
        const float* p = mesh.joints[j].poseMatrix.m;
        float* s = g.skinning[j].m;
        // Rotation: pose times bind transposed; translation: what the bind origin maps to.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                s[4 * r + c] =
                    p[4 * r] * b[4 * c] + p[4 * r + 1] * b[4 * c + 1] + p[4 * r + 2] * b[4 * c + 2];
            s[4 * r + 3] =
                p[4 * r + 3] - (s[4 * r] * b[3] + s[4 * r + 1] * b[7] + s[4 * r + 2] * b[11]);
        }
    }
    const size_t vertexCount = g.skinned.size() / 3;
    for (size_t i = 0; i < vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        float* out = &g.skinned[3 * i];
        if (!blendJoints(mesh, i, g.skinning, v.position, 1.0f, out)) {
            out[0] = v.position[0];
            out[1] = v.position[1];
            out[2] = v.position[2];
        }
    }
    const size_t corners = g.source.size();
    for (size_t c = 0; c < corners; ++c) {
        float* out = &g.vertices[kStride * c];
        const float* p = &g.skinned[3 * static_cast<size_t>(g.source[c])];
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        // A corner no joint moves keeps the normal it was built with.
        blendJoints(mesh, static_cast<size_t>(g.source[c]), g.skinning, &g.restNormals[3 * c], 0.0f,
                    out + 3);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)),
                    g.vertices.data());
}

// The frame buffer follows the render context's size.
void matchFrameSize(const RenderContext& rc) {
    if (rc.screenWidth == gl.width && rc.screenHeight == gl.height) return;
    gl.width = rc.screenWidth;
    gl.height = rc.screenHeight;
    gl.frame.assign(static_cast<size_t>(gl.width) * static_cast<size_t>(gl.height), 0u);
    OSMesaMakeCurrent(gl.context, gl.frame.data(), GL_UNSIGNED_BYTE, gl.width, gl.height);
    OSMesaPixelStore(OSMESA_Y_UP, 0); // row 0 at the top, as in the viewer's frame
    glViewport(0, 0, gl.width, gl.height);
}

void setClearColour(const WorldView& state) {
    glClearColor(static_cast<float>(state.world.backgroundRgb[0]) / 255.0f,
                 static_cast<float>(state.world.backgroundRgb[1]) / 255.0f,
                 static_cast<float>(state.world.backgroundRgb[2]) / 255.0f, 1.0f);
}

// The viewer's projection: x and y both scaled by the half width over projectionScale, so
// the frustum's half extents at the near plane are near * scale and near * scale * h / w.
void setProjection(const RenderContext& rc) {
    const double n = rc.nearDistance, f = rc.farDistance, s = rc.projectionScale;
    const double aspect = static_cast<double>(rc.screenHeight) / rc.screenWidth;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-n * s, n * s, -n * s * aspect, n * s * aspect, n, f);
}

void setStyle(const RenderContext& rc, int style) {
    const bool lit = style != kLlvmpipeTextured;
    const bool textured = style != kLlvmpipeFlatLit;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lit ? GL_MODULATE : GL_REPLACE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glShadeModel(style == kLlvmpipeFlatLit ? GL_FLAT : GL_SMOOTH);
    if (!lit) {
        glDisable(GL_LIGHTING);
        return;
    }
    // The light as the viewer has it this frame: its direction in view space, its colour
    // and the ambient colour, on a white surface.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat direction[4] = {rc.lightDirectionView[0], rc.lightDirectionView[1],
                                  rc.lightDirectionView[2], 0.0f};
    const GLfloat diffuse[4] = {static_cast<float>(rc.lightColour[0]) / 255.0f,
                                static_cast<float>(rc.lightColour[1]) / 255.0f,
                                static_cast<float>(rc.lightColour[2]) / 255.0f, 1.0f};
    const GLfloat ambient[4] = {static_cast<float>(rc.ambientColour[0]) / 255.0f,
                                static_cast<float>(rc.ambientColour[1]) / 255.0f,
                                static_cast<float>(rc.ambientColour[2]) / 255.0f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_LIGHTING);
}

// The viewer's 3 x 4 row-major model-view matrix as OpenGL's column-major 4 x 4.
void loadViewMatrix(const Matrix34& m) {
    const float* a = m.m;
    const GLfloat g[16] = {a[0], a[4], a[8],  0.0f, a[1], a[5], a[9],  0.0f,
                           a[2], a[6], a[10], 0.0f, a[3], a[7], a[11], 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(g);
}

} // namespace

int startLlvmpipe() {
    if (gl.context) return 1;
    // Read when the pipe screen is made: no rasteriser threads, all work on this one, unless
    // a count is asked for.
    rasteriserThreads = 0;
    if (const char* asked = std::getenv("QMV_LLVMPIPE_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(asked, &end, 10);
        if (end != asked && *end == '\0' && count >= 1 && count <= 64)
            rasteriserThreads = static_cast<int>(count);
    }
    setenv("LP_NUM_THREADS", std::to_string(rasteriserThreads).c_str(), 1);
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_BGRA,
                              OSMESA_DEPTH_BITS,
                              24,
                              OSMESA_STENCIL_BITS,
                              0,
                              OSMESA_ACCUM_BITS,
                              0,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              0};
    gl.context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!gl.context) return 0;
    // A first size; every frame drawn matches the frame of its own scene.
    matchFrameSize(RenderContext{});
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The viewer draws the triangles whose corners run counter-clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    return 1;
}

int llvmpipeThreads() {
    return rasteriserThreads;
}

const char* llvmpipeRenderer() {
    if (!gl.context) return "";
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

void drawLlvmpipeFrame(int scene, WorldView& state, int style, double now) {
    if (!gl.context) return;
    RenderContext& rc = state.render;
    matchFrameSize(rc);
    std::vector<GlMesh>& meshes = gl.scenes[scene];
    if (meshes.empty())
        for (int i = 0; i < state.world.meshCount; ++i)
            meshes.push_back(buildMesh(state.world.meshes[i]));

    setClearColour(state);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setProjection(rc);
    updateLightDirectionView(rc, state.world.camera.cameraMatrix);
    setStyle(rc, style);
    const int count = std::min(state.world.meshCount, static_cast<int>(meshes.size()));
    for (int i = 0; i < count; ++i) {
        Mesh& mesh = state.world.meshes[i];
        if (mesh.visible == 0) continue;
        transformMesh(rc, mesh, state.world.camera, now);
        if (mesh.onScreen == 0) continue;
        GlMesh& g = meshes[static_cast<size_t>(i)];
        if (!g.skinning.empty()) skinMesh(mesh, g);
        loadViewMatrix(mesh.viewMatrix);
        const GLsizei stride = kStride * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
        for (const DrawRange& r : g.ranges) {
            glBindTexture(GL_TEXTURE_2D, r.texture);
            glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(r.first * sizeof(uint32_t)));
        }
    }
    // llvmpipe bins the frame and rasterises it at the flush: wait for all of it.
    glFinish();
}

void clearLlvmpipeFrame(WorldView& state) {
    if (!gl.context) return;
    matchFrameSize(state.render);
    setClearColour(state);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

const uint32_t* llvmpipePixels() {
    return gl.frame.data();
}

size_t llvmpipePixelCount() {
    return gl.frame.size();
}
