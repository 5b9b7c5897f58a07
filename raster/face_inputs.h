// face_inputs.h: what the render-mode dispatch hands every renderer for one face.
#pragma once

#include <cstdint>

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
};

// The plane a mesh's shadow falls on, in view space, and the colour it darkens with.
struct ShadowInputs {
    float shadowPlaneOffset;   // height of the plane above the mesh (not used by the passes)
    uint32_t shadowColour;     // 0xFFRRGGBB
    const float* viewUp;       // the plane's normal: the world's up axis in view space
    float shadowPlaneDistance; // the plane is { q : viewUp . q = shadowPlaneDistance }
};
