// render_context.h: the render state handed to the transform stage, the clippers and every
// renderer, the frame target it draws into and the small operations all renderers use alike
// (texture size, projection, facing test, shadow fill).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "raster/face_records.h"
#include "svg/svg_writer.h"

// A clipped convex face of up to four corners gains at most one vertex per frustum plane,
// so ten is the most a clip can leave; the arrays are sized to the stage work polygon.
constexpr int kClipCapacity = 16;

// The frame and depth buffers a render state draws into, owned by whoever shows or keeps the
// frame and sized once.
struct FrameTarget {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> frame;
    std::vector<float> depth;
};

// Which row bands one face of the pass drawn in bands may reach, and its shadow: bands first
// to last (none when last < first), and whether each passes the facing test. A shadow the
// frame cuts is clipped once, before the bands: its shadowCorners corners then lie in the
// pass's shadow corners from shadowAt on (-1: clipped where it is drawn).
struct FaceBands {
    int16_t first, last;
    int16_t shadowFirst, shadowLast;
    bool facing, shadowFacing;
    int8_t shadowCorners;
    int32_t shadowAt;
};

struct RenderContext;

// The storage of the passes drawn in row bands, in the render state that draws them: each
// array grows with the largest mesh or the most workers yet, and is kept for the next pass.
struct BandPassStorage {
    // The states of the row-band workers, and their writers, exporting nothing but the parts
    // of an export they are given. Made at the first frame drawn on more than one worker.
    std::vector<RenderContext> bandStates;
    std::vector<SvgWriter> bandWriters;
    // The bands each face of the pass reaches, by drawing position; grows with the largest
    // mesh drawn in bands.
    std::vector<FaceBands> faceBands;
    // The drawing positions each band's walk takes, made by the pass's slot chunks: chunk c of
    // the faces [first, end) keeps, from kBandRunsPerFace * first on, the run of its faces that
    // reach every band of the frame, then one run per band of those that reach it, each in
    // drawing order. bandRunStarts holds, for chunk c, bands + 2 offsets into bandRuns, the
    // runs lying between consecutive ones; -1 first when the chunk's runs had no room, so that
    // every band's walk takes the whole chunk. Grows with the largest mesh drawn in bands.
    std::vector<int32_t> bandRuns;
    std::vector<int32_t> bandRunStarts;
    // The clipped and projected corners of the shadows the frame cuts (screen x, y and 1/z
    // each), taken in blocks by the slot chunks; a shadow that finds no room left is clipped
    // in each band it reaches. Grows with what the cut shadows of a pass ask for.
    std::vector<float> shadowCorners;
    // The frame's bands in the order the workers take them, and the faces each one walks.
    std::vector<int32_t> bandOrder;
    std::vector<int32_t> bandWork;
    // The parts of a painter export written on the workers, one a slot chunk, put in the file
    // in order after the pass; each keeps its storage for the next export.
    std::vector<std::string> exportParts;
    // The same for the exact form's face records, put after the frame's own.
    std::vector<std::vector<FaceRecord>> recordParts;
};

struct RenderContext {
    // The export the renderers of the SVG modes write to and whose facing flags every facing
    // test follows; set by the owner of the export before anything is drawn.
    SvgWriter* writer = nullptr;
    // The triangles drawn in the frame of an exact export, for its hidden-surface pass.
    FaceRecords records;

    // Screen and buffers (those of the frame target bound to it)
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    int32_t pixelCount = 640 * 480;
    uint32_t* frameBuffer = nullptr; // 0x00RRGGBB, row 0 at the top
    float* depthBuffer = nullptr;    // view-space z of the nearest surface; greater is nearer
    uint32_t hiddenMeshBits = 0;     // one 4-bit group per mesh, set when it is not drawn
    // The row bands this state draws: band rowBand of rowBands (see row_bands.h); 0 of 1 draws
    // every line.
    int32_t rowBand = 0;
    int32_t rowBands = 1;

    // Projection and frustum
    float projectionScale = 1.0f;
    float nearDistance = 10.0f;
    float farDistance = 250.0f;
    float frustumPlanes[6][4] = {}; // near, far, left, right, bottom, top: (nx, ny, nz, d)

    // Light and colours
    float lightDirection[3] = {0, 0, 0};
    float lightDirectionView[3] = {0, 0, 0};
    int32_t lightColour[3] = {0, 0, 0};
    int32_t ambientColour[3] = {0, 0, 0};
    int32_t backgroundColour[3] = {0, 0, 0};

    // Texture addressing, per face
    int32_t texSize = 2;
    float texMaxCoord = 1.0f;
    int32_t texShift = 1;
    int32_t texMask = 1;

    // Clipped polygon
    float clipX[kClipCapacity], clipY[kClipCapacity], clipZ[kClipCapacity];
    float clipU[kClipCapacity], clipV[kClipCapacity], clipShade[kClipCapacity];
    // Set by the clippers when the clipped polygon is the face itself, all its corners inside
    // the frustum: their screen positions and 1/z then come from the pass's vertex projection.
    bool clipProjected = false;
    float clipScreenX[kClipCapacity], clipScreenY[kClipCapacity], clipInvZ[kClipCapacity];

