// exact_export.h: the exact SVG form of a frame: only what the frame shows, the visible part of
// every drawn face in its colour, found from the triangles the renderers recorded.
#pragma once

#include <polyclipping/clipper.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/face_records.h"
#include "svg/svg_writer.h"

// What the exact form needs to know of each mesh drawn in the frame.
struct ExactMesh {
    char groupId[33];    // the painter form's name of its group: the layer's name without a label
    std::string label;   // the model's own name, any characters: its layer's label
    uint32_t shadowFill; // the group's stroke in the wireframe form
    int drawn;           // 1 when the mesh was drawn in the frame
    int castsShadow;     // 1 when its mode casts a shadow: it has a shadow group
};

constexpr int kExactMeshes = 16;

struct ExactFrame {
    int width = 0, height = 0;
    uint32_t background = 0;        // 0x00RRGGBB
    int32_t ambient[3] = {0, 0, 0}; // the frame's ambient colour, under which shadows darken
    ExactMesh meshes[kExactMeshes] = {};
};

// A box in the integer plane of the cuts; empty when x1 < x0.
struct ExactBounds {
    ClipperLib::cInt x0, y0, x1, y1;
};

// Pieces of one colour, with their box.
struct ExactPiece {
    ClipperLib::Paths region;
    uint32_t colour;
    ExactBounds bounds;
};

// A record's triangle in the integer plane, turning the positive way, and its box there.
struct ExactCorners {
    ClipperLib::IntPoint p[3];
    ExactBounds box;
};

// What the search for occluders reads of each record, packed close.
struct ExactFaceBox {
    float minX, minY, maxX, maxY;
    int rank;
};

// The records of one mesh and colour: the first record, and the span of them in the order.
struct ExactGroupSpan {
    int first, begin, end;
};

// An occluder found for a face: the first cell of the coarse grid, row by row, that holds
// both, and its record.
struct ExactCandidate {
    int cell, record;
};

// A piece of the file, in the order of the file: its region, colour and box, and the text its
// path element is written into.
struct ExactFilePiece {
    const ClipperLib::Paths* region;
    std::string* text;
    uint32_t colour;
    bool inherited; // in the colour its group gives
    ExactBounds bounds;
};

// A contour of a piece of the file.
struct ExactContourRef {
    int piece, contour;
};

// The growth of a piece under those written after it, within one cell of the screen grid.
struct ExactUnderlap {
    int piece;
    ClipperLib::Paths region;
};

// The clipper and scratch of one worker of the hidden-surface pass, grown once.
struct ExactWorker {
    ClipperLib::Clipper clipper;
    ClipperLib::Paths hidden, rest, part, nearer, left, batches, batch, gather;
    ClipperLib::Path triangle;
    ClipperLib::ClipperOffset offset;
    ClipperLib::Paths grown, later;
    std::vector<ClipperLib::Paths> cellParts;
    std::vector<int> cellPieces;
    // The text of pieces being written.
    std::string body;
    std::vector<long long> xs, ys;
    ClipperLib::Paths clean;
    std::vector<int> stamp; // the face that last met each record, so each is cut once
    std::vector<int> under;
    std::vector<ExactCandidate> found;
};

// The working storage of the exact exports of one viewer state: made by its owner, grown by
// the first exports and reused by those that follow.
struct ExactExport {
    ExactFrame frame;

    // The screen grid: the face records over each cell, in drawing order; and over each cell
    // of the finer search grid, by group rank.
    std::vector<int> cellStart, cellItems, cellFill, faceList;
    std::vector<int> searchStart, searchItems;
    std::vector<int> largeFaces; // faces over many search cells, by group rank
    int searchColumns = 1, searchRows = 1;
    std::vector<ExactFaceBox> boxes;
    std::vector<ExactCorners> corners;
    ClipperLib::Path gridScratch;
    std::vector<ClipperLib::Paths> visible; // each face record less what hides it
    std::vector<int> order, rank;
    std::vector<ExactGroupSpan> spans;

    // The visible pieces of every face colour group, and each shadow-casting mesh's pieces.
    std::vector<int> groupMesh;
    std::vector<uint32_t> groupColour;
    std::vector<int> groupFirst; // the first record of the group
    int lastGroupMesh = -1;      // the last mesh with a group
    std::vector<ClipperLib::Paths> groupRegion;
    std::vector<ExactPiece> shadowPieces[kExactMeshes];
    std::vector<ExactPiece> rawPieces[kExactMeshes]; // the same, cell by cell, unmerged
    ClipperLib::Paths shadowSeen[kExactMeshes];      // what each mesh's shadow covers
    ExactBounds shadowSeenBounds[kExactMeshes] = {};
    int shadowPlane[kExactMeshes] = {};              // a shadow record of each mesh: its plane
    std::vector<std::vector<int>> shadowCells;       // the shadow triangles over each cell
    std::vector<std::vector<ExactPiece>> cellPieces; // each cell's pieces of the shadow
    std::vector<size_t> byColour, colourRuns;
    ClipperLib::Paths closer[kExactMeshes], all;
    int groupsUnited = 0; // whether the groups' unions are made in this export

    // The pieces in the order of the file, each with its box, and over each cell of the screen
    // grid, the pieces that reach it, in that order; each piece's region with its underlap.
    std::vector<ExactFilePiece> filePieces;
    std::vector<int> pieceCellStart, pieceCellFill;
    std::vector<ExactContourRef> pieceCellItems; // the contours near each cell
    std::vector<ClipperLib::Paths> underlaid;
    std::vector<std::vector<ExactUnderlap>> cellUnderlaps; // each cell's growths
    std::vector<ClipperLib::Paths> pieceUnderlaps;         // each piece's, gathered

    // One per worker of the pass; held by pointer, as a clipper is not to be copied.
    std::vector<std::unique_ptr<ExactWorker>> workers;

    // The document text: each group's and each shadow piece's path element, made on the
    // workers and written in the order of the file; the export's form (the writer's state).
    std::vector<std::string> groupText;
    std::vector<std::string> shadowText[kExactMeshes];
    std::string text;
    uint8_t exportState = 0;
    std::vector<std::string> layerIds; // the ids the export's layers took

    // Set by the owner: called on the exporting thread as the export's polygon work goes on,
    // with the share of it done (0 to 1, rising; 1 at the end), so that a long single frame
    // can show progress. None when null.
    void (*progress)(void* user, double done) = nullptr;
    void* progressUser = nullptr;
    // The most bytes the export's working storage may take: past it the export is refused
    // (one line, the file removed) rather than exhausting the machine. 0: half the memory of
    // the machine.
    size_t memoryBudget = 0;
    // Set when an allocation of the polygon work failed on any worker: the export is refused.
    std::atomic<int> outOfMemory{0};
};

// Begins an exact export whose file is open and whose header is written: the background
// rectangle goes out now, and the frame's renderers record what they draw.
void beginExactExport(ExactExport& exact, SvgWriter& writer, FaceRecords& records, int width,
                      int height, const int32_t* backgroundRgb);
// Whether the frame being drawn is that of an exact export.
int exactExportRunning(const FaceRecords& records);
// After the frame's meshes are drawn: hides what the depth test hid and writes every mesh's
// group of visible pieces; ends the recording. The footer is left to the frame loop.
void writeExactExport(ExactExport& exact, SvgWriter& writer, FaceRecords& records,
                      const int32_t* ambientColour);
