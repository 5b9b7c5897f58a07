// render_mesh.cpp: the render-mode dispatch: a mesh's geometry stage, then every face far
// to near through the renderer(s) of the mesh's mode, with the shadow pass where it casts.
#include "raster/render_mesh.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "anim/transform.h"
#include "assets/texture_cache.h"
#include "raster/clip_shaded.h"
#include "raster/clip_shadow.h"
#include "raster/clip_stage.h"
#include "raster/face_colour_pass.h"
#include "raster/face_record.h"
#include "raster/flat_renderer.h"
#include "raster/lit_renderer.h"
#include "raster/render_context.h"
#include "raster/render_mode.h"
#include "raster/row_bands.h"
#include "raster/shadow_renderer.h"
#include "raster/svg_shadow_renderer.h"
#include "raster/textured_lit_renderer.h"
#include "raster/textured_renderer.h"
#include "raster/vertex_projection.h"
#include "svg/svg_writer.h"

const MaterialMaps& faceMaps(const Mesh& mesh, const MeshFace& face) {
    const int index = face.materialIndex;
    if (index >= 0 && static_cast<size_t>(index) < mesh.materialMaps.size())
        return mesh.materialMaps[static_cast<size_t>(index)];
    // A face without a material (or with one the file does not hold) draws with the
    // built-in maps.
    return mesh.builtinMaps ? *mesh.builtinMaps : builtinMaterialMaps();
}

namespace {

// The slot of drawing position k, brought up to date with the face the order now puts there.
// In a frame whose order has not changed every slot is still good, and the faces are read in
// sequence.
MeshDrawFace& drawFaceAt(Mesh& mesh, int k) {
    MeshDrawFace& slot = mesh.drawFaces[static_cast<size_t>(k)];
    const int32_t index = mesh.faceOrder[static_cast<size_t>(k)];
    if (slot.face != index) {
        const MeshFace& f = mesh.faces[static_cast<size_t>(index)];
        for (int c = 0; c < 4; ++c) {
            slot.vertexIndex[c] = f.vertexIndex[c];
            slot.s[c] = f.s[c];
            slot.t[c] = f.t[c];
        }
        const MaterialMaps& maps = faceMaps(mesh, f);
        slot.texels = maps.maps[kDiffuseMap];
        slot.sizeClass = static_cast<int8_t>(maps.sizeIndex[kDiffuseMap]);
        slot.cornerCount = static_cast<int8_t>(f.cornerCount < 4 ? f.cornerCount : 4);
        slot.shadeEpoch = 0;
        slot.face = index;
    }
    return slot;
}

// Faces come in depth order: a slot whose face has changed is filled from the face list,
// scattered through memory, and each face covers a few pixels somewhere in the frame. So,
// ahead of the face being drawn: the record of a changed slot far ahead, the projected
// corners of a nearer one, and the frame and depth lines under one nearer still.
constexpr int kPrefetchRecord = 12, kPrefetchCorners = 8, kPrefetchPixels = 4;

const uint32_t* cornersAhead(const Mesh& mesh, int k) {
    const MeshDrawFace& slot = mesh.drawFaces[static_cast<size_t>(k)];
    const int32_t index = mesh.faceOrder[static_cast<size_t>(k)];
    return slot.face == index ? slot.vertexIndex
                              : mesh.faces[static_cast<size_t>(index)].vertexIndex;
}

// The face record that slot k will be filled from, where its face has changed.
inline void prefetchChangedRecord(const Mesh& mesh, int k) {
    const int32_t index = mesh.faceOrder[static_cast<size_t>(k)];
    if (mesh.drawFaces[static_cast<size_t>(k)].face == index) return;
    const char* record = reinterpret_cast<const char*>(&mesh.faces[static_cast<size_t>(index)]);
    __builtin_prefetch(record);
    __builtin_prefetch(record + sizeof(MeshFace) - 1);
}

void prefetchFaces(const RenderContext& rc, const Mesh& mesh, int k, int faceCount,
                   const ProjectedVertices& projected, const uint32_t* frameBuffer) {
    if (k + kPrefetchRecord < faceCount) prefetchChangedRecord(mesh, k + kPrefetchRecord);
    if (!projected.inside) return;
    if (k + kPrefetchCorners < faceCount) {
        const uint32_t* corners = cornersAhead(mesh, k + kPrefetchCorners);
        for (int c = 0; c < 3; ++c)
            __builtin_prefetch(projected.screen + 3 * static_cast<size_t>(corners[c]));
    }
    if (k + kPrefetchPixels < faceCount) {
        const uint32_t v = cornersAhead(mesh, k + kPrefetchPixels)[0];
        if (!projected.inside[v]) return;
        const float* p = projected.screen + 3 * static_cast<size_t>(v);
        // Only a hint: a corner off the frame is held to it.
        const int x =
            p[0] > 0 && p[0] < static_cast<float>(rc.screenWidth) ? static_cast<int>(p[0]) : 0;
        const int y =
            p[1] > 0 && p[1] < static_cast<float>(rc.screenHeight) ? static_cast<int>(p[1]) : 0;
        const size_t at =
            static_cast<size_t>(y) * static_cast<size_t>(rc.screenWidth) + static_cast<size_t>(x);
        __builtin_prefetch(rc.depthBuffer + at);
        __builtin_prefetch(frameBuffer + at);
    }
}

// Whether the face (or its shadow, given the shadows' projection) lies wholly inside the
// frustum and its first fan triangle turns away from the camera: every renderer of modes 1 to
// 10, and the shadow pass, then stops at that triangle having drawn and written nothing, so it
// need not be called.
// Whether every corner of the face lies inside the frustum, as the projection found it.
bool wholeInside(const MeshDrawFace& f, const ProjectedVertices& projected) {
    if (!projected.inside || f.cornerCount < 3) return false;
    for (int c = 0; c < f.cornerCount; ++c)
        if (!projected.inside[f.vertexIndex[c]]) return false;
    return true;
}

// Whether the face's first fan triangle, projected, turns away from the camera.
bool firstTriangleTurnsAway(const RenderContext& rc, const MeshDrawFace& f,
                            const ProjectedVertices& projected) {
    const float* p0 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[0]);
    const float* p1 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[1]);
    const float* p2 = projected.screen + 3 * static_cast<size_t>(f.vertexIndex[2]);
    return !facingTest(rc, p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]);
}

