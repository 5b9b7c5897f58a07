// mesh_loader.cpp: load dispatch: picks the reader by file name (OBJ, MS3D, or the importer of
// the other formats), then scales, links the skeleton, weights the vertices, places the mesh
// and loads five maps per material.
#include "core/mesh_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "anim/skeleton.h"
#include "assets/assimp_reader.h"
#include "assets/ms3d_reader.h"
#include "assets/obj_reader.h"
#include "assets/texture_cache.h"
#include "math/colour.h"
#include "platform/file_io.h"
#include "platform/report.h"

namespace {

// Numbers a file cannot sensibly mean (nan, inf, or a finite value scaled past the float
// range) would reach the renderers as positions; they become 0.
void zeroNonFinite(float* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) values[i] = 0.0f;
}

void zeroNonFinite(Keyframe& k) {
    float* fields[4] = {&k.frame, &k.x, &k.y, &k.z};
    for (float* f : fields)
        if (!std::isfinite(*f)) *f = 0.0f;
}

void applyScale(Mesh& mesh) {
    const float scale = mesh.scale;
    for (MeshVertex& v : mesh.vertices) {
        for (float& c : v.position) c *= scale;
        zeroNonFinite(v.position, 3);
    }
    for (MeshFace& f : mesh.faces) {
        zeroNonFinite(&f.normals[0][0], 12);
        zeroNonFinite(f.s, 4);
        zeroNonFinite(f.t, 4);
    }
    for (Joint& j : mesh.joints) {
        for (float& c : j.position) c *= scale;
        zeroNonFinite(j.position, 3);
        zeroNonFinite(j.rotation, 3);
        for (Keyframe& k : j.translationKeys) {
            k.x *= scale;
            k.y *= scale;
            k.z *= scale;
            zeroNonFinite(k);
        }
        for (Keyframe& k : j.rotationKeys) zeroNonFinite(k);
    }
}

void computeVertexWeights(Mesh& mesh) {
    const int jointCount = static_cast<int>(mesh.jointCount);
    // Without joints nothing is skinned, and no influences are kept.
    if (jointCount == 0) {
        mesh.influences.clear();
        mesh.influences.shrink_to_fit();
        return;
    }
    mesh.influences.assign(mesh.vertices.size(), VertexInfluences{});
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        VertexInfluences& in = mesh.influences[i];
        in.bones[0] = v.boneId;
        for (int k = 0; k < 3; ++k) in.bones[k + 1] = v.boneIds[k];
        int percent[4] = {100, 0, 0, 0};
        if (v.weights[0] != 0 || v.weights[1] != 0 || v.weights[2] != 0) {
            percent[0] = v.weights[0];
            percent[1] = v.weights[1];
            percent[2] = v.weights[2];
            percent[3] = 100 - v.weights[0] - v.weights[1] - v.weights[2];
        }
        int count = 0;
        while (count < 4 && percent[count] > 0 && in.bones[count] >= 0 &&
               in.bones[count] < jointCount)
            ++count;
        in.count = count;
        for (int k = 0; k < 4; ++k) in.weights[k] = static_cast<float>(percent[k] * 0.01);
        if (count == 0) {
            in.count = 1;
            in.weights[0] = 1.0f;
        }
    }
}

void makeRotationQuats(Mesh& mesh) {
    for (Joint& j : mesh.joints) {
        const size_t n = j.rotationKeys.size();
        // A reader that was given quaternions (glTF and the like) has stored them already.
        if (n > 0 && j.rotationQuats.size() == n) continue;
        j.rotationQuats.assign(n > 0 ? n : 1, Quaternion{0, 0, 0, 1});
        for (size_t k = 0; k < n; ++k) {
            const Keyframe& key = j.rotationKeys[k];
            const float angles[3] = {key.x, key.y, key.z};
            eulerToQuaternion(angles, j.rotationQuats[k]);
        }
    }
}

void place(Mesh& mesh, const SceneObject& object) {
    for (int k = 0; k < 3; ++k) mesh.rotation[k] = object.rotation[k] * kDegToRad;
    zeroNonFinite(mesh.rotation, 3);
    mesh.position[0] = object.position[0];
    mesh.position[1] = object.position[1];
    mesh.position[2] = -object.position[2];
    zeroNonFinite(mesh.position, 3);
    mesh.lastAnimTime = 0;
    mesh.animFrame = 0;
    mesh.renderMode = 1;
    mesh.animFps = 12.0f;
    eulerToMatrix(mesh.rotation, mesh.viewMatrix);
    for (int k = 0; k < 3; ++k) mesh.viewMatrix.m[4 * k + 3] = mesh.position[k];
}

