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

#include <stddef.h>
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
/* What an output holds: an SVG drawing, a PNG picture, the exact drawing as a PDF, EPS or
 * PostScript page (vectors, one point a pixel, written through Cairo), an animated WebP or GIF
 * picture of a series (qmvAddAnimationPicture), or a page of the caller's own text
 * (qmvWriteTextOutput). */
enum {
    QMV_OUTPUT_SVG = 0,
    QMV_OUTPUT_PNG = 1,
    QMV_OUTPUT_PDF = 2,
    QMV_OUTPUT_EPS = 3,
    QMV_OUTPUT_PS = 4,
    QMV_OUTPUT_WEBP = 5,
    QMV_OUTPUT_GIF = 6,
    QMV_OUTPUT_TEXT = 7
};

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
#define QMV_MIN_FPS 0.01f
#define QMV_MAX_FPS 1000.0f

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
 * readers' notes) go to standard output during the calls, as the viewer writes them, and a
 * texture a model names outside its own folder is told among the messages; by default the
 * diagnostics go nowhere, so the host's standard output stays its own. */
QMV_API int qmvShowDiagnostics(QmvWorld* world, int show);
/* handler gets the share of an exact drawing's work done (0 to 1, rising, 1 at its end) as
 * the work goes on, on the calling thread, so that a long single frame can show its progress;
 * null removes it. */
QMV_API int qmvSetProgressHandler(QmvWorld* world, void (*handler)(void* user, double done),
                                  void* user);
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
 * it, as its file defines it (right-handed, y up; not mirrored as a scene's OBJ files are).
 * Refused: a file no reader takes, that cannot be read, or that holds no faces. */
QMV_API int qmvLoadModel(QmvWorld* world, const char* path);
/* Adds a mesh of the caller's arrays beside the others, as qmvLoadModel adds a model: the mesh
 * an OBJ file of the same numbers gives. positions: vertexCount (x, y, z) floats, y up; faces:
 * faceCount faces of cornersPerFace (3 or 4) vertex indices from 0, counter-clockwise seen from
 * the front, as an OBJ file lists them; normals, when not null, one (x, y, z) a vertex, else
 * each face is drawn flat. name (for example "part.obj") names the mesh's group in the SVG. */
QMV_API int qmvAddMesh(QmvWorld* world, const char* name, const float* positions, int vertexCount,
                       const int32_t* faces, int faceCount, int cornersPerFace,
                       const float* normals);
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
/* A turntable of steps steps (1 to QMV_MAX_FRAMES; 1, the default, for none): frame k shows
 * the models turned a further 360 k / steps degrees about the up axis, each about the middle of
 * its own box, and the framing holds every turn shown in view. With a series of more than one
 * frame the animation plays as the models turn; with a single frame (the default series) frame
 * k is the first animation frame in turn k, and the framing holds the whole turn. Frame the
 * models afterwards. */
QMV_API int qmvSetTurntable(QmvWorld* world, int steps);
/* Shows frame index of the series on every animated model: index times the series' every,
 * wrapped into each model's own animation; on a turntable also turn index. */
QMV_API int qmvSetAnimationFrame(QmvWorld* world, int index);
/* The faces of model index as it is drawn (the models framed); 0 for none. */
QMV_API int qmvFaceCount(const QmvWorld* world, int index);
/* The length in frames of model index's animation; 0 for a model without one. */
QMV_API int qmvAnimationLength(const QmvWorld* world, int index);

/* Draws the frame into pixels: height rows of width 0x00RRGGBB values, rows stride pixels
 * apart (stride >= width); width and height must be the frame's size. Nothing else is written. */
QMV_API int qmvRenderFrame(QmvWorld* world, uint32_t* pixels, int width, int height, int stride);
/* Writes the frame as an SVG drawing of the form given to path, created or replaced whole once
 * complete. Refused: a path that is not a regular file (a folder, a device), a file the library
 * has read (a model, its MTL file, a texture), a name of another format ("x.png"). */
QMV_API int qmvWriteSvg(QmvWorld* world, const char* path, int form);

/* The frame as an SVG drawing of the form and flags given, in memory: its text, size bytes long
 * (when size is not null), owned by the world and good until the next call on it; null on
 * failure. */
QMV_API const char* qmvSvgText(QmvWorld* world, int form, int flags, size_t* size);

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
/* Adds an output of a kind QMV_OUTPUT_...; its index, or -1 when it must not be written: a
 * folder, a socket, a loop of links, or a name of another format. */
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
/* Writes the frame's exact drawing into a PDF, EPS or PostScript output. */
QMV_API int qmvWritePageOutput(QmvWorld* world, QmvOutputs* outputs, int index);
/* An SVG that plays: the frame as it stands, drawn in the form and flags given (polygons as
 * for qmvWriteSvgOutput), is added to the world's animation, after the frames added before. */
QMV_API int qmvAddAnimationFrame(QmvWorld* world, int form, int flags, int* polygons);
/* An animated picture: the frame's picture as it stands (as qmvWritePngOutput would take it)
 * is added to WebP or GIF output index, after the frames added before, to be shown from k / fps
 * seconds (fps QMV_MIN_FPS to QMV_MAX_FPS, the same for every frame of the output). The frame
 * is encoded now: a WebP frame lossless, a GIF frame in a palette of its own 256 colours. */
QMV_API int qmvAddAnimationPicture(QmvWorld* world, QmvOutputs* outputs, int index, float fps);
/* Writes the animation into output index. An SVG output gets the world's animation as one
 * drawing that plays its frames one after another, frame k from k / fps seconds for 1 / fps
 * seconds (fps QMV_MIN_FPS to QMV_MAX_FPS), looping, by a CSS animation (no script); each frame is
 * its own drawing, and what several frames hold alike is written once and reused. A viewer that
 * does not animate shows the first frame. A WebP or GIF output gets its pictures as one
 * animated picture that loops, at the fps they were added with (a GIF's delays are whole
 * hundredths of a second, each rounded so that the series keeps its rate). framesBytes and
 * fileBytes, when not null, get the size of the frames' drawings together (0 for a picture)
 * and of the file. The frames are let go, written or not. */
QMV_API int qmvWriteAnimationOutput(QmvWorld* world, QmvOutputs* outputs, int index, float fps,
                                    int64_t* framesBytes, int64_t* fileBytes);
/* Writes length bytes of text into text output index (an HTML page, say), as they are. */
QMV_API int qmvWriteTextOutput(QmvOutputs* outputs, int index, const char* text, size_t length);
/* Puts every output in place; 0 when one cannot be, naming it. */
QMV_API int qmvCommitOutputs(QmvOutputs* outputs);

#ifdef __cplusplus
}
#endif

#endif
