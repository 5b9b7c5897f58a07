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
#include "raster/textured_lit_renderer.h"
#include "raster/textured_renderer.h"

const MaterialMaps& faceMaps(const Mesh& mesh, const MeshFace& face) {
    const int index = face.materialIndex;
    if (index >= 0 && static_cast<size_t>(index) < mesh.materialMaps.size())
        return mesh.materialMaps[static_cast<size_t>(index)];
    // A face without a material (or with one the file does not hold) draws with the
    // built-in maps.
    return builtinMaterialMaps();
}

void renderMesh(Mesh& mesh, uint32_t* frameBuffer) {
    if (mesh.onScreen == 0) return;
    prepareMeshGeometry(mesh);

    const float* view = mesh.viewVertices.data();
    const float* normals = mesh.worldNormals.data();
    const int mode = mesh.renderMode;
    const int faceCount = static_cast<int>(mesh.faceCount);
    for (int k = 0; k < faceCount; ++k) {
        const MeshFace& f = mesh.faces[static_cast<size_t>(mesh.faceOrder[static_cast<size_t>(k)])];
        const MaterialMaps& maps = faceMaps(mesh, f);
        const int corners = f.cornerCount < 4 ? f.cornerCount : 4;
        const int size = maps.sizeIndex[kDiffuseMap];
        const uint32_t* texels = maps.maps[kDiffuseMap];

        switch (mode) {
        case kModeTextured:
            drawTexturedFace(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, texels,
                             frameBuffer);
            break;
        case kModeLitClamped:
        case kModeLitClampedShadowed:
            renderLitFace(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, texels,
                          frameBuffer, 1);
            break;
        case kModeLit:
        case kModeLitShadowed:
            renderLitFace(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, texels,
                          frameBuffer, 0);
            break;
        case kModeFaceColourClamped:
        case kModeFaceColour:
        case kModeFaceColourClampedShadowed:
        case kModeFaceColourShadowed: {
            const int clampLight =
                (mode == kModeFaceColourClamped || mode == kModeFaceColourClampedShadowed) ? 1 : 0;
            uint32_t colour = 0;
            measureFaceColour(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, texels,
                              frameBuffer, colour, clampLight);
            drawFlatFace(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, colour,
                         frameBuffer);
            break;
        }
        case kModeTexturedLit:
            renderTexturedLitFace(k, corners, view, normals, f.s, f.t, f.vertexIndex, size, texels,
                                  frameBuffer);
            break;
        case kModeSvgShadow:
            writeShadowFace(k, corners, view, normals, f.s, f.t, f.vertexIndex,
                            mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                            mesh.shadowPlaneDistance, frameBuffer);
            break;
        default:
            break;
        }
        if (modeCastsShadow(mode))
            renderShadowFace(k, corners, view, normals, f.s, f.t, f.vertexIndex,
                             mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                             mesh.shadowPlaneDistance, frameBuffer);
    }
}
