// Reading the words of a line of a readable source: numbers and colours in their written forms.
#include "SourceWords.h"
#include <cstdlib>
#include <sstream>

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool parseInt(const std::string& word, int low, int high, int& value)
{
    // The longest 32-bit value, "-2147483648", has eleven characters.
    if (word.empty() || word.size() > 11)
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // For "12x" strtol stops at the x, and for a lone "-" at the start, so both fail here; value
    // is written only on success.
    if (*end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parseColour(const std::string& word, uint32_t& rgb)
{
    // Checked first because strtoul would also take a sign or a "0x" prefix: "0x12ab" has six
    // characters but fails on its x.
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    rgb = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
    return true;
}
