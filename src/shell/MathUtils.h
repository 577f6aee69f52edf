// Integer helpers and the counter-based random generator shared by the game and the framework.
#pragma once
#include <cstdint>

extern uint32_t lRandNext;

int ABS(int x);
int max(int a, int b);
int min(int a, int b);
uint32_t randInt();
int getRand(int low, int high);
