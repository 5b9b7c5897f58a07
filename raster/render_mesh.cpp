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

    const int mode = mesh.renderMode;
    const ShadowInputs shadow{mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                              mesh.shadowPlaneDistance};
    const int faceCount = static_cast<int>(mesh.faceCount);
    for (int k = 0; k < faceCount; ++k) {
        const MeshFace& f = mesh.faces[static_cast<size_t>(mesh.faceOrder[static_cast<size_t>(k)])];
        const MaterialMaps& maps = faceMaps(mesh, f);
        const FaceInputs face{k,
                              f.cornerCount < 4 ? f.cornerCount : 4,
                              mesh.viewVertices.data(),
                              mesh.worldNormals.data(),
                              f.s,
                              f.t,
                              f.vertexIndex,
                              maps.sizeIndex[kDiffuseMap],
                              maps.maps[kDiffuseMap],
                              frameBuffer};

        switch (mode) {
        case kModeTextured:
            drawTexturedFace(face);
            break;
        case kModeLitClamped:
        case kModeLitClampedShadowed:
            renderLitFace(face, 1);
            break;
        case kModeLit:
        case kModeLitShadowed:
            renderLitFace(face, 0);
            break;
        case kModeFaceColourClamped:
        case kModeFaceColour:
        case kModeFaceColourClampedShadowed:
        case kModeFaceColourShadowed: {
            const int clampLight =
                (mode == kModeFaceColourClamped || mode == kModeFaceColourClampedShadowed) ? 1 : 0;
            // The first pass leaves the colour it measured; 0 when it gave up on the face.
            uint32_t colour = 0;
            measureFaceColour(face, colour, clampLight);
            drawFlatFace(face, colour);
            break;
        }
        case kModeTexturedLit:
            renderTexturedLitFace(face);
            break;
        case kModeSvgShadow:
            writeShadowFace(face, shadow);
            break;
        default:
            break;
        }
        if (modeCastsShadow(mode)) renderShadowFace(face, shadow);
    }
}
