// The calls of a trace as text, one per line (ramp8-replay --dump).
#include "names.h"
#include "reader.h"
#include "replay.h"
#include "slots.h"
#include "text.h"

// Each call's line grows in pending over several events: the call begins it, nested answers extend
// it, and the result completes and stores it. True means that the events were read to their end
// and the stream has no fault; when loading fails, the error is the only line added.
bool DumpTrace(const std::string& path, std::vector<std::string>* lines) {
  TraceStream stream;
  std::string error;
  if (!LoadTrace(path, &stream, &error)) {
    lines->push_back(error);
    return false;
  }
  EventReader reader(stream.events);
  Event e, pendingCall{};
  long call = 0;
  int frame = 0;
  std::string name, pending;
  TraceNames names;
  long blocks = 0, blockBytes = 0;
  bool answered = true;
  while (reader.Next(&e)) {
    names.See(e);
    switch (e.tag) {
      case kEventInfo: lines->push_back("# recorded by " + std::string(reinterpret_cast<const char*>(e.bytes), e.size)); break;
      case kEventBlock:
        ++blocks;
        blockBytes += e.size;
        break;
      case kEventCall:
        // Kept beyond this event, because later calls are described with the entry's name too.
        if (e.slot == kIdEntry) name.assign(reinterpret_cast<const char*>(e.bytes), e.size);
        // The frame number moves on only at a showCamera result, so the calls leading up to frame
        // 3 and the showCamera that shows it all carry f3.
        pending = Format("%ld f%d ", call++, frame) + DescribeCall(e, name, &names);
        // The result is described by the slot and arguments of its call, so the call has to be
        // kept until then.
        pendingCall = e;
        answered = false;
        break;
      case kEventNested: pending += Format(" [host %s answered %d]", kSlots[e.slot].name, e.answer); break;
      case kEventResult:
        answered = true;
        pending += DescribeAnswer(pendingCall, e.answer, &names);
        if (pendingCall.slot == kIdShowCamera)
          pending += Format(" frame %d %08x", frame++, e.digest);
        else if (e.hasDigest)
          pending += Format(" outputs %08x", e.digest);
        lines->push_back(pending);
        break;
      case kEventHostSlot:
        lines->push_back(Format("# the host %s its own %s", e.installed ? "installs" : "removes",
                                kSlots[IdOf(e.offsetInDevice)].name));
        break;
      case kEventEnd: lines->push_back("# end of the recording"); break;
      default: break;
    }
  }
  // Without a result, the last call's line is still waiting in pending and would otherwise be
  // lost.
  if (!answered) lines->push_back(pending + " (no answer: the recording ends in this call)");
  if (!reader.AtEnd()) lines->push_back("# " + reader.error());
  if (!stream.fault.empty()) lines->push_back("# " + stream.fault);
  // The sizes of the events and the file vary with the recording host's
  // addresses: not part of the dump.
  lines->push_back(Format("# %ld calls, %d frames, %ld blocks of %ld bytes", call, frame, blocks, blockBytes));
  return reader.AtEnd() && stream.fault.empty();
}
