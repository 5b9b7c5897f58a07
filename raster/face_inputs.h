// face_inputs.h: what the render-mode dispatch hands every renderer for one face.
#pragma once

#include <cstdint>

// The vertices of the mesh being drawn, projected once for the pass (see
// projectMeshVertices): for every vertex whether it lies inside all six frustum planes and,
// where it does, its screen position and 1/z. Without it (null) every face is clipped and
// projected on its own.
struct ProjectedVertices {
    const uint8_t* inside = nullptr;
    const float* screen = nullptr; // sx, sy, 1/z per vertex
};

struct FaceInputs {
    int k;                     // drawing position: index into faceOrder and worldNormals
    int cornerCount;           // 3 or 4
    const float* viewVertices; // the mesh's view-space vertices, 3 floats each
    const float* worldNormals; // 12 floats per drawing position: 4 corner normals
    const float* s;            // the face's texture coordinates, one per corner
    const float* t;
    const uint32_t* vertexIndex; // the face's corners as indices into viewVertices
    int sizeClass;               // size class of the face's diffuse map
    const uint32_t* texels;      // the diffuse map, 0x00RRGGBB
    uint32_t* frameBuffer;
    ProjectedVertices projected = {};
    const float* cornerShades = nullptr; // the corners' diffuse shades, when already made
};

// The plane a mesh's shadow falls on, in view space, and the colour it darkens with.
struct ShadowInputs {
    float shadowPlaneOffset;          // height of the plane above the mesh (not used by the passes)
    uint32_t shadowColour;            // 0xFFRRGGBB
    const float* viewUp;              // the plane's normal: the world's up axis in view space
    float shadowPlaneDistance;        // the plane is { q : viewUp . q = shadowPlaneDistance }
    ProjectedVertices projected = {}; // the vertices' shadows projected for the pass, or none
    uint32_t mark = 0; // the plane's shadow mark in this frame (shadowPlaneMark); 0 for none
    // The frame's shadow marks, one per pixel, when they are not those of the render state
    // drawing (a row-band worker's state shares those of the state it draws for).
    uint32_t* marks = nullptr;
};
