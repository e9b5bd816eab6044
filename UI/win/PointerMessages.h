#pragma once

// Messages whose lParam is the address of a record in the receiver's own memory, which the
// system neither marshals between processes nor refuses to post: notifications, the
// owner-draw family and their reflections. Platform-free, so the values are spelt here.
namespace pointer_messages {
constexpr unsigned kDrawItem = 0x002B;
constexpr unsigned kMeasureItem = 0x002C;
constexpr unsigned kDeleteItem = 0x002D;
constexpr unsigned kCompareItem = 0x0039;
constexpr unsigned kNotify = 0x004E;
constexpr unsigned kReflectionBase = 0x2000;
}  // namespace pointer_messages

// Such a message is acted on only when the window's own thread sent it.
bool IsPointerMessage(unsigned msg);
