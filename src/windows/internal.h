// Private to the Windows front end: its one state block and what its files
// share.
#pragma once

#include "front.h"

struct WindowsState {
  int platformKind;
  int outputMethod;        // OutputMethod the last open or probe chose
  int eightBitRender;      // the last open chose 8-bit rendering (queries 5 to 7)
  int displayDepth;
  int gammaOption;         // option 2
  int skipDepthProbe;      // option 1002
  int forceDibBlit;        // option 1000
  int preferWinG;          // option 1001, or the "MSWindowsWinG" device
  int requestedDepth;      // option 1004 / control 1002; never reset by open
  QuerySlot savedQuery;    // the base handlers behind the Windows ones
  ControlSlot savedControl;
  BeginCameraSlot savedBeginCamera;
};
extern WindowsState gWindows;

// The base table's closeBase before open and after a Windows open.
void SLOT CloseBaseNothing();
// Bootstrap: no base handlers behind the Windows query and control yet.
void ForgetBaseHandlers();
