/*
 * Turns a replay's calls and answers into text in which addresses and handles become small
 * numbered names. See feeds two maps of address ranges, and Known looks a pointer up in them;
 * Pointer falls back to a numbered name for a value neither map holds. DescribeCall and
 * DescribeAnswer build their text through these lookups. Both can give out new numbers, so the
 * order of calls decides the names.
 */
#include "names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "slots.h"

void TraceNames::AddHost(uint32_t start, uint64_t end) {
  // Only the bytes no earlier stretch holds take the new name.
  const auto name = static_cast<uint32_t>(hostBase_.size());
  // Stays false when earlier stretches already cover the whole range; no number is then used up,
  // which keeps each name equal to its index in hostBase_.
  bool named = false;
  uint64_t at = start;
  auto next = host_.upper_bound(start);
  if (next != host_.begin() && std::prev(next)->second.end > at) at = std::prev(next)->second.end;
  // With 0x1000 to 0x2000 held, adding 0x800 to 0x2800 makes two pieces under one name, 0x800 to
  // 0x1000 and 0x2000 to 0x2800. Ends are 64-bit since a stretch may reach the top of the address
  // space; a start beyond 32 bits would wrap as a key.
  while (at < end && at <= UINT32_MAX) {
    while (next != host_.end() && next->first < at) ++next;
    const uint64_t gapEnd = next == host_.end() ? end : std::min<uint64_t>(end, next->first);
    if (gapEnd > at) {
      host_[static_cast<uint32_t>(at)] = {gapEnd, name};
      named = true;
    }
    if (next == host_.end()) break;
    at = next->second.end;
  }
  if (named) hostBase_.push_back(start);
}

void TraceNames::See(const Event& e) {
  switch (e.tag) {
    case kEventReserve:
      if (e.size) AddHost(e.address, uint64_t{e.address} + e.size);
      break;
    case kEventDriverBlock:
      // Keyed by the block's lowest address, which lies e.low bytes below e.value. The count never
      // goes down, so a freed block's name is not given out again.
      driver_[e.value - e.low] = {uint64_t{e.value} - e.low + e.extent, driverCount_++};
      break;
    case kEventFree: {
      auto it = driver_.upper_bound(e.value);
      if (it != driver_.begin() && e.value < (--it)->second.end) driver_.erase(it);
      break;
    }
    default: break;
  }
}

std::string TraceNames::Named(char kind, uint32_t name, uint32_t offset) {
  char text[32];
  if (offset)
    std::snprintf(text, sizeof text, "%c%u+0x%x", kind, name, offset);
  else
    std::snprintf(text, sizeof text, "%c%u", kind, name);
  return text;
}

// The driver's blocks come first, as when the replay translates a pointer:
// one may lie in a stretch of host memory, and a pointer may sit just past
// its end.
std::string TraceNames::Known(uint32_t value) const {
  if (value == 0) return "NULL";
  auto it = driver_.upper_bound(value);
  if (it != driver_.begin() && value <= (--it)->second.end) return Named('d', it->second.name, value - it->first);
  it = host_.upper_bound(value);
  if (it != host_.begin() && value < (--it)->second.end) {
    const uint32_t name = it->second.name;
    // The offset runs from the start of the stretch, not of the piece: in the example of AddHost,
    // 0x2004 is 0x1804 into its stretch.
    return Named('h', name, value - hostBase_[name]);
  }
  return {};
}

std::string TraceNames::Pointer(uint32_t value) {
  if (std::string known = Known(value); !known.empty()) return known;
  // A value seen before keeps its number, as emplace then inserts nothing.
  const auto [other, added] = others_.emplace(value, static_cast<uint32_t>(others_.size()));
  return Named('p', other->second, 0);
}

std::string TraceNames::Window(uint32_t handle) {
  const auto [window, added] = windows_.emplace(handle, static_cast<uint32_t>(windows_.size()));
  return Named('w', window->second, 0);
}

std::string DescribeCall(const Event& call, const std::string& entryName, TraceNames* names) {
  const SlotInfo& info = kSlots[call.slot];
  std::string text = std::string(info.name) + "(";
  for (int i = 0; i < info.argCount; ++i) {
    if (i) text += ", ";
    text += info.argNames[i];
    text += ' ';
    if (call.slot == kIdEntry && i == 0)
      text += call.hasName ? "\"" + entryName + "\"" : "NULL";
    else if (info.args[i] == ArgKind::kPointer)
      text += names->Pointer(call.args[i]);
    else if (info.args[i] == ArgKind::kWindow)
      text += names->Window(call.args[i]);
    else
      text += std::to_string(static_cast<int32_t>(call.args[i]));
  }
  return text + ")";
}

std::string DescribeAnswer(const Event& call, int32_t answer, TraceNames* names) {
  char text[32];
  const auto word = static_cast<uint32_t>(answer);
  switch (kSlots[call.slot].answer) {
    case AnswerKind::kNone: return {};
    case AnswerKind::kNonNull: return answer ? " = non-NULL" : " = NULL";
    case AnswerKind::kDestination:
      // A returned pointer equal to the call's second argument is told as such, without a name.
      return answer == 0 ? " = NULL" : word == call.args[1] ? " = destination" : " = " + names->Pointer(word);
    case AnswerKind::kIgnored:
      // Often what a routine left in a register: shown only when small.
      if (answer < -65536 || answer > 65535) return {};
      break;
    case AnswerKind::kValue:
      // Small values fall through to signed decimal; 65536 prints as 0x00010000.
      if (answer < -65536 || answer > 65535) {
        std::snprintf(text, sizeof text, " = 0x%08x", word);
        return text;
      }
      break;
  }
  return " = " + std::to_string(answer);
}