bool turnsAwayInside(const RenderContext& rc, const MeshDrawFace& f,
                     const ProjectedVertices& projected) {
    return wholeInside(f, projected) && firstTriangleTurnsAway(rc, f, projected);
}

// Whether the face's shadow, given the shadows' projection, draws and records nothing: wholly
// inside the frustum, its first fan triangle turns away from the camera, or all its corners lie
// in one row (a corner at y in row trunc(y + 0.5)), so that the set-up passes over every fan
// triangle of it. The shadow pass need not be called for it.
bool shadowDrawsNothing(const RenderContext& rc, const MeshDrawFace& f,
                        const ProjectedVertices& projected) {
    if (!wholeInside(f, projected)) return false;
    if (firstTriangleTurnsAway(rc, f, projected)) return true;
    const int row =
        truncToInt(projected.screen[3 * static_cast<size_t>(f.vertexIndex[0]) + 1] + 0.5f);
    for (int c = 1; c < f.cornerCount; ++c)
        if (truncToInt(projected.screen[3 * static_cast<size_t>(f.vertexIndex[c]) + 1] + 0.5f) !=
            row)
            return false;
    return true;
}

// The shade epoch of the mesh's slots for this pass, or 0 when shades are not kept: a skinned
// mesh's normals move with its joints. A new epoch begins when the orientation or the light
// differs from the one the slots' shades were made under. A slot's shades are good only when
// made in the current epoch, and epochs only grow, so the slots of earlier ones need not be
// touched: only when the count starts again from 1 are they all marked as having none (a
// mesh turned every frame comes to that once in 65 535 frames).
uint32_t shadeEpochOf(const RenderContext& rc, Mesh& mesh) {
    if (meshIsSkinned(mesh)) return 0;
    const float* light = rc.lightDirection;
    if (mesh.shadeEpoch == 0 ||
        std::memcmp(mesh.shadeRotation, mesh.rotationMatrix.m, sizeof mesh.shadeRotation) != 0 ||
        std::memcmp(mesh.shadeLight, light, sizeof mesh.shadeLight) != 0) {
        if (mesh.shadeEpoch >= UINT16_MAX || mesh.shadeEpoch == 0) {
            mesh.shadeEpoch = 1;
            for (MeshDrawFace& slot : mesh.drawFaces) slot.shadeEpoch = 0;
        } else {
            ++mesh.shadeEpoch;
        }
        std::memcpy(mesh.shadeRotation, mesh.rotationMatrix.m, sizeof mesh.shadeRotation);
        std::memcpy(mesh.shadeLight, light, sizeof mesh.shadeLight);
    }
    return mesh.shadeEpoch;
}

// The corner shades of a slot's face: kept in the slot while the mesh neither turns nor
// bends, else made from its world-oriented normals (from the face record) as the shaded clip
// would make them.
const float* cornerShadesOf(RenderContext& rc, const Mesh& mesh, MeshDrawFace& slot,
                            uint32_t epoch) {
    if (epoch != 0 && slot.shadeEpoch == epoch) return slot.shades;
    const MeshFace& f = mesh.faces[static_cast<size_t>(slot.face)];
    float normals[12];
    worldNormalsOf(mesh, slot.vertexIndex, f.normals, slot.cornerCount, normals);
    for (int c = 0; c < slot.cornerCount; ++c) slot.shades[c] = cornerShade(rc, 0, c, normals);
    slot.shadeEpoch = static_cast<uint16_t>(epoch);
    return slot.shades;
}

// The room an export part keeps: this much, and this much a face of it.
constexpr size_t kExportPartRoom = 16384, kExportFaceRoom = 192;