    // Span state
    float leftX, rightX, leftSlope, rightSlope;
    float leftInvZ, leftUOverZ, leftVOverZ, leftShade;
    float invZStepX, uOverZStepX, vOverZStepX, shadeStepX;
    float invZStepY, uOverZStepY, vOverZStepY, shadeStepY;
    float leftInvZStep, leftUOverZStep, leftVOverZStep, leftShadeStep;

    // The shadow marks: a pixel darkened by the shadows of one plane holds that plane's mark
    // for the frame, so no other shadow triangle of the plane darkens it again, however the
    // depth interpolation rounds. Sized once; the planes of the frame are forgotten when the
    // depth buffer is cleared.
    std::vector<uint32_t> shadowMarks;
    uint32_t lastShadowMark = 0;
    int shadowPlaneCount = 0;
    float shadowPlanes[16][4];
    uint32_t shadowPlaneMarks[16];

    // The vertex projection of the mesh being drawn (projectMeshVertices), sized to the
    // largest mesh drawn so far.
    std::vector<uint8_t> vertexInside;
    std::vector<float> vertexScreen;
    // The same for the shadows of its vertices (projectShadowVertices).
    std::vector<uint8_t> shadowVertexInside;
    std::vector<float> shadowVertexScreen;
    // The face ordering's scratch, shared by the meshes of a frame and grown to the largest.
    FaceOrderScratch faceOrder;

    // What a pass drawn in row bands keeps from one pass to the next.
    BandPassStorage bandPass;
};

// Room for the runs of a chunk: this many positions per face of it. A face that reaches fewer
// than all of the frame's bands takes one position per band; one that reaches them all, one.
// A small face and its shadow reach two bands or three between them at 640 x 480, four or five
// at 1920 x 1080, more when they straddle band edges.
constexpr int kBandRunsPerFace = 8;

// hiddenMeshBits has room for the groups of this many meshes; later ones go unreported.
constexpr int kReportedHiddenMeshes = 8;

// Sizes the target's frame buffer to width x height and makes it the render state's, with the
// screen size.
void allocateFrameBuffer(RenderContext& rc, FrameTarget& target, int width, int height);
// Sizes the target's depth buffer to the screen's pixel count and makes it the render state's.
void allocateDepthBuffer(RenderContext& rc, FrameTarget& target);

// Makes the states of row-band workers 0 .. bands - 1 copies of this state for the pass under
// way, sharing its buffers, each with a writer of its own with its facing flags that exports
// nothing and collecting no face records. Allocates only when there are more workers than
// ever before.
void prepareBandStates(RenderContext& rc, int bands);

void clearFrame(uint32_t* pixels, int r, int g, int b, int start, int end);
void clearDepth(RenderContext& rc, float value, int start, int end);
// The buffers of a new frame: every pixel the background r, g, b and every depth `depth`, in
// chunks on the worker pool for a large frame, and its shadow planes forgotten, as clearFrame
// and clearDepth over the whole screen leave them.
void clearBuffers(RenderContext& rc, int r, int g, int b, float depth);
inline void selectTextureSize(RenderContext& rc, int sizeClass) {
    // Size classes outside the table cannot come from the texture cache; hold them to it so
    // that a texel address can never leave the map.
    if (sizeClass < 0) sizeClass = 0;
    if (sizeClass > 11) sizeClass = 11;
    rc.texShift = sizeClass + 1;
    rc.texSize = 1 << rc.texShift;
    rc.texMask = rc.texSize - 1;
    rc.texMaxCoord = static_cast<float>(rc.texMask);
}

// View space to screen: sx = w2 (1 - x / (scale z)), sy = h2 + w2 (y / (scale z)), for the
// frame's half width w2 and half height h2.
inline void projectPoint(float w2, float h2, float scale, float x, float y, float z, float& sx,
                         float& sy) {
    sx = w2 * (1.0f - x / (scale * z));
    sy = h2 + w2 * (y / (scale * z));
}
inline void projectToScreen(const RenderContext& rc, float x, float y, float z, float& sx,
                            float& sy) {
    projectPoint(static_cast<float>(rc.screenWidth >> 1), static_cast<float>(rc.screenHeight >> 1),
                 rc.projectionScale, x, y, z, sx, sy);
}

// Whether a triangle with these screen corners is drawn, under the writer's facing flags.
inline bool facingTest(const RenderContext& rc, float x0, float y0, float x1, float y1, float x2,
                       float y2) {
    // Twice the signed area: counter-clockwise corners as seen by the camera give S <= 0.
    const float s = (x0 - x1) * (y0 + y1) + (x2 - x0) * (y0 + y2) + (x1 - x2) * (y1 + y2);
    const bool front = rc.writer->frontFaces != 0;
    if (rc.writer->twoSided != 0) return s > 0 ? front : true;
    return s > 0 ? !front : front;
}
// A pixel (0x00RRGGBB, any top byte) under a shadow of shadowColour: each channel times
// (shadow + ambient) / 256, limited to 0 .. 255, with the top byte set.
uint32_t shadowedPixel(const RenderContext& rc, uint32_t pixel, uint32_t shadowColour);
// The same under the ambient colour given (three channels).
uint32_t shadowedPixelIn(const int32_t* ambientColour, uint32_t pixel, uint32_t shadowColour);
// The SVG shadow fill: the shadow as it falls on the background.
void setShadowFill(RenderContext& rc, uint32_t shadowColour);
