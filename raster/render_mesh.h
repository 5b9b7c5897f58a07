// render_mesh.h: the render-mode dispatch: one mesh, face by face, far to near.
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "assets/mesh.h"

void renderMesh(RenderContext& rc, Mesh& mesh, uint32_t* frameBuffer);
// The maps a face draws with: its material's, or the built-in maps when it has none.
const MaterialMaps& faceMaps(const Mesh& mesh, const MeshFace& face);