void computeBounds(Mesh& mesh) {
    float lo[3] = {100000000.0f, 100000000.0f, 100000000.0f};
    float hi[3] = {-100000000.0f, -100000000.0f, -100000000.0f};
    for (const MeshVertex& v : mesh.vertices) {
        for (int k = 0; k < 3; ++k) {
            if (v.position[k] < lo[k]) lo[k] = v.position[k];
            if (v.position[k] > hi[k]) hi[k] = v.position[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        mesh.boundsMin[k] = lo[k];
        mesh.boundsMax[k] = hi[k];
    }
}

void nameUntexturedMaterials(Mesh& mesh) {
    for (Material& m : mesh.materials) {
        if (!m.diffuseMapName.empty()) continue;
        const unsigned rgb =
            static_cast<unsigned>(colourChannel(m.diffuse[0]) << 16 |
                                  colourChannel(m.diffuse[1]) << 8 | colourChannel(m.diffuse[2]));
        char colourName[16];
        std::snprintf(colourName, sizeof colourName, "%.6x", rgb);
        m.diffuseMapName = colourName;
    }
}

// Whether a vertex's position is one a frame can hold.
bool usablePosition(const float* p) {
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(p[k]) <= kMaxVertexCoordinate)) return false; // also NaN
    return true;
}

// Whether a map name, taken in the model's folder, reaches outside it: an absolute path, or
// one whose ".." parts climb above the folder.
bool leavesFolder(const std::string& name) {
    if (isAbsolutePath(name)) return true;
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// Says, once for each name, every map of the model whose path leaves its folder.
void sayMapsOutsideFolder(const Mesh& mesh, const std::string& modelName) {
    std::vector<const std::string*> said;
    for (const Material& m : mesh.materials) {
        const std::string* names[5] = {&m.diffuseMapName, &m.alphaMapName, &m.normalMapName,
                                       &m.specularMapName, &m.environmentMapName};
        for (const std::string* name : names) {
            if (name->empty() || !leavesFolder(*name)) continue;
            bool before = false;
            for (const std::string* s : said) before = before || *s == *name;
            if (before) continue;
            said.push_back(name);
            reportFile(modelName.c_str(), "names a texture outside its folder: %s",
                       quotedText(*name, 200).c_str());
        }
    }
}

void loadMaterialMaps(Mesh& mesh, TextureCache& cache, const char* textureDir) {
    mesh.builtinMaps = &cache.builtin;
    mesh.materialMaps.assign(mesh.materials.size(), MaterialMaps{});
    for (size_t i = 0; i < mesh.materials.size(); ++i) {
        const Material& m = mesh.materials[i];
        MaterialMaps& maps = mesh.materialMaps[i];
        loadDiffuseMap(cache, maps, textureDir, m.diffuseMapName.c_str(), m.diffuse);
        loadMap(cache, maps, kAlphaMap, textureDir, m.alphaMapName.c_str());
        loadMap(cache, maps, kNormalMap, textureDir, m.normalMapName.c_str());
        loadMap(cache, maps, kSpecularMap, textureDir, m.specularMapName.c_str());
        loadMap(cache, maps, kEnvironmentMap, textureDir, m.environmentMapName.c_str());
    }
}

template <typename T> void reverseCorners(T* values, int n) {
    for (int c = 0; c < n / 2; ++c) std::swap(values[c], values[n - 1 - c]);
}
} // namespace

void mirrorMeshOnX(Mesh& mesh) {
    for (MeshVertex& v : mesh.vertices) v.position[0] = -v.position[0];
    for (MeshFace& f : mesh.faces) {
        const int n = f.cornerCount <= 4 ? f.cornerCount : 4;
        for (int c = 0; c < n; ++c) f.normals[c][0] = -f.normals[c][0];
        reverseCorners(f.vertexIndex, n);
        reverseCorners(f.normals, n);
        reverseCorners(f.s, n);
        reverseCorners(f.t, n);
    }
    // A turn mirrored on x, M R M: about x the same angle, about y and z the opposite; a
    // quaternion keeps x and w and negates y and z.
    for (Joint& j : mesh.joints) {
        j.position[0] = -j.position[0];
        j.rotation[1] = -j.rotation[1];
        j.rotation[2] = -j.rotation[2];
        for (Keyframe& k : j.translationKeys) k.x = -k.x;
        for (Keyframe& k : j.rotationKeys) {
            k.y = -k.y;
            k.z = -k.z;
        }
        for (Quaternion& q : j.rotationQuats) {
            q.y = -q.y;
            q.z = -q.z;
        }
    }
}

