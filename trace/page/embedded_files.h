// Files that the build puts into a program, byte for byte, so that it never reads them at
// run time: the page's template, and each program's own source for the page's code pane.
// trace/page/embed.cmake writes the sources that hold them.
#pragma once

#include <cstddef>
#include <string_view>

struct embedded_file {
    std::string_view name; // its base name, as a step's source_place gives it
    std::string_view bytes;
};

struct embedded_files {
    const embedded_file* files = nullptr;
    std::size_t count = 0;

    const embedded_file* begin() const { return files; }
    const embedded_file* end() const { return files + count; }

    // The bytes of the file of that name; none when there is none.
    std::string_view named(std::string_view name) const
    {
        for (const embedded_file& file : *this) {
            if (file.name == name)
                return file.bytes;
        }
        return {};
    }
};

// page.html, page.css and page.js.
extern const embedded_files page_template;

// The program's source file and the headers of the structures it uses, filled in before
// main runs by a source that the build adds to each program; empty in any other.
extern embedded_files program_sources;
