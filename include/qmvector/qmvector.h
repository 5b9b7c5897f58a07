/* qmvector.h: qmVector's renderer for other programs: a world of models or a scene, framed as
 * qmvector-render frames it or seen from a camera placed by hand, drawn into the caller's
 * memory or written as an SVG drawing or a PNG picture, one file or a whole run of files put
 * in place together. qmvector-render itself is a program on this interface alone.
 *
 * Every function but the two constructors returns 1 on success and 0 on failure (qmvAddOutput
 * an index, -1 on failure), and qmvLastError (qmvOutputsError) then says why.
 *
 * The order of the calls: qmvCreateWorld; the settings (frame size, render mode, light,
 * colours, cull, series), which hold for the next framing; qmvLoadModel for each model (or
 * qmvLoadScene); qmvFrameModels (a draw of unframed models frames them with the defaults);
 * then any number of qmvSetAnimationFrame and draws; qmvDestroyWorld.
 *
 * Threads: call the library from one thread at a time. The core's messages, its list of files
 * read and its pool of drawing threads are the process's; a frame is drawn on every core
 * (qmvSetThreads) with the same result on any number. */
#ifndef QMVECTOR_QMVECTOR_H
#define QMVECTOR_QMVECTOR_H

#include <stdint.h>

#include "qmvector/version.h"

#define QMV_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* A world: its models (or its scene), camera, light, render mode and frame size. */
typedef struct QmvWorld QmvWorld;

/* The SVG forms: only what the frame shows (as qmvector-render writes by default), or every
 * facing polygon painted back to front with the shadows first (qmvector-render --painter). */
enum { QMV_SVG_EXACT = 0, QMV_SVG_PAINTER = 1 };
/* qmvWriteSvgOutput's flags: the painter form's polygons carry only their fill, and each
 * model's group outlines them in the shadow colour (qmvector-render --wireframe); the drawing
 * has no background behind it (qmvector-render --transparent). */
enum { QMV_SVG_WIREFRAME = 1, QMV_SVG_TRANSPARENT = 2 };
/* The faces left out: the back faces (the default), none, or the front faces. */
enum { QMV_CULL_BACK = 0, QMV_CULL_NONE = 1, QMV_CULL_FRONT = 2 };
/* What an output holds. */
enum { QMV_OUTPUT_SVG = 0, QMV_OUTPUT_PNG = 1 };

/* The bounds of the settings. */
#define QMV_MIN_WIDTH 320
#define QMV_MIN_HEIGHT 240
#define QMV_MAX_SIDE 8192
#define QMV_MAX_MODELS 16
#define QMV_MAX_PITCH 89.0f
#define QMV_MIN_FOV 10.0f
#define QMV_MAX_FOV 120.0f
#define QMV_MIN_ZOOM 0.1f
#define QMV_MAX_ZOOM 10.0f
#define QMV_MAX_FRAMES 10000
#define QMV_MAX_EVERY 1000000
#define QMV_MAX_THREADS 256

/* An empty world of qmvector-render's defaults: frame 800 x 600, render mode 7, its light and
 * colours. Null when out of memory. */
QMV_API QmvWorld* qmvCreateWorld(void);
/* Frees the world and everything it holds; null is allowed. */
QMV_API void qmvDestroyWorld(QmvWorld* world);
/* Why the last failed call on the world failed; "" when nothing failed yet. */
QMV_API const char* qmvLastError(const QmvWorld* world);

/* The core's messages about the files it reads (a missing texture, faces it skipped, a file it
 * cannot use), each a whole line "PROGRAM: FILE: reason\n", handed to handler as the calls that
 * meet them end; without a handler they are kept only as a failed call's qmvLastError. A
 * model's own messages are said once, by the framing that loads it. Null removes it. */
QMV_API int qmvSetMessageHandler(QmvWorld* world, void (*handler)(void* user, const char* text),
                                 void* user);
/* With show 1 the viewer's own diagnostic lines (a scene's "Scene info:" lines, the image
 * readers' notes) go to standard output during the calls, as the viewer writes them; by
 * default they go nowhere, so the host's standard output stays its own. */
