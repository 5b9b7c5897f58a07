/* qmvector.h: qmVector's renderer for other programs: a world of models or a scene, framed as
 * qmvector-render frames it or seen from a camera placed by hand, drawn into the caller's
 * memory or written as an SVG drawing. Every function but qmvCreateWorld returns 1 on success
 * and 0 on failure, and qmvLastError then says why. Call the library from one thread at a
 * time: the core's messages and its list of files read are the process's. */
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

/* An empty world of qmvector-render's defaults: frame 800 x 600, render mode 7, its light and
 * colours. Null when out of memory. */
QMV_API QmvWorld* qmvCreateWorld(void);
/* Frees the world and everything it holds; null is allowed. */
QMV_API void qmvDestroyWorld(QmvWorld* world);
/* Why the last failed call on the world failed; "" when nothing failed yet. */
QMV_API const char* qmvLastError(const QmvWorld* world);

/* The frame's size in pixels, from 320 x 240 to 8192 x 8192; frame the models afterwards. */
QMV_API int qmvSetFrameSize(QmvWorld* world, int width, int height);
/* Adds the model at path (OBJ, MS3D or another format the importer reads) beside the others,
 * in qmvector-render's row; qmvFrameModels places and scales them. */
QMV_API int qmvLoadModel(QmvWorld* world, const char* path);
/* Replaces the world by a scene file (its meshes, light, colours, camera and field of view),
 * its relative paths taken from folder; folder null or "" for the working directory. */
QMV_API int qmvLoadScene(QmvWorld* world, const char* folder, const char* sceneFile);
/* Sets the render mode of every model, 1 to 10 as the viewer's keys step through them. */
QMV_API int qmvSetRenderMode(QmvWorld* world, int mode);

/* Lays the models out and places the camera as qmvector-render does with these values of its
 * --pitch, --yaw, --zoom and --fov (degrees; 0 for its default of about 48): the models and
 * their shadows fill the frame. qmvector-render's defaults are 20, 30, 1 and 0. */
QMV_API int qmvFrameModels(QmvWorld* world, float pitch, float yaw, float zoom, float fov);
/* Places the camera at x, y, z (scene axes, as a scene file writes them), turned by yaw and
 * pitch in degrees. */
QMV_API int qmvPlaceCamera(QmvWorld* world, float x, float y, float z, float yaw, float pitch);

/* Draws the frame into pixels: height rows of width 0x00RRGGBB values, rows stride pixels
 * apart (stride >= width); width and height must be the frame's size. Nothing else is written. */
QMV_API int qmvRenderFrame(QmvWorld* world, uint32_t* pixels, int width, int height, int stride);
/* Writes the frame as an SVG drawing of the form given to path, created or replaced whole once
 * complete. Refused: a path that is not a regular file (a folder, a device), a file the library
 * has read (a model, its MTL file, a texture), a name of another format ("x.png"). */
QMV_API int qmvWriteSvg(QmvWorld* world, const char* path, int form);

#ifdef __cplusplus
}
#endif

#endif