// What every row-band worker of one mesh's pass reads: the main state's pass inputs and the
// mode's draw, which the workers call with their own states, and the next band to be drawn.
template <class Draw> struct BandPass {
    RenderContext* rc;
    const Mesh* mesh;
    const ProjectedVertices* projected;
    const ShadowInputs* shadow;
    uint32_t* frameBuffer;
    int faceCount;
    int bands;  // of the frame, each with its run of faces
    int chunks; // of the slot pass, each with its runs
    bool lightsCorners;
    Draw* draw;
    // A painter export is written, or the exact form's face records collected, in parts, the
    // slot chunks' positions each, before the bands are drawn (parts 0: neither); a pass that
    // only writes draws no band.
    int parts;
    uint8_t exportState; // of the painter export written in parts
    bool collecting;     // the records are collected in parts
    bool drawsLines;
    std::atomic<int> nextPart;
    std::atomic<int> nextBand;
};

// The bands of the lines a face (or its shadow) may reach. With all its corners inside the
// frustum, its fan triangles take these very corners (the clip stage passes such a face over
// and hands on the pass's projection), and each triangle draws the lines after the row of its
// top corner to the row of its bottom one, a corner at y having row trunc(y + 0.5): so the
// face draws no line outside trunc(top + 0.5) + 1 to trunc(bottom + 0.5). A face whose
// corners all lie between the near and far planes but not all inside the sides is cut by the
// side planes alone, and every corner of what is left lies between two of its corners, in
// front of the camera, so projects between their rows: the same bound, with two lines either
// side for the clipped corners' own rounding. A shadow (shadow given) is clipped as a face
// whose corners are the shadow points clipShadowPolygon makes, so the same rule holds for
// those points; a corner without one leaves no shadow to draw. Any other face, or one with
// corners no row can hold, may reach every band; one turned away, none.
// The bands of the lines after the row of a polygon's top corner (at y = top) to the row of
// its bottom one, with margin lines more either side, held to the frame's: all bands where the
// corners lie beyond what a row can hold.
void bandsOfRows(const RenderContext& rc, float top, float bottom, int margin, int16_t& first,
                 int16_t& last) {
    const int lastLine = rc.screenHeight - 1;
    first = 0;
    last = static_cast<int16_t>(lastLine >> kRowBandShift);
    if (!(top > -1.0e6f && bottom < 1.0e6f)) return;
    int from = truncToInt(top + 0.5f) + 1 - margin, to = truncToInt(bottom + 0.5f) + margin;
    if (from < 0) from = 0;
    if (to > lastLine) to = lastLine;
    if (to < from) {
        first = 1;
        last = 0;
        return;
    }
    first = static_cast<int16_t>(from >> kRowBandShift);
    last = static_cast<int16_t>(to >> kRowBandShift);
}

void bandsReached(const RenderContext& rc, const MeshDrawFace& f,
                  const ProjectedVertices& projected, const float* view, const ShadowInputs* shadow,
                  bool facing, int16_t& first, int16_t& last) {
    const int lastLine = rc.screenHeight - 1;
    first = 1;
    last = 0;
    if (!facing || lastLine < 0) return;
    first = 0;
    last = static_cast<int16_t>(lastLine >> kRowBandShift);
    if (!projected.inside || f.cornerCount < 3) return;
    bool allInside = true;
    for (int c = 0; c < f.cornerCount; ++c)
        allInside = allInside && projected.inside[f.vertexIndex[c]];
    const float w2 = static_cast<float>(rc.screenWidth >> 1);
    const float h2 = static_cast<float>(rc.screenHeight >> 1);
    float top = 0.0f, bottom = 0.0f;
    for (int c = 0; c < f.cornerCount; ++c) {
        float y;
        if (allInside) {
            y = projected.screen[3 * static_cast<size_t>(f.vertexIndex[c]) + 1];
        } else {
            const float* p = view + 3 * static_cast<size_t>(f.vertexIndex[c]);
            float point[3];
            if (shadow) {
                if (!shadowPoint(p, shadow->viewUp, shadow->shadowPlaneDistance,
                                 rc.lightDirectionView, point)) {
                    first = 1;
                    last = 0;
                    return;
                }
                p = point;
            }
            if (!(planeDistance<ClipPlane::Near>(rc.frustumPlanes[0], p[0], p[1], p[2]) >= 0 &&
                  planeDistance<ClipPlane::Far>(rc.frustumPlanes[1], p[0], p[1], p[2]) >= 0))
                return;
            float x;
            projectPoint(w2, h2, rc.projectionScale, p[0], p[1], p[2], x, y);
        }
        if (c == 0 || y < top) top = y;
        if (c == 0 || y > bottom) bottom = y;
    }
    bandsOfRows(rc, top, bottom, allInside ? 0 : 2, first, last);
}

inline bool ownsAnyBand(const RenderContext& rc, int16_t first, int16_t last) {
    return ownsAnyLine(rc.rowBand, rc.rowBands, first << kRowBandShift, last << kRowBandShift);
}