QMV_API int qmvShowDiagnostics(QmvWorld* world, int show);
/* The threads each frame is drawn on, 1 to QMV_MAX_THREADS, for the whole process; until it is
 * called, the QMV_THREADS variable's count, else every core. */
QMV_API int qmvSetThreads(int count);

/* The frame's size in pixels, from 320 x 240 to 8192 x 8192; frame the models afterwards. */
QMV_API int qmvSetFrameSize(QmvWorld* world, int width, int height);
/* Sets the render mode of every model, 1 to 10 as the viewer's keys step through them. */
QMV_API int qmvSetRenderMode(QmvWorld* world, int mode);
/* Where the light comes from (x right, y up, z towards the viewer; only the direction counts,
 * not 0,0,0), and the grey level 0 to 1 that faces turned from it keep. */
QMV_API int qmvSetLight(QmvWorld* world, float x, float y, float z);
QMV_API int qmvSetAmbient(QmvWorld* world, float level);
/* The background and the shadow colour, 0xRRGGBB. A background set is also drawn behind the
 * painter form, which otherwise leaves it transparent. */
QMV_API int qmvSetBackground(QmvWorld* world, uint32_t rgb);
QMV_API int qmvSetShadowColour(QmvWorld* world, uint32_t rgb);
/* Which faces are left out, QMV_CULL_BACK, QMV_CULL_NONE or QMV_CULL_FRONT. */
QMV_API int qmvSetCull(QmvWorld* world, int cull);
/* The series the framing holds in view: frames animation frames, every apart from frame 0
 * (1 and 1: the first frame alone). */
QMV_API int qmvSetSeries(QmvWorld* world, int frames, int every);

/* Which axis of the model files points up, QMV_UP_PLUS_Y (the default) or another: STL and
 * 3MF files from CAD and printers are often z-up. The files' own turn, degrees about their x,
 * then y, then z axis, before the framing lays them out (0, 0, 0 by default). Both hold for
 * the next framing. */
enum {
    QMV_UP_PLUS_X = 0,
    QMV_UP_MINUS_X = 1,
    QMV_UP_PLUS_Y = 2,
    QMV_UP_MINUS_Y = 3,
    QMV_UP_PLUS_Z = 4,
    QMV_UP_MINUS_Z = 5
};
QMV_API int qmvSetUpAxis(QmvWorld* world, int axis);
QMV_API int qmvSetTurn(QmvWorld* world, float x, float y, float z);

/* The PNG's samples a pixel: factor x factor of them, the frame drawn factor times larger
 * with the same camera and each pixel their mean, so that its edges are smooth; 1 (the
 * default) is the frame exactly as drawn. Capped where the larger frame would pass
 * QMV_MAX_SIDE. */
#define QMV_MAX_ANTIALIAS 16
QMV_API int qmvSetAntialias(QmvWorld* world, int factor);

/* Whether path names a model a reader takes (by its extension) and can be opened; nothing is
 * read. */
QMV_API int qmvCheckModel(QmvWorld* world, const char* path);
/* Adds the model at path (OBJ, MS3D or another format the importer reads) beside the others,
 * in qmvector-render's row: it is read now and drawn once qmvFrameModels places and scales
 * it, as its file defines it (right-handed, y up; not mirrored as a scene's OBJ files are). Refused: a file no reader takes, that cannot be read, or that holds no faces. */
QMV_API int qmvLoadModel(QmvWorld* world, const char* path);
/* Replaces the world by a scene file (its meshes, light, colours, camera and field of view),
 * its relative paths taken from folder; folder null or "" for the working directory. */
QMV_API int qmvLoadScene(QmvWorld* world, const char* folder, const char* sceneFile);

/* Lays the models out and places the camera as qmvector-render does with these values of its
 * --pitch, --yaw, --zoom and --fov (degrees; 0 for its default of about 48): the models and
 * their shadows fill the frame over the whole series. qmvector-render's defaults are 20, 30, 1
 * and 0. Every model is read at its scale; each that cannot be is told. */
