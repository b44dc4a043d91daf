// What a call leaves behind for the comparison: its outputs folded into a
// digest after the call, and the frame a showCamera call puts on the screen.
#pragma once

#include <cstdint>

#include "entry/records.h"
#include "hash.h"

typedef void (*DigestRoutine)(Digest& digest, const uint32_t* args, uint32_t answer);

// The digests of the slots, by what they fold in.
void DigestEntry(Digest&, const uint32_t*, uint32_t);
void DigestCreateCamera(Digest&, const uint32_t*, uint32_t);
void DigestBeginCamera(Digest&, const uint32_t*, uint32_t);
void DigestConvert(Digest&, const uint32_t*, uint32_t);
void DigestImport(Digest&, const uint32_t*, uint32_t);
void DigestCopyCamera(Digest&, const uint32_t*, uint32_t);
void DigestPolygonShade(Digest&, const uint32_t*, uint32_t);
void DigestUnpack(Digest&, const uint32_t*, uint32_t);
void DigestQuery(Digest&, const uint32_t*, uint32_t);
void DigestControl(Digest&, const uint32_t*, uint32_t);
void DigestGetPalette(Digest&, const uint32_t*, uint32_t);
void DigestRefresh(Digest&, const uint32_t*, uint32_t);
void DigestOpen(Digest&, const uint32_t*, uint32_t);
void DigestTransform(Digest&, const uint32_t*, uint32_t);

// The frame a showCamera call put on the screen: the shown rectangle of the
// camera's buffer (clipped to the camera) and the palette, as 256 entries of
// 4 bytes of which the first three count.
uint32_t FrameDigest(const CameraRecord* camera, const RectRecord* rect, const uint8_t* palette);
// The rectangle FrameDigest reads, clipped to the camera; empty when nothing shows.
RectRecord ShownRect(const CameraRecord* camera, const RectRecord* rect);
