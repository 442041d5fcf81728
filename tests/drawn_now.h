// The picture of a watch (trace/watch.h) as a step would note it now, drawn as the
// terminal view draws it.
#pragma once

#include "drawing.h"
#include "trace.h"
#include "watch.h"

#include <cstring>
#include <string>

template <typename Watch>
std::string drawn_now(const Watch& watch)
{
    std::size_t numbers[noted_room] = {};
    std::size_t* number = numbers;
    for (const void* word : watch.pointer_words()) // as a step copies them
        std::memcpy(number++, word, sizeof(std::size_t));
    std::string cells;
    watch.note(numbers, cells);
    return drawn_picture(watch.picture(numbers, cells, {}));
}
