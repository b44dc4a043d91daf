/*
 * Keeps the process-wide host context pointer, which is null until set and after a reset.
 */
#include "entry.h"

namespace {

struct EntryState {
  HostContext* hostContext;
};

EntryState gEntry;

}  // namespace

void SetHostContext(HostContext* context) { gEntry.hostContext = context; }
HostContext* CurrentHostContext() { return gEntry.hostContext; }
void ResetEntry() { gEntry = EntryState{}; }
