// Fixed-width integer names shared by every module.
#pragma once
#include <cstdint>

typedef uint64_t ULONG64;
typedef uint8_t byte;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef int8_t int8;
typedef bool boolean;