// One worker's share of the pass: part after part of a painter export, then band after band,
// each as the workers come free. A band's walk takes the faces that reach the band, in drawing
// order, as the single walk takes them, drawn on the band's lines alone; an export part's, the
// faces of its positions, written in that order. Which worker takes a part or a band changes
// nothing it makes, so a worker the machine holds up takes fewer. The slots were brought up
// to date, the corners lit and each chunk's runs of positions made before the workers
// started, so they only read them.
template <class Draw> void drawBand(void* context, int worker) {
    BandPass<Draw>& pass = *static_cast<BandPass<Draw>*>(context);
    RenderContext& rc = pass.rc->bandPass.bandStates[static_cast<size_t>(worker)];
    const Mesh& mesh = *pass.mesh;
    const float* view = mesh.viewVertices.data();
    const float* normals = mesh.worldNormals.data();
    const FaceBands* reach = pass.rc->bandPass.faceBands.data();
    const float* shadowCorners = pass.rc->bandPass.shadowCorners.data();
    // writes: the walk writes the export (or collects the exact form's face records). It takes
    // every face that faces the camera, each written or recorded wherever it lies, and draws no
    // line: the band walks draw them all.
    const auto visit = [&](int k, bool writes) {
        const FaceBands& r = reach[k];
        // A face none of whose lines are the band's is passed over, unless the walk writes:
        // every face's polygon is written, drawn or not.
        const bool drawn = r.facing && (writes || ownsAnyBand(rc, r.first, r.last));
        const bool shadowed =
            r.shadowFacing && (writes || ownsAnyBand(rc, r.shadowFirst, r.shadowLast));
        if (!drawn && !shadowed) return;
        const MeshDrawFace& f = mesh.drawFaces[static_cast<size_t>(k)];
        FaceInputs face{k,
                        f.cornerCount,
                        view,
                        normals,
                        f.s,
                        f.t,
                        f.vertexIndex,
                        f.sizeClass,
                        f.texels,
                        pass.frameBuffer,
                        *pass.projected};
        if (drawn) {
            if (pass.lightsCorners) face.cornerShades = f.shades;
            (*pass.draw)(rc, face);
        }
        if (shadowed) {
            if (r.shadowAt >= 0)
                renderClippedShadowFace(rc, face, *pass.shadow, shadowCorners + r.shadowAt,
                                        r.shadowCorners);
            else
                renderShadowFace(rc, face, *pass.shadow);
        }
    };
    rc.rowBands = pass.bands;
    // The parts of a painter export, each gathered apart by the worker's own writer, or of the
    // exact form's face records, each collected apart.
    SvgWriter& writer = *rc.writer;
    for (int part = pass.nextPart.fetch_add(1, std::memory_order_relaxed); part < pass.parts;
         part = pass.nextPart.fetch_add(1, std::memory_order_relaxed)) {
        std::string& text = pass.rc->bandPass.exportParts[static_cast<size_t>(part)];
        std::vector<FaceRecord>& records = pass.rc->bandPass.recordParts[static_cast<size_t>(part)];
        if (pass.collecting) {
            records.clear();
            std::swap(rc.records.records, records);
            rc.records.collecting = 1;
        } else {
            text.clear();
            writer.exportState = pass.exportState;
            writer.gathered = &text;
        }
        rc.rowBand = kNoRowBand;
        size_t first, end;
        chunkRange(static_cast<size_t>(pass.faceCount), part, pass.parts, first, end);
        // A polygon's text is some 150 bytes (at most 1280, for twelve points): room for the
        // usual, and for a few long ones, from the first export on.
        const size_t room = kExportPartRoom + (end - first) * kExportFaceRoom;
        if (!pass.collecting && text.capacity() < room) text.reserve(room);
        for (size_t k = first; k < end; ++k) visit(static_cast<int>(k), true);
        if (pass.collecting) std::swap(rc.records.records, records);
        // Room for twice what the part took, so that the parts of the exports that follow,
        // a little longer or shorter, fit without growing.
        if (records.capacity() < 2 * records.size()) records.reserve(2 * records.size());
        if (text.capacity() < 2 * text.size()) text.reserve(2 * text.size());
        rc.records.collecting = 0;
        writer.exportState = 0;
        writer.gathered = nullptr;
    }
    if (!pass.drawsLines) return;
    // Chunk by chunk, the run of faces reaching every band merged by position with the band's
    // own.
    const int bands = pass.bands;
    const int32_t* runs = pass.rc->bandPass.bandRuns.data();
    const int32_t* order = pass.rc->bandPass.bandOrder.data();
    const auto visitDrawing = [&](int k) { visit(k, false); };
    for (int next = pass.nextBand.fetch_add(1, std::memory_order_relaxed); next < bands;
         next = pass.nextBand.fetch_add(1, std::memory_order_relaxed)) {
        const int band = order[next];
        rc.rowBand = band;
        for (int c = 0; c < pass.chunks; ++c) {
            const int32_t* starts =
                pass.rc->bandPass.bandRunStarts.data() + static_cast<size_t>(c) * (bands + 2);
            if (starts[0] < 0) {
                size_t first, end;
                chunkRange(static_cast<size_t>(pass.faceCount), c, pass.chunks, first, end);
                for (size_t k = first; k < end; ++k) visitDrawing(static_cast<int>(k));
                continue;
            }
            const int32_t *all = runs + starts[0], *allEnd = runs + starts[1];
            const int32_t *own = runs + starts[band + 1], *ownEnd = runs + starts[band + 2];
            while (all != allEnd && own != ownEnd) visitDrawing(*all < *own ? *all++ : *own++);
            while (all != allEnd) visitDrawing(*all++);
            while (own != ownEnd) visitDrawing(*own++);
        }
    }
}

