// Why the last host-library call that answered failure failed: one line that
// names the call, what it found missing and the call that provides it, for
// the caller to print ("FrameBegin: the camera was not created: call
// CameraCreate first"). It stays until the next failure; calls that succeed
// leave it alone.
#pragma once

const char* HostError();
// Sets the text (printf-style, cut at 255 bytes) and answers false, so a
// call can `return HostFail(...)`.
bool HostFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
