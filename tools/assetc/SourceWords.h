// Reading the words of a line of a readable source: numbers and colours in their written forms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The line's words, split at white space.
std::vector<std::string> splitWords(const std::string& line);
// A decimal integer from low to high, the whole word.
bool parseInt(const std::string& word, int low, int high, int& value);
// Six hex digits RRGGBB.
bool parseColour(const std::string& word, uint32_t& rgb);