// The slot pass is cut in this many chunks per worker, each taken by the next worker free, so
// that a worker the machine keeps waiting holds up the others less.
constexpr int kSlotChunksPerWorker = 4;

// The slots of drawing positions brought up to date before a pass drawn in row bands, the
// corners of the faces drawn lit, and each chunk's runs; the workers take chunks of positions
// in turn until none is left.
struct SlotPass {
    RenderContext* rc;
    Mesh* mesh;
    const ProjectedVertices* projected;
    const ShadowInputs* shadow;
    bool castsShadow;
    int faceCount;
    int bands;
    int chunks;
    bool lightsCorners;
    uint32_t epoch;
    std::atomic<int> nextChunk;
    // The first of the shadow corners no chunk has taken, and the shadows that found the room
    // all taken.
    std::atomic<size_t> nextShadowCorners;
    std::atomic<size_t> shadowsWithoutRoom;
};

// The room for clipped shadows' corners is taken by the chunks this many floats at a time. It
// grows with what the frame's cut shadows need: a pass whose shadows did not all find room
// leaves twice the room they asked for to the next pass (a shadow that finds none is clipped
// in each band it reaches, as before there was room, and gives the same bits). A framed model
// and its shadows cut by no side of the frame take none.
constexpr size_t kShadowCornerBlock = 1536;
constexpr size_t kClippedShadowRoom = 3 * kMaxClippedVertices;

// A chunk's block of the shadow corners: [at, end) not yet used; full once the pass's room is
// all taken.
struct ShadowCornerBlock {
    size_t at = 0, end = 0;
    bool full = false;
};

// Room for one clipped shadow from the chunk's block, a new block taken when it is used up;
// null when the pass's room is all taken.
float* shadowCornerRoom(SlotPass& pass, ShadowCornerBlock& block) {
    if (block.full) return nullptr;
    if (block.end - block.at < kClippedShadowRoom) {
        std::vector<float>& room = pass.rc->bandPass.shadowCorners;
        const size_t at =
            pass.nextShadowCorners.fetch_add(kShadowCornerBlock, std::memory_order_relaxed);
        if (at + kShadowCornerBlock > room.size()) {
            block.full = true;
            return nullptr;
        }
        block.at = at;
        block.end = at + kShadowCornerBlock;
    }
    return pass.rc->bandPass.shadowCorners.data() + block.at;
}

// The runs of chunk `chunk`, its faces [first, end) having their bands: the faces reaching
// every one of the frame's bands, then each band's, in drawing order, or the mark that they
// had no room.
void makeBandRuns(RenderContext& rc, int chunk, int bands, int first, int end) {
    int32_t* starts = rc.bandPass.bandRunStarts.data() + static_cast<size_t>(chunk) * (bands + 2);
    const FaceBands* reach = rc.bandPass.faceBands.data();
    // With as many owners as bands, each band is its own owner.
    const auto reached = [bands](const FaceBands& r, auto&& each) {
        return bandWorkersOf(bands, r.facing ? r.first : 1, r.facing ? r.last : 0,
                             r.shadowFacing ? r.shadowFirst : 1, r.shadowFacing ? r.shadowLast : 0,
                             each);
    };
    // First how many each run holds (starts[b + 2] counts band b's, starts[1] the shared).
    for (int i = 0; i < bands + 2; ++i) starts[i] = 0;
    long long total = 0;
    for (int k = first; k < end; ++k)
        if (!reached(reach[k], [&](int w) {
                ++starts[w + 2];
                ++total;
            })) {
            ++starts[1];
            ++total;
        }
    const long long room = static_cast<long long>(end - first) * kBandRunsPerFace;
    if (total > room) {
        starts[0] = -1;
        return;
    }
    // Then the runs laid end to end from the chunk's room, and filled in drawing order.
    int32_t cursor = static_cast<int32_t>(static_cast<long long>(first) * kBandRunsPerFace);
    for (int i = 0; i < bands + 2; ++i) {
        const int32_t held = i == 0 ? 0 : starts[i];
        starts[i] = cursor;
        cursor += held;
    }
    // The cursors starts[1] (the shared run) and starts[b + 2] (band b's) stand at their
    // runs' beginnings; the fill moves each to its run's end, where the next run begins.
    int32_t* runs = rc.bandPass.bandRuns.data();
    for (int k = first; k < end; ++k)
        if (!reached(reach[k], [&](int w) { runs[starts[w + 2]++] = k; })) runs[starts[1]++] = k;
}

// Whether all of a face's corners are inside the frustum in the projection given.
bool cornersInside(const MeshDrawFace& f, const ProjectedVertices& projected) {
    if (!projected.inside) return false;
    for (int c = 0; c < f.cornerCount; ++c)
        if (!projected.inside[f.vertexIndex[c]]) return false;
    return true;
}