namespace {

int readWithReader(Mesh& mesh, TextureCache& textures, const std::string& name,
                   const char* textureDir, const LoadOptions& options, ModelAxes axes) {
    // The name picks the reader, whatever the case of its letters.
    if (nameContains(name, ".ms3d")) return readMs3d(mesh, name.c_str());
    // The OBJ reader and the importer give the scene file's axes, mirrored on x; MilkShape's
    // are the file's own.
    if (nameContains(name, ".obj")) {
        if (!readObj(mesh, name.c_str(), textureDir)) return 0;
        if (axes == kFileAxes) mirrorMeshOnX(mesh);
        return 1;
    }
    if (name.empty()) return 0; // an object without a file name is the scene's fault
    if (isAssimpModelName(name)) {
        if (!readAssimp(mesh, textures, name.c_str(), textureDir, options)) return 0;
        if (axes == kFileAxes) mirrorMeshOnX(mesh);
        return 1;
    }
    reportFile(name.c_str(), "not a mesh file name: no reader takes %s files",
               name.substr(name.rfind('.')).c_str());
    return 0;
}

} // namespace

int readModelFile(Mesh& mesh, TextureCache& textures, const std::string& name,
                  const char* textureDir, const LoadOptions& options, ModelAxes axes) {
    if (!readWithReader(mesh, textures, name, textureDir, options, axes)) return 0;
    // A model none of whose vertices can be placed would draw nothing without a word.
    if (mesh.vertices.empty()) return 1;
    for (const MeshVertex& v : mesh.vertices)
        if (usablePosition(v.position)) return 1;
    reportFile(name.c_str(),
               "no vertex a frame can hold: every one is not a number, infinite or beyond %g",
               double(kMaxVertexCoordinate));
    return 0;
}

namespace {

// The load of a model read from the file name names, or from objText when it is given.
int loadFrom(Mesh& mesh, TextureCache& textures, const char* workingDir, const std::string& name,
             const std::string* objText, const SceneObject& sceneObject, uint32_t shadowColour,
             int32_t& loadCount, const LoadOptions& options, ModelAxes axes) {
    mesh.scale = sceneObject.scale;
    mesh.shadowPlaneOffset = sceneObject.shadowPlaneOffset;
    mesh.shadowColour = shadowColour;

    // Paths are built in the viewer's own form, with `\` separators, and may be any length.
    std::string copy = name;
    for (char& c : copy)
        if (c == '/') c = '\\';
    // The MTL file and the maps lie in the mesh file's own folder: below the working
    // directory for a relative name, where the name says for an absolute one.
    const size_t slash = copy.rfind('\\');
    const std::string textureDir =
        pathInFolder(workingDir, slash == std::string::npos ? "" : copy.substr(0, slash + 1));

    if (objText) {
        if (!readObjText(mesh, *objText)) return 0;
        if (axes == kFileAxes) mirrorMeshOnX(mesh);
    } else if (!readModelFile(mesh, textures, name, textureDir.c_str(), options, axes)) {
        return 0;
    }

    mesh.fileName = slash == std::string::npos ? copy : copy.substr(slash + 1);
    // The model's name: the file's base name, as given, less the extension after its last dot
    // (a name that starts with its only dot keeps it).
    const size_t dot = mesh.fileName.rfind('.');
    mesh.label =
        dot == std::string::npos || dot == 0 ? mesh.fileName : mesh.fileName.substr(0, dot);

    applyScale(mesh);
    setupJoints(mesh);
    computeVertexWeights(mesh);
    makeRotationQuats(mesh);
    place(mesh, sceneObject);
    computeBounds(mesh);
    nameUntexturedMaterials(mesh);
    if (options.sayMapsOutsideFolder) sayMapsOutsideFolder(mesh, name);
    loadMaterialMaps(mesh, textures, textureDir.c_str());

    mesh.visible = 1;
    mesh.meshIndex = loadCount++;
    return 1;
}

} // namespace

int readObjText(Mesh& mesh, const std::string& text) {
    // The text is read as a file of memory, by the OBJ reader itself, so that a mesh handed
    // over in arrays is the mesh of an OBJ file holding them.
    const int fd = memfd_create("qmvector-mesh.obj", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            close(fd);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int read = readObj(mesh, path.c_str(), "");
    close(fd);
    return read;
}

int loadMesh(Mesh& mesh, TextureCache& textures, const char* workingDir, const std::string& name,
             const SceneObject& sceneObject, uint32_t shadowColour, int32_t& loadCount,
             const LoadOptions& options, ModelAxes axes) {
    return loadFrom(mesh, textures, workingDir, name, nullptr, sceneObject, shadowColour, loadCount,
                    options, axes);
}

int loadObjTextMesh(Mesh& mesh, TextureCache& textures, const std::string& name,
                    const std::string& objText, const SceneObject& sceneObject,
                    uint32_t shadowColour, int32_t& loadCount, ModelAxes axes) {
    return loadFrom(mesh, textures, "", name, &objText, sceneObject, shadowColour, loadCount,
                    LoadOptions{}, axes);
}
