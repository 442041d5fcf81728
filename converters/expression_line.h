// The expression line of the five stack converters.
#pragma once

#include <cstdint>
#include <ios>

// Every buffer of the five stack converters holds 20 characters: the line read, and the
// result that three of them build.
constexpr std::int16_t buffer_size = 20;

// A line is read with this limit: at most 18 characters, then a NUL, so a look one past
// the last character of a line always finds a NUL inside the buffer.
constexpr std::streamsize read_limit = buffer_size - 1;

// The character at position i of `line`, or NUL for a position before 0: a look in front
// of the first character finds NUL, which is neither operand nor operator.
inline signed char character_at(const signed char* line, int i)
{
    if (i < 0)
        return '\0';
    return line[i];
}

// The number of characters in front of the first NUL of `line`: a NUL typed inside a
// line ends it there.
inline std::int16_t line_length(const signed char* line)
{
    std::int16_t n = 0;
    while (line[n] != '\0')
        ++n;
    return n;
}