// A shadow the frame cuts, clipped and projected once into the chunk's room for the bands that
// draw it, and the bands it reaches made from its corners, which its fan triangles take: so
// exactly the bands of its lines, as for a shadow wholly inside. Where the room is all taken
// the shadow is clipped in each band and the bands are those bandsReached gives.
void clipShadowOnce(SlotPass& pass, RenderContext& scratch, const MeshDrawFace& f, FaceBands& r,
                    ShadowCornerBlock& block) {
    float* corners = shadowCornerRoom(pass, block);
    if (!corners) {
        pass.shadowsWithoutRoom.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int n = clipAndProjectShadow(
        scratch, f.cornerCount, pass.shadow->viewUp, pass.shadow->shadowPlaneDistance,
        pass.mesh->viewVertices.data(), f.vertexIndex, pass.shadow->projected, corners);
    r.shadowAt = static_cast<int32_t>(corners - pass.rc->bandPass.shadowCorners.data());
    r.shadowCorners = static_cast<int8_t>(n);
    block.at += 3 * static_cast<size_t>(n > 0 ? n : 0);
    if (n < 3) {
        r.shadowFirst = 1;
        r.shadowLast = 0;
        return;
    }
    float top = corners[1], bottom = corners[1];
    for (int i = 1; i < n; ++i) {
        const float y = corners[3 * i + 1];
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
    }
    bandsOfRows(scratch, top, bottom, 0, r.shadowFirst, r.shadowLast);
}

// Chunk `chunk` of the slot pass, made by worker `worker`, which clips on its band state.
void prepareSlotChunk(SlotPass& pass, int chunk, int worker) {
    RenderContext& scratch = pass.rc->bandPass.bandStates[static_cast<size_t>(worker)];
    ShadowCornerBlock block;
    size_t chunkFirst, chunkEnd;
    chunkRange(static_cast<size_t>(pass.faceCount), chunk, pass.chunks, chunkFirst, chunkEnd);
    const int first = static_cast<int>(chunkFirst), end = static_cast<int>(chunkEnd);
    for (int k = first; k < end; ++k) {
        // The record of a changed slot far ahead, as the single walk fetches it.
        if (k + kPrefetchRecord < end) prefetchChangedRecord(*pass.mesh, k + kPrefetchRecord);
        MeshDrawFace& f = drawFaceAt(*pass.mesh, k);
        // Only reads of the main state: its light, facing flags and frame size.
        const RenderContext& rc = *pass.rc;
        const bool facing = !turnsAwayInside(rc, f, *pass.projected);
        const bool shadowFacing =
            pass.castsShadow && !shadowDrawsNothing(rc, f, pass.shadow->projected);
        if (pass.lightsCorners && facing) cornerShadesOf(*pass.rc, *pass.mesh, f, pass.epoch);
        FaceBands& r = pass.rc->bandPass.faceBands[static_cast<size_t>(k)];
        r.facing = facing;
        r.shadowFacing = shadowFacing;
        const float* view = pass.mesh->viewVertices.data();
        bandsReached(rc, f, *pass.projected, view, nullptr, facing, r.first, r.last);
        bandsReached(rc, f, pass.shadow->projected, view, pass.shadow, shadowFacing, r.shadowFirst,
                     r.shadowLast);
        r.shadowAt = -1;
        r.shadowCorners = 0;
        if (shadowFacing && r.shadowFirst <= r.shadowLast && pass.shadow->projected.inside &&
            !cornersInside(f, pass.shadow->projected))
            clipShadowOnce(pass, scratch, f, r, block);
    }
    makeBandRuns(*pass.rc, chunk, pass.bands, first, end);
}

void prepareSlots(void* context, int worker) {
    SlotPass& pass = *static_cast<SlotPass*>(context);
    // Which chunk a worker takes changes nothing a chunk makes, only who makes it (and where
    // its clipped shadows lie in the room).
    for (int c = pass.nextChunk.fetch_add(1, std::memory_order_relaxed); c < pass.chunks;
         c = pass.nextChunk.fetch_add(1, std::memory_order_relaxed))
        prepareSlotChunk(pass, c, worker);
}

// The frame's bands in the order the workers take them: those reached by the most faces first,
// so that the last bands taken are small ones and the workers finish together (a mesh's shadow
// often crowds into a few bands). The faces that every band walks, those of the runs reaching
// all bands and of the chunks whose runs had no room, count alike for each and are left out.
void orderBandsByWork(RenderContext& rc, int bands, int chunks) {
    if (rc.bandPass.bandOrder.size() < static_cast<size_t>(bands)) {
        rc.bandPass.bandOrder.resize(static_cast<size_t>(bands));
        rc.bandPass.bandWork.resize(static_cast<size_t>(bands));
    }
    int32_t* work = rc.bandPass.bandWork.data();
    for (int b = 0; b < bands; ++b) work[b] = 0;
    for (int c = 0; c < chunks; ++c) {
        const int32_t* starts =
            rc.bandPass.bandRunStarts.data() + static_cast<size_t>(c) * (bands + 2);
        if (starts[0] < 0) continue;
        for (int b = 0; b < bands; ++b) work[b] += starts[b + 2] - starts[b + 1];
    }
    int32_t* order = rc.bandPass.bandOrder.data();
    for (int b = 0; b < bands; ++b) order[b] = b;
    // Which worker draws a band changes nothing drawn on it, so ties may fall either way.
    std::sort(order, order + bands, [work](int32_t a, int32_t b) { return work[a] > work[b]; });
}

// The row bands of the frame.
int frameBandsOf(const RenderContext& rc) {
    const int bands = (rc.screenHeight + (1 << kRowBandShift) - 1) >> kRowBandShift;
    return bands < 1 ? 1 : bands;
}

// How many row-band workers draw this pass: never more than the frame has bands.
int workersForPass(const RenderContext& rc) {
    const int workers = rowBandWorkers();
    const int frameBands = frameBandsOf(rc);
    return workers < frameBands ? workers : frameBands;
}

// The faces far to near, each through draw and then, where the mode casts one, the shadow
// pass. The renderer is chosen once for the mesh, outside this loop.
// shadowProjected: the vertices' shadows, projected once for the pass with the vertices
// themselves.
// drawsLines: false for a pass that only writes the export.
template <class Draw>
void drawFaces(RenderContext& rc, Mesh& mesh, uint32_t* frameBuffer,
               const ProjectedVertices& projected, const ProjectedVertices& shadowProjected,
               bool castsShadow, bool lightsCorners, Draw&& draw, bool drawsLines = true) {
    ShadowInputs shadow{mesh.shadowPlaneOffset,
                        mesh.shadowColour,
                        mesh.viewUp,
                        mesh.shadowPlaneDistance,
                        castsShadow && projected.inside ? shadowProjected : ProjectedVertices{},
                        castsShadow ? shadowPlaneMark(rc, mesh.viewUp, mesh.shadowPlaneDistance)
                                    : 0u};
    if (shadow.mark != 0) shadow.marks = rc.shadowMarks.data();
    const float* view = mesh.viewVertices.data();
    const float* normals = mesh.worldNormals.data();
    const int faceCount = static_cast<int>(faceLimit(mesh));
    // Made once, at the first frame of the mesh.
    if (mesh.drawFaces.size() != mesh.faceOrder.size()) {
        mesh.drawFaces.assign(mesh.faceOrder.size(), MeshDrawFace{});
        for (MeshDrawFace& slot : mesh.drawFaces) slot.face = -1;
    }
    const uint32_t epoch = lightsCorners ? shadeEpochOf(rc, mesh) : 0;
    const int workers = workersForPass(rc);
    if (workers > 1) {
        // First the slots and corner shades, as the single walk makes them: each depends on
        // its drawing position alone, so the workers take a share of the positions each. Then
        // the workers draw.
        const int bands = frameBandsOf(rc);
        if (rc.bandPass.faceBands.size() < static_cast<size_t>(faceCount))
            rc.bandPass.faceBands.resize(static_cast<size_t>(faceCount));
        const size_t runRoom = static_cast<size_t>(faceCount) * kBandRunsPerFace;
        if (rc.bandPass.bandRuns.size() < runRoom) rc.bandPass.bandRuns.resize(runRoom);
        const int chunks = workers * kSlotChunksPerWorker;
        const size_t startsRoom = static_cast<size_t>(chunks) * (static_cast<size_t>(bands) + 2);
        if (rc.bandPass.bandRunStarts.size() < startsRoom)
            rc.bandPass.bandRunStarts.resize(startsRoom);
        // The workers' states are made first: the slot pass clips the shadows the frame cuts
        // on them.
        prepareBandStates(rc, workers);
        SlotPass slots{&rc,    &mesh,         &projected, &shadow, castsShadow, faceCount, bands,
                       chunks, lightsCorners, epoch,      {0},     {0},         {0}};
        runRowBands(workers, &prepareSlots, &slots);
        if (slots.shadowsWithoutRoom > 0) {
            std::vector<float>& room = rc.bandPass.shadowCorners;
            const size_t used = std::min(slots.nextShadowCorners.load(), room.size());
            const size_t asked = used + slots.shadowsWithoutRoom * kClippedShadowRoom +
                                 static_cast<size_t>(chunks) * kShadowCornerBlock;
            room.resize(2 * asked);
        }
        orderBandsByWork(rc, bands, chunks);
        // A painter export is written, or the exact form's face records collected, in parts by
        // every worker, each part apart and put in the file, or after the frame's records, in
        // order once all are made. The bands are drawn writing and collecting nothing.
        const bool collecting = rc.records.collecting != 0;
        const bool inParts = collecting || rc.writer->exportState != 0;
        if (inParts && rc.bandPass.exportParts.size() < static_cast<size_t>(chunks)) {
            rc.bandPass.exportParts.resize(static_cast<size_t>(chunks));
            rc.bandPass.recordParts.resize(static_cast<size_t>(chunks));
        }
        BandPass<std::remove_reference_t<Draw>> pass{&rc,
                                                     &mesh,
                                                     &projected,
                                                     &shadow,
                                                     frameBuffer,
                                                     faceCount,
                                                     bands,
                                                     chunks,
                                                     lightsCorners,
                                                     &draw,
                                                     inParts ? chunks : 0,
                                                     rc.writer->exportState,
                                                     collecting,
                                                     drawsLines,
                                                     {0},
                                                     {0}};
        runRowBands(workers, &drawBand<std::remove_reference_t<Draw>>, &pass);
        for (int part = 0; inParts && part < chunks; ++part) {
            const size_t p = static_cast<size_t>(part);
            if (collecting) {
                const std::vector<FaceRecord>& records = rc.bandPass.recordParts[p];
                rc.records.records.insert(rc.records.records.end(), records.begin(), records.end());
            } else {
                writeSvgText(*rc.writer, rc.bandPass.exportParts[p].data(),
                             rc.bandPass.exportParts[p].size());
            }
        }
        return;
    }
    for (int k = 0; k < faceCount; ++k) {
        prefetchFaces(rc, mesh, k, faceCount, projected, frameBuffer);
        MeshDrawFace& f = drawFaceAt(mesh, k);
        const bool drawn = !turnsAwayInside(rc, f, projected);
        // The shadow pass stops at the same facing test, made on the face's shadow, and draws
        // nothing of a shadow in one row.
        const bool shadowed = castsShadow && !shadowDrawsNothing(rc, f, shadow.projected);
        if (!drawn && !shadowed) continue;
        FaceInputs face{k,           f.cornerCount, view,        normals,  f.s, f.t, f.vertexIndex,
                        f.sizeClass, f.texels,      frameBuffer, projected};
        if (drawn) {
            // Corners are lit only where a face is drawn.
            if (lightsCorners) face.cornerShades = cornerShadesOf(rc, mesh, f, epoch);
            draw(rc, face);
        }
        if (shadowed) renderShadowFace(rc, face, shadow);
    }
}

} // namespace

