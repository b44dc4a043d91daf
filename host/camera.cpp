/*
 * Builds a camera from its settings, keeps it in the session's list and brackets each frame drawn
 * with it. CameraCreate fills the record and the projection, links the record, then asks the
 * driver for a buffer; only success sets created, which later calls test through CameraIsCreated.
 * CameraLookAt supplies the view, and CameraMatrix chains model, view and projection for the
 * vertex transform. FrameBegin makes the camera the session's current one, which the drawing calls
 * insist on, and FrameShow puts the finished buffer into a window.
 */
#include "camera.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/error.h"
#include "host/palette.h"

namespace {

constexpr float kFarScreenZ = 1 << 24;  // the transform's bias

void LinkCamera(HostContext* context, CameraRecord* camera) {
  camera->next = context->cameraList;
  context->cameraList = camera;
}

void UnlinkCamera(HostContext* context, CameraRecord* camera) {
  // Walks the links rather than the records, so the list head and a middle record are cut out the
  // same way. A record not in the list changes nothing.
  for (CameraRecord** link = &context->cameraList; *link; link = &(*link)->next) {
    if (*link == camera) {
      *link = camera->next;
      camera->next = nullptr;
      return;
    }
  }
}

}  // namespace

static_assert(offsetof(HostCamera, record) == 0, "SessionClose finds cameras from their records");

bool CameraIsCreated(const HostCamera* camera, const char* call) {
  if (camera && camera->created && camera->session && camera->session->opened) return true;
  return HostFail("%s: the camera was not created: call CameraCreate first", call);
}

void CameraProjectionRecord(const CameraSettings& s, CameraRecord* record, Affine* projection) {
  const float width = static_cast<float>(s.width), height = static_cast<float>(s.height);
  record->width = s.width;
  record->height = s.height;
  record->viewportX = s.viewportX;
  record->viewportY = s.viewportY;
  record->scaleX = width * 65536.0f;
  record->scaleY = height * 65536.0f;
  record->nearZ = s.nearZ;
  record->farZ = s.farZ;
  // screenZ = (depthOffset - Z) / Z * depthScale + bias (perspective) or
  // (depthOffset - Z) * depthScale + bias (parallel): the far plane lands on
  // the bias and the near plane on kNearScreenZ, larger being nearer.
  record->depthOffset = s.farZ;
  if (s.perspective) {
    // Half the height over the tangent of half the angle: 480 pixels at 0.9 radians give f of
    // about 497. The matrix's third row adds Z / 2, so a point straight ahead has X / Z = 0.5, the
    // middle column.
    const float f = height * 0.5f / Tanf(s.fovY * 0.5f);
    *projection = {{{f / width, 0, 0}, {0, -f / height, 0}, {0.5f, 0.5f, 1}}, {0, 0, 0}};
    record->projection = 1;
    // Makes Z = nearZ span the full range: with 0.5 and 200, (200 - 0.5) / 0.5 = 399, and 399
    // times this scale is kNearScreenZ - kFarScreenZ. nearZ must be nonzero and differ from farZ.
    record->depthScale = (kNearScreenZ - kFarScreenZ) / (s.farZ / s.nearZ - 1.0f);
  } else {
    const float viewWidth = s.viewHeight * width / height;
    *projection = {{{1 / viewWidth, 0, 0}, {0, -1 / s.viewHeight, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0}};
    record->projection = 2;  // parallel, and no perspective-correct handlers
    record->depthScale = (kNearScreenZ - kFarScreenZ) / (s.farZ - s.nearZ);
  }
}

bool CameraCreate(HostSession* session, HostCamera* camera, const CameraSettings& settings) {
  if (!SessionIsOpen(session, "CameraCreate")) return false;
  // A second creation would link the record again and make the list point back into itself.
  if (camera->created) return HostFail("CameraCreate: the camera is created already: CameraDestroy it first");
  std::memset(&camera->record, 0, sizeof camera->record);
  std::memset(&camera->raster, 0, sizeof camera->raster);
  camera->session = session;
  camera->settings = settings;
  camera->created = false;
  camera->usage = nullptr;
  camera->background = {0, 0, 0};
  CameraProjectionRecord(settings, &camera->record, &camera->projection);
  // The record points into its own HostCamera, which is one reason the camera must stay at its
  // address; the list's pointer to the record is the other.
  camera->record.raster = &camera->raster;
  camera->record.ownsBuffer = 1;
  CameraLookAt(camera, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  LinkCamera(&session->context, &camera->record);
  DeviceRecord* device = SessionDevice(session);
  if (device->createCameraBuffer(&camera->record, settings.width, settings.height) != 1) {
    // The record was linked before the driver call, so a refusal has to take it out again; created
    // is still false.
    UnlinkCamera(&session->context, &camera->record);
    return HostFail("CameraCreate: createCameraBuffer answered 0 for %d x %d", settings.width, settings.height);
  }
  camera->created = true;
  return true;
}

void CameraDestroy(HostCamera* camera) {
  if (!camera->created) return;
  // Without this the session would go on naming a destroyed camera as the one being drawn into.
  if (camera->session->current == camera) camera->session->current = nullptr;
  SessionDevice(camera->session)->destroyCameraBuffer(&camera->record);
  UnlinkCamera(&camera->session->context, &camera->record);
  camera->created = false;
}

void CameraLookAt(HostCamera* camera, Vec3 eye, Vec3 target, Vec3 up) {
  camera->view = ViewTransform(eye, target, up);
}

bool CameraSetBackground(HostCamera* camera, Rgb8 colour) {
  if (!CameraIsCreated(camera, "CameraSetBackground")) return false;
  camera->background = colour;
  camera->record.backgroundColour = SessionPackColour(camera->session, colour);
  SessionDevice(camera->session)->refreshBackground(&camera->record);
  return true;
}

MatrixRecord CameraMatrix(const HostCamera* camera, const Affine& model) {
  return MatrixRecordOf(AffineThen(AffineThen(model, camera->view), camera->projection));
}

RectRecord CameraWholeRect(const HostCamera* camera) {
  return {0, 0, camera->record.width, camera->record.height};
}

bool CameraSetStretch(HostCamera* camera, int width, int height) {
  if (!CameraIsCreated(camera, "CameraSetStretch")) return false;
  int32_t size[3] = {width, height, 0};
  CameraRecord* record = &camera->record;
  // The record's address travels in the third 32-bit word, which relies on four-byte pointers.
  std::memcpy(&size[2], &record, sizeof record);
  if (SessionDevice(camera->session)->control(1000, 0, size, sizeof size) == 1) return true;
  return HostFail("CameraSetStretch: the driver refused %d x %d (control 1000)", width, height);
}

bool FrameBegin(HostCamera* camera) {
  if (!CameraIsCreated(camera, "FrameBegin")) return false;
  DeviceRecord* device = SessionDevice(camera->session);
  RectRecord whole = CameraWholeRect(camera);
  if (device->beginCamera(&camera->record, 0) != 1) return HostFail("FrameBegin: beginCamera answered 0");
  // Set only once beginCamera has answered 1, so a failed begin leaves the previous current camera
  // in place.
  camera->session->current = camera;
  device->fillRect(&camera->record, &whole);
  device->clearDepthRect(&whole);
  if (camera->usage) UsageAddFrame(camera->usage, camera->background, double(whole.width) * whole.height);
  return true;
}

int FrameShow(HostCamera* camera, HostHdc window) {
  if (!CameraIsCreated(camera, "FrameShow")) return 0;
  RectRecord whole = CameraWholeRect(camera);
  return SessionDevice(camera->session)->showCamera(&camera->record, &whole, window);
}
