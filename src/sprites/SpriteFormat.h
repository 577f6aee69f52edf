// Flag-word bits of the sprite description element, shared by the loader and the asset compiler.
#pragma once
#include <cstdint>

// A set bit makes the field two bytes wide, or makes an optional block present.
enum : uint16_t {
    F_MODULE_X_16 = 0x0001,
    F_MODULE_Y_16 = 0x0002,
    F_MODULE_INDEX_16 = 0x0004,
    F_FRAME_INDEX_16 = 0x0008,
    F_STEP_OFFSETS = 0x0020,
    F_FLAGS = 0x0040,
    F_FRAME_SIZES = 0x0080,
    F_MODULE_W_16 = 0x0100,
    F_MODULE_H_16 = 0x0200,
    F_FRAME_W_16 = 0x0400,
    F_FRAME_H_16 = 0x0800,
    F_STEP_X_16 = 0x1000,
    F_STEP_Y_16 = 0x2000,
    F_ENTRY_X_16 = 0x4000,
    F_ENTRY_Y_16 = 0x8000
};
