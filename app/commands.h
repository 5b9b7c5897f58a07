// commands.h: the key and mouse commands, polled once per frame.
#pragma once

struct ViewerState;

void applyCommands(ViewerState& s);

// Opens the SVG export of this frame as the v command does once it has found a mesh to
// export: the first free number, the choices of the keys held with v (TAB: back faces only,
// CTRL: both facings, SHIFT: the wireframe form) and the document header. 1 when open.
// exact: the document of the exact form ('e'), whose groups are editor layers.
int openExport(ViewerState& s, bool backFacesOnly, bool bothFacings, bool wireframe,
               bool exact = false);