QMV_API int qmvFrameModels(QmvWorld* world, float pitch, float yaw, float zoom, float fov);
/* The scale qmvFrameModels reads the models at for this yaw (degrees), which brings their row to
 * the framing's size, and the row's extent in the files' own units; nothing is read. */
QMV_API int qmvMeasureRow(const QmvWorld* world, float yaw, float* scale, float* rowExtent);
/* What the last framing found: the camera's place (x and y as the scene's axes, z the distance
 * in front of the models), the scale the files were read at, the row's extent in the files'
 * units and the field of view in the scene file's f form (its half-width tangent times 90). */
typedef struct QmvFraming {
    float eye[3];
    float scale;
    float rowExtent;
    float fov;
} QmvFraming;
QMV_API int qmvGetFraming(const QmvWorld* world, QmvFraming* framing);
/* Places the camera at x, y, z (scene axes, as a scene file writes them), turned by yaw and
 * pitch in degrees. */
QMV_API int qmvPlaceCamera(QmvWorld* world, float x, float y, float z, float yaw, float pitch);
/* Shows frame index of the series on every animated model: index times the series' every,
 * wrapped into each model's own animation. */
QMV_API int qmvSetAnimationFrame(QmvWorld* world, int index);
/* The length in frames of model index's animation; 0 for a model without one. */
QMV_API int qmvAnimationLength(const QmvWorld* world, int index);

/* Draws the frame into pixels: height rows of width 0x00RRGGBB values, rows stride pixels
 * apart (stride >= width); width and height must be the frame's size. Nothing else is written. */
QMV_API int qmvRenderFrame(QmvWorld* world, uint32_t* pixels, int width, int height, int stride);
/* Writes the frame as an SVG drawing of the form given to path, created or replaced whole once
 * complete. Refused: a path that is not a regular file (a folder, a device), a file the library
 * has read (a model, its MTL file, a texture), a name of another format ("x.png"). */
QMV_API int qmvWriteSvg(QmvWorld* world, const char* path, int form);

/* A run of outputs, put in place all together or not at all: each regular file is filled
 * unnamed in its folder (or under a hidden name there) and given its name only by
 * qmvCommitOutputs; a device, a FIFO or "-" (standard output, as it was when added) is written
 * straight through at the commit. An existing file is replaced keeping its mode and owner; a
 * link is followed. Destroying a run that was not committed leaves every old file as it was. */
typedef struct QmvOutputs QmvOutputs;
QMV_API QmvOutputs* qmvCreateOutputs(void);
QMV_API void qmvDestroyOutputs(QmvOutputs* outputs);
/* Why the last failed call on the run failed, and the output it concerns as given ("" for
 * none). */
QMV_API const char* qmvOutputsError(const QmvOutputs* outputs);
QMV_API const char* qmvOutputsErrorPath(const QmvOutputs* outputs);
/* Adds an output of kind QMV_OUTPUT_SVG or QMV_OUTPUT_PNG; its index, or -1 when it must not be
 * written: a folder, a socket, a loop of links, or a name of another format. */
QMV_API int qmvAddOutput(QmvOutputs* outputs, const char* path, int kind);
/* Makes every regular output's unnamed (or hidden) file; 0 when a folder cannot take one. */
QMV_API int qmvReserveOutputs(QmvOutputs* outputs);
/* 0 when an output is a file the library has read (a model, its MTL file, a texture), however
 * the paths reach it. */
QMV_API int qmvOutputsSpareReads(QmvOutputs* outputs);
/* Writes the frame of the world into output index: an SVG of the form and flags given
 * (polygons, when not null, gets the count of its polygon elements, and of its path elements
 * in the exact form), or a PNG, with the
 * background left transparent when transparent is 1. A PNG after an SVG of the same frame is
 * that frame's picture. */
QMV_API int qmvWriteSvgOutput(QmvWorld* world, QmvOutputs* outputs, int index, int form, int flags,
                              int* polygons);
QMV_API int qmvWritePngOutput(QmvWorld* world, QmvOutputs* outputs, int index, int transparent);
/* Puts every output in place; 0 when one cannot be, naming it. */
QMV_API int qmvCommitOutputs(QmvOutputs* outputs);

#ifdef __cplusplus
}
#endif

#endif
