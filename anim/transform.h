// transform.h: per-frame object transform, frustum rejection, skinning, face ordering,
// lighting normals, and the mesh transform controls used by the key commands.
#pragma once

#include "anim/face_order.h"
#include "assets/mesh.h"
#include "math/camera.h"
#include "raster/render_context.h"

void updateLightDirectionView(RenderContext& rc, const Matrix34& cameraMatrix);
void transformMesh(RenderContext& rc, Mesh& mesh, const Camera& camera, double nowMs);
// The geometry stage of renderMesh: view-space vertices, far-to-near face order and, when the
// mesh's renderer lights its corners, world-oriented corner normals. The face ordering works
// in scratch, which the meshes drawn one after another share.
void prepareMeshGeometry(Mesh& mesh, FaceOrderScratch& scratch, bool withNormals = true);
// The faces a per-face loop may visit: the count, never past the face list, the sort keys or
// the drawing order.
size_t faceLimit(const Mesh& mesh);
// Whether any vertex of the mesh can be moved by a joint (positions and normals are skinned).
bool meshIsSkinned(const Mesh& mesh);
// The face order sorted once more over the depths prepareMeshGeometry left, as a second
// geometry stage over the same vertices would leave it.
void reorderFaces(Mesh& mesh, FaceOrderScratch& scratch);
// The world-oriented corner normals of the face drawn k-th, into its slot of worldNormals
// (what prepareMeshGeometry does for every face with withNormals, sizing them first); nothing
// where worldNormals has no slot k.
void computeWorldNormals(Mesh& mesh, size_t k);
// The same from the face's corners as the caller holds them (vertex indices and the normals
// of the face record).
void computeWorldNormals(Mesh& mesh, size_t k, const uint32_t* vertexIndex,
                         const float (*cornerNormals)[3], int corners);
// The same into out, 3 floats per corner, for renderers that light only the faces they draw
// and keep no normals between frames.
void worldNormalsOf(const Mesh& mesh, const uint32_t* vertexIndex, const float (*cornerNormals)[3],
                    int corners, float* out);

// Internal stages, exposed for tests.
// Vertex by index into mesh.vertices; its influences are mesh.influences at the same index.
void skinPosition(Mesh& mesh, size_t vertex, float* out);
void skinNormal(const Mesh& mesh, size_t vertex, const float* n, float* out);
bool isBoxOutsideFrustum(const RenderContext& rc, const float corners[8][3]);
int countCornersInside(const float corners[8][3], const float* plane);
void computeFaceDepths(Mesh& mesh);

// Mesh transform controls; angles exchanged in degrees.
void setMeshPosition(Mesh& mesh, float x, float y, float z);
void setMeshRotationDegrees(Mesh& mesh, float a, float b, float c);
float getMeshPosition(const Mesh& mesh, int axis);
float getMeshRotationDegrees(const Mesh& mesh, int axis);
void rotateMeshDegrees(Mesh& mesh, int axis, float degrees);
void moveMesh(Mesh& mesh, int axis, float distance);
void setRenderMode(Mesh& mesh, int mode);
int getRenderMode(const Mesh& mesh);
void setAnimFps(Mesh& mesh, float fps);
int getFaceCount(const Mesh& mesh);
