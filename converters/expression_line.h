// The expression line of the five stack converters.
#pragma once

#include <cstdint>

// The number of characters in front of the first NUL of `line`: a NUL typed inside a
// line ends it there.
inline std::int16_t line_length(const signed char* line)
{
    std::int16_t n = 0;
    while (line[n] != '\0')
        ++n;
    return n;
}
