// The record of the trace as JSON, field for field as docs/trace-format.md gives it, and
// the page that embeds it.
//
// The programs take any byte and a JSON string is Unicode, so each byte of a text is
// written as one character: 0x00 to 0x7F as themselves, 0x80 to 0xFF as U+0080 to U+00FF.
// No text reaches the JSON library as raw bytes, which it would refuse as bad UTF-8.
#pragma once

#include "embedded_files.h"
#include "record.h"

#include <string>
#include <string_view>

// The bytes as UTF-8 of the characters U+0000 to U+00FF, one for each byte.
std::string bytes_as_characters(std::string_view bytes);

// The record as one line of JSON, with no control character in it: every < and DEL is
// written \u003c and \u007f, as in the page.
std::string trace_as_json(const trace_record& record);

// The page of the run: the template with the record and the program's sources in it.
std::string trace_as_page(const trace_record& record, const embedded_files& page,
                          const embedded_files& sources);
