#pragma once
#include <cstdint>

// Style rules of the skinned label; values are the system's (WS_*, SS_*, DT_*).
namespace skin_label {
constexpr uint32_t kClipSiblings = 0x04000000;  // WS_CLIPSIBLINGS
constexpr uint32_t kClipChildren = 0x02000000;  // WS_CLIPCHILDREN
constexpr uint32_t kNotify = 0x0100;            // SS_NOTIFY
constexpr uint32_t kCenter = 0x0001;            // SS_CENTER
constexpr uint32_t kRight = 0x0002;             // SS_RIGHT
constexpr uint32_t kCenterImage = 0x0200;       // SS_CENTERIMAGE
constexpr uint32_t kStaticEdge = 0x00020000;    // WS_EX_STATICEDGE
constexpr uint32_t kDtCenter = 0x01, kDtRight = 0x02, kDtVCenter = 0x04, kDtSingleLine = 0x20,
                   kDtNoPrefix = 0x800;
}  // namespace skin_label

// The style a static gets when it becomes a label: bit 0 is always set, so every label
// that is not right-aligned is drawn centred.
uint32_t SkinLabelStyle(uint32_t style);
uint32_t SkinLabelExStyle(uint32_t exStyle);

// DrawText flags for a label of this style; "&" is drawn as it is (labels show outside text).
uint32_t LabelTextFormat(uint32_t style);
