// render_mesh.cpp: the render-mode dispatch: a mesh's geometry stage, then every face far
// to near through the renderer(s) of the mesh's mode, with the shadow pass where it casts.
#include "raster/render_mesh.h"

#include "anim/transform.h"
#include "assets/texture_cache.h"
#include "raster/face_colour_pass.h"
#include "raster/flat_renderer.h"
#include "raster/lit_renderer.h"
#include "raster/render_context.h"
#include "raster/render_mode.h"
#include "raster/shadow_renderer.h"
#include "raster/svg_shadow_renderer.h"
#include "raster/textured_lit_renderer.h"
#include "raster/textured_renderer.h"
#include "raster/vertex_projection.h"

const MaterialMaps& faceMaps(const Mesh& mesh, const MeshFace& face) {
    const int index = face.materialIndex;
    if (index >= 0 && static_cast<size_t>(index) < mesh.materialMaps.size())
        return mesh.materialMaps[static_cast<size_t>(index)];
    // A face without a material (or with one the file does not hold) draws with the
    // built-in maps.
    return builtinMaterialMaps();
}

namespace {

// Whether the face lies wholly inside the frustum and its first fan triangle turns away from
// the camera: every renderer of modes 1 to 10 then stops at that triangle having drawn and
// written nothing, so it need not be called.
bool turnsAwayInside(const MeshFace& f, const ProjectedVertices& projected) {
    if (!projected.inside) return false;
    const int corners = f.cornerCount < 4 ? f.cornerCount : 4;
    for (int c = 0; c < corners; ++c)
        if (!projected.inside[f.vertexIndex[c]]) return false;
    const float* p0 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[0]);
    const float* p1 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[1]);
    const float* p2 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[2]);
    return corners >= 3 && !facingTest(p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]);
}

// The faces far to near, each through draw and then, where the mode casts one, the shadow
// pass. The renderer is chosen once for the mesh, outside this loop.
template <class Draw>
void drawFaces(Mesh& mesh, uint32_t* frameBuffer, const ProjectedVertices& projected,
               bool castsShadow, Draw&& draw) {
    const ShadowInputs shadow{mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                              mesh.shadowPlaneDistance};
    const float* view = mesh.viewVertices.data();
    const float* normals = mesh.worldNormals.data();
    const int faceCount = static_cast<int>(mesh.faceCount);
    for (int k = 0; k < faceCount; ++k) {
        const MeshFace& f = mesh.faces[static_cast<size_t>(mesh.faceOrder[static_cast<size_t>(k)])];
        const bool drawn = !turnsAwayInside(f, projected);
        if (!drawn && !castsShadow) continue;
        const MaterialMaps& maps = faceMaps(mesh, f);
        const FaceInputs face{k,
                              f.cornerCount < 4 ? f.cornerCount : 4,
                              view,
                              normals,
                              f.s,
                              f.t,
                              f.vertexIndex,
                              maps.sizeIndex[kDiffuseMap],
                              maps.maps[kDiffuseMap],
                              frameBuffer,
                              projected};
        if (drawn) draw(face);
        if (castsShadow) renderShadowFace(face, shadow);
    }
}

} // namespace

void renderMesh(Mesh& mesh, uint32_t* frameBuffer) {
    if (mesh.onScreen == 0) return;
    const int mode = mesh.renderMode;
    prepareMeshGeometry(mesh, modeUsesNormals(mode));

    if (mode == kModeSvgShadow) {
        // The shadow polygons are points of their own: no vertex projection, no shadow pass.
        const ShadowInputs shadow{mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                                  mesh.shadowPlaneDistance};
        drawFaces(mesh, frameBuffer, ProjectedVertices{}, false,
                  [&](const FaceInputs& face) { writeShadowFace(face, shadow); });
        return;
    }
    const ProjectedVertices projected =
        projectMeshVertices(mesh.viewVertices.data(), mesh.viewVertices.size() / 3);
    const bool shadows = modeCastsShadow(mode);
    switch (mode) {
    case kModeTextured:
        drawFaces(mesh, frameBuffer, projected, shadows,
                  [](const FaceInputs& face) { drawTexturedFace(face); });
        break;
    case kModeLitClamped:
    case kModeLitClampedShadowed:
        drawFaces(mesh, frameBuffer, projected, shadows,
                  [](const FaceInputs& face) { renderLitFace(face, 1); });
        break;
    case kModeLit:
    case kModeLitShadowed:
        drawFaces(mesh, frameBuffer, projected, shadows,
                  [](const FaceInputs& face) { renderLitFace(face, 0); });
        break;
    case kModeFaceColourClamped:
    case kModeFaceColour:
    case kModeFaceColourClampedShadowed:
    case kModeFaceColourShadowed: {
        const int clampLight =
            (mode == kModeFaceColourClamped || mode == kModeFaceColourClampedShadowed) ? 1 : 0;
        drawFaces(mesh, frameBuffer, projected, shadows, [clampLight](const FaceInputs& face) {
            // The first pass leaves the colour it measured; 0 when it gave up on the face.
            uint32_t colour = 0;
            measureFaceColour(face, colour, clampLight);
            drawFlatFace(face, colour);
        });
        break;
    }
    case kModeTexturedLit:
        drawFaces(mesh, frameBuffer, projected, shadows,
                  [](const FaceInputs& face) { renderTexturedLitFace(face); });
        break;
    default:
        break;
    }
}
