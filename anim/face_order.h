// face_order.h: the far-to-near drawing order of a mesh's faces, kept from frame to frame.
#pragma once

#include <cstddef>

#include "assets/mesh.h"

// The in-place quicksort of faceOrder[lo..hi] by faceDepth (ascending: far first), with the
// middle entry as pivot. Its order among faces of equal depth is its own, and the frames
// depend on it.
void sortFaces(Mesh& mesh, int lo, int hi);

// Leaves faceOrder[0..faces-1] exactly as sortFaces(mesh, 0, faces - 1) would, in much less
// work on the order of the frame before, which is usually sorted or nearly so. The scratch
// grows to the mesh at most once and may be shared by any meshes ordered one after another.
void orderFaces(Mesh& mesh, FaceOrderScratch& scratch, size_t faces);