void renderMesh(RenderContext& rc, Mesh& mesh, uint32_t* frameBuffer) {
    if (mesh.onScreen == 0) return;
    const int mode = mesh.renderMode;

    if (mode == kModeSvgShadow) {
        if (rc.writer->exportState == 0) {
            // Without an export the pass writes nothing; what it leaves for the next frame is
            // the face order, sorted once more over the same depths.
            reorderFaces(mesh, rc.faceOrder);
            return;
        }
        prepareMeshGeometry(mesh, rc.faceOrder, false);
        // The shadow polygons are points of their own: no vertex projection, no shadow pass.
        const ShadowInputs shadow{mesh.shadowPlaneOffset, mesh.shadowColour, mesh.viewUp,
                                  mesh.shadowPlaneDistance};
        drawFaces(
            rc, mesh, frameBuffer, ProjectedVertices{}, ProjectedVertices{}, false, false,
            [&](RenderContext& state, const FaceInputs& face) {
                writeShadowFace(state, face, shadow);
            },
            false);
        return;
    }
    prepareMeshGeometry(mesh, rc.faceOrder, false);
    const bool shadows = modeCastsShadow(mode);
    ProjectedVertices shadowProjected{};
    const float* view = mesh.viewVertices.data();
    const size_t count = mesh.viewVertices.size() / 3;
    const ProjectedVertices projected =
        shadows ? projectMeshAndShadowVertices(rc, view, count, mesh.viewUp,
                                               mesh.shadowPlaneDistance, shadowProjected)
                : projectMeshVertices(rc, view, count);
    const bool lit = modeUsesNormals(mode);
    switch (mode) {
    case kModeTextured:
        drawFaces(rc, mesh, frameBuffer, projected, shadowProjected, shadows, lit,
                  [](RenderContext& rc, const FaceInputs& face) {
                      // The exact SVG form writes a textured face in its average colour.
                      if (rc.records.collecting) {
                          rc.records.textureColour = 0;
                          measureFaceTexture(rc, face, rc.records.textureColour);
                      }
                      drawTexturedFace(rc, face);
                  });
        break;
    case kModeLitClamped:
    case kModeLitClampedShadowed:
        drawFaces(rc, mesh, frameBuffer, projected, shadowProjected, shadows, lit,
                  [](RenderContext& rc, const FaceInputs& face) { renderLitFace(rc, face, 1); });
        break;
    case kModeLit:
    case kModeLitShadowed:
        drawFaces(rc, mesh, frameBuffer, projected, shadowProjected, shadows, lit,
                  [](RenderContext& rc, const FaceInputs& face) { renderLitFace(rc, face, 0); });
        break;
    case kModeFaceColourClamped:
    case kModeFaceColour:
    case kModeFaceColourClampedShadowed:
    case kModeFaceColourShadowed: {
        const int clampLight =
            (mode == kModeFaceColourClamped || mode == kModeFaceColourClampedShadowed) ? 1 : 0;
        drawFaces(rc, mesh, frameBuffer, projected, shadowProjected, shadows, lit,
                  [clampLight](RenderContext& rc, const FaceInputs& face) {
                      // The first pass leaves the colour it measured; 0 when it gave up on the
                      // face.
                      uint32_t colour = 0;
                      measureFaceColour(rc, face, colour, clampLight);
                      drawFlatFace(rc, face, colour);
                  });
        break;
    }
    case kModeTexturedLit:
        drawFaces(rc, mesh, frameBuffer, projected, shadowProjected, shadows, lit,
                  [](RenderContext& rc, const FaceInputs& face) {
                      // The exact SVG form writes it in the colour mode 5 gives the face.
                      if (rc.records.collecting) {
                          rc.records.textureColour = 0;
                          measureFaceColour(rc, face, rc.records.textureColour, 0);
                      }
                      renderTexturedLitFace(rc, face);
                  });
        break;
    default:
        break;
    }
}
