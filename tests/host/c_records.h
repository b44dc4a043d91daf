// The fields of the host records, as one list for the C hosts' header and
// the driver's: X(record, field) for each field, S(record) for each record.
#ifndef RAMP8_TESTS_C_RECORDS_H
#define RAMP8_TESTS_C_RECORDS_H

// Each X expands to one initialiser that ends in its own comma, so the entries need none between
// them. The C table and the C++ one are compared entry by entry at the same index, and both come
// from this list, which keeps names and order equal. A field has to exist under the same name in
// both headers, and one that is not listed is not compared. An array such as setA is a single
// entry whose size covers all its slots.
#define RAMP8_RECORD_FIELDS \
  X(HostContext, rampBaseColour) \
  X(HostContext, cameraList) \
  X(HostContext, device) \
  X(DeviceRecord, pixelDepth) \
  X(DeviceRecord, shadeLevels) \
  X(DeviceRecord, sizeLimitA) \
  X(DeviceRecord, sizeLimitB) \
  X(DeviceRecord, createCameraBuffer) \
  X(DeviceRecord, destroyCameraBuffer) \
  X(DeviceRecord, beginCamera) \
  X(DeviceRecord, fillRect) \
  X(DeviceRecord, copyBackdropRect) \
  X(DeviceRecord, clearDepthRect) \
  X(DeviceRecord, convertImage) \
  X(DeviceRecord, importBitmap) \
  X(DeviceRecord, copyCameraToRaster) \
  X(DeviceRecord, setA) \
  X(DeviceRecord, setB) \
  X(DeviceRecord, idleNotify) \
  X(DeviceRecord, showCamera) \
  X(DeviceRecord, closeBase) \
  X(DeviceRecord, packColour) \
  X(DeviceRecord, unpackColour) \
  X(DeviceRecord, shiftAddColour) \
  X(DeviceRecord, query) \
  X(DeviceRecord, control) \
  X(DeviceRecord, releaseImagePixels) \
  X(DeviceRecord, setPaletteEntries) \
  X(DeviceRecord, getPaletteEntries) \
  X(DeviceRecord, refreshBackground) \
  X(DeviceRecord, nearestColour) \
  X(DeviceRecord, open) \
  X(DeviceRecord, probe) \
  X(DeviceRecord, close) \
  X(DeviceRecord, transformVertices) \
  X(CameraRecord, next) \
  X(CameraRecord, viewportX) \
  X(CameraRecord, viewportY) \
  X(CameraRecord, width) \
  X(CameraRecord, height) \
  X(CameraRecord, scaleX) \
  X(CameraRecord, scaleY) \
  X(CameraRecord, nearZ) \
  X(CameraRecord, farZ) \
  X(CameraRecord, unusedFloat136) \
  X(CameraRecord, depthOffset) \
  X(CameraRecord, depthScale) \
  X(CameraRecord, backgroundColour) \
  X(CameraRecord, backgroundIndex) \
  X(CameraRecord, backdrop) \
  X(CameraRecord, raster) \
  X(CameraRecord, bufferDC) \
  X(CameraRecord, ownsBuffer) \
  X(CameraRecord, projection) \
  X(CameraRecord, rowTable) \
  X(RasterRecord, pixels) \
  X(RasterRecord, width) \
  X(RasterRecord, height) \
  X(RasterRecord, depth) \
  X(RasterRecord, stride) \
  X(RasterRecord, devicePrivate) \
  X(RasterRecord, palette) \
  X(RasterRecord, flags) \
  X(RectRecord, x) \
  X(RectRecord, y) \
  X(RectRecord, width) \
  X(RectRecord, height) \
  X(RgbRecord, red) \
  X(RgbRecord, green) \
  X(RgbRecord, blue) \
  X(OpenOption, code) \
  X(OpenOption, value) \
  X(BitmapSource, dc) \
  X(BitmapSource, bitmap) \
  X(MatrixRecord, axis) \
  X(MatrixRecord, translation) \
  X(PolygonRecord, material) \
  X(PolygonRecord, shade) \
  X(PolygonRecord, vertexCount) \
  X(PolygonRecord, vertices) \
  X(MaterialRecord, opacity) \
  X(MaterialRecord, colour) \
  X(MaterialRecord, styleFlags) \
  X(MaterialRecord, texture) \
  X(TextureRecord, texels) \
  X(VertexRecord, position) \
  X(VertexRecord, cameraX) \
  X(VertexRecord, cameraY) \
  X(VertexRecord, cameraZ) \
  X(VertexRecord, screenX) \
  X(VertexRecord, x) \
  X(VertexRecord, screenY) \
  X(VertexRecord, y) \
  X(VertexRecord, screenZ) \
  X(VertexRecord, clipFlags) \
  X(VertexRecord, shade) \
  X(VertexRecord, u) \
  X(VertexRecord, v)

// Expanded right after the fields in the same table, with offset 0. A record's whole size also
// shows padding after its last field, which no field entry can. A record added to the fields above
// needs its S here too.
#define RAMP8_RECORD_SIZES \
  S(HostContext) \
  S(DeviceRecord) \
  S(CameraRecord) \
  S(RasterRecord) \
  S(PolygonRecord) \
  S(MaterialRecord) \
  S(TextureRecord) \
  S(VertexRecord) \
  S(MatrixRecord) \
  S(RectRecord) \
  S(RgbRecord) \
  S(OpenOption) \
  S(BitmapSource)

// Kept to plain C, since c_records.c compiles it as C99 and the test reads that array from C++
// through an extern "C" declaration.
struct Ramp8Layout {
  const char* name; /* "Record.field", or "Record" for its size */
  // In bytes; offsetof and sizeof give constants, so they may initialise an unsigned inside braces
  // without a narrowing error in C++.
  unsigned offset, size;
};

#endif
