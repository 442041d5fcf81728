/*
 * Builds one JSON tree from a trace record and gives it out in two forms: as a line of its own, or
 * set into an HTML template beside the program's sources. Both forms start from record_as_json,
 * which leaves pictures, values and cut texts to small helpers, so a change to the tree shows in
 * both. Texts of the record are mapped byte by byte to characters before they enter the tree. The
 * page adds a second stage, escaping the dumped JSON and then filling the template's marks in a
 * single pass. No state is kept between calls.
 */
#include "json_view.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace {

// Keys in the order the format lists them, for a reader of the file.
using json = nlohmann::ordered_json;

constexpr int format_version = 1;

// Texts taken from the record must come through here: dump() throws on a string that is not valid
// UTF-8, and the program's bytes may be anything.
json text(std::string_view bytes) { return bytes_as_characters(bytes); }

json text_of(const long_text& kept)
{
    // The keys tell a reader which form it has. A text of 45 bytes gives "text" alone; one of 100
    // gives a "head" of 30, a "tail" of 30 and "left_out" 40.
    if (kept.whole())
        return {{"text", text(kept.head)}};
    return {{"head", text(kept.head)}, {"tail", text(kept.tail)}, {"left_out", kept.left_out}};
}

// A source file by its base name, whatever path the compiler was given.
const char* base_name(const char* file)
{
    const char* const slash = std::strrchr(file, '/');
    return slash != nullptr ? slash + 1 : file;
}

// Keys stand in the order they are added, so where a caller makes this call decides where the
// place appears in its object.
void put_place(json& into, const source_place& place)
{
    into["file"] = text(base_name(place.file));
    into["line"] = place.line;
    into["function"] = text(place.function);
}

json values_of(const std::vector<named_value>& values)
{
    // Starting from array() makes an empty vector come out as [], where a default json would be
    // null.
    json list = json::array();
    for (const named_value& value : values)
        list.push_back({{"name", text(value.name)}, {"value", text(value.value)}});
    return list;
}

// These words are part of the format, so renaming an enumerator must not change them. With no
// default case, a compiler can warn when a new kind has no word; the last return serves only a
// value outside the enumeration.
const char* kind_name(structure_kind kind)
{
    switch (kind) {
    case structure_kind::chain:
        return "chain";
    case structure_kind::ring:
        return "ring";
    case structure_kind::stack:
        return "stack";
    case structure_kind::tagged_stack:
        return "tagged_stack";
    case structure_kind::buffer:
        return "buffer";
    case structure_kind::text:
        return "text";
    }
    return "chain";
}

json picture_of(const structure_picture& picture)
{
    json nodes = json::array();
    for (const picture_node& node : picture.nodes) {
        // A gap entry carries its count and nothing else: of 100 nodes with 5 kept at each end, it
        // is {"gap": 90}.
        if (node.gap != 0) {
            nodes.push_back({{"gap", node.gap}});
            continue;
        }
        json drawn = {{"id", text(node.id)}, {"value", text(node.value)}};
        // Written only when true, so a reader takes a missing "header" as false; "place" below is
        // likewise absent when empty.
        if (node.header)
            drawn["header"] = true;
        nodes.push_back(std::move(drawn));
    }
    json pointers = json::array();
    for (const picture_pointer& pointer : picture.pointers) {
        json drawn = {{"name", text(pointer.name)}, {"target", nullptr}};
        if (pointer.target)
            drawn["target"] = text(*pointer.target);
        if (!pointer.place.empty())
            drawn["place"] = text(pointer.place);
        pointers.push_back(std::move(drawn));
    }
    return {{"kind", kind_name(picture.kind)}, {"name", text(picture.name)},
            {"count", picture.count},          {"nodes", std::move(nodes)},
            {"pointers", std::move(pointers)}, {"variables", values_of(picture.variables)}};
}

json record_as_json(const trace_record& record)
{
    json phases = json::array();
    for (const trace_phase& phase : record.phases) {
        json drawn = {{"title", text(phase.title)}};
        put_place(drawn, phase.place);
        drawn["steps_taken"] = phase.steps_taken;
        drawn["left_out"] = phase.left_out;
        phases.push_back(std::move(drawn));
    }
    json steps = json::array();
    for (const trace_step& step : record.steps) {
        json drawn;
        // The title is repeated for the reader's convenience; an index past the last phase gives
        // an empty title instead of a read out of bounds.
        drawn["phase"] =
            step.phase_index < record.phases.size() ? text(record.phases[step.phase_index].title) : "";
        drawn["phase_index"] = step.phase_index;
        drawn["number_in_phase"] = step.number_in_phase;
        drawn["left_out_before"] = step.left_out_before;
        drawn["kind"] = step.kind == step_kind::event ? "event" : "step";
        put_place(drawn, step.place);
        drawn["operation"] = text(step.operation);
        drawn["values"] = values_of(step.values);
        drawn["text"] = text(step.text);
        json pictures = json::array();
        // Steps may share one picture in memory, but here it is written out in full at each of
        // them. The pointer is followed unchecked, so it must not be null.
        for (const shared_picture& picture : step.structures)
            pictures.push_back(picture_of(*picture));
        drawn["structures"] = std::move(pictures);
        drawn["output_length"] = step.output_length;
        steps.push_back(std::move(drawn));
    }
    json dialogue = json::array();
    for (const dialogue_entry& entry : record.dialogue) {
        // "left_out" at this level counts stretches and replaces "stream" and "line"; inside a
        // "line" the same key counts bytes.
        if (entry.left_out != 0)
            dialogue.push_back({{"left_out", entry.left_out}, {"before_step", entry.before_step}});
        else
            dialogue.push_back({{"stream", entry.from == dialogue_entry::stream::in ? "in" : "out"},
                                {"line", text_of(entry.line)},
                                {"before_step", entry.before_step}});
    }
    return {{"format", format_version},      {"program", text(record.program)},
            {"legend", text(record.legend)}, {"phases", std::move(phases)},
            {"steps", std::move(steps)},     {"dialogue", std::move(dialogue)}};
}

// JSON that can stand inside a <script> element: a '<' can only be inside a string, where
// \u003c means the same, and without it nothing (</script>, <!--) can end the element.
std::string for_a_script(const json& value)
{
    const std::string dumped = value.dump();
    std::string safe;
    safe.reserve(dumped.size());
    for (const char c : dumped) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

// The first match wins. A name that is not there gives an empty view, just as an empty file does,
// so the caller cannot tell them apart.
std::string_view file_named(const embedded_files& files, std::string_view name)
{
    for (const embedded_file& file : files) {
        if (file.name == name)
            return file.bytes;
    }
    return {};
}

// The page's program name, fit for HTML text: the names are plain words, but a '<' or a
// '&' would still be shown as it is.
std::string as_html_text(std::string_view words)
{
    // Only '<' and '&' are replaced, which is enough between tags but not inside a quoted
    // attribute.
    std::string safe;
    for (const char c : bytes_as_characters(words)) {
        if (c == '<')
            safe += "&lt;";
        else if (c == '&')
            safe += "&amp;";
        else
            safe += c;
    }
    return safe;
}

} // namespace

// Bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, the UTF-8 of
// U+00E9. The result can thus be up to twice as long as the input, and applying this twice would
// garble it.
std::string bytes_as_characters(std::string_view bytes)
{
    std::string characters;
    characters.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            characters += c;
        } else {
            characters += static_cast<char>(0xc0 | (byte >> 6));
            characters += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return characters;
}

std::string trace_as_json(const trace_record& record) { return record_as_json(record).dump() + '\n'; }

std::string trace_as_page(const trace_record& record, const embedded_files& page,
                          const embedded_files& sources)
{
    json listing = json::array();
    for (const embedded_file& source : sources)
        listing.push_back({{"name", text(source.name)}, {"text", text(source.bytes)}});
    // The style and the script go in byte for byte, while the name is escaped as HTML and the two
    // JSON values for a script element.
    const struct {
        std::string_view mark;
        std::string filling;
    } fillings[] = {
        {"@PROGRAM@", as_html_text(record.program)},
        {"@STYLE@", std::string(file_named(page, "page.css"))},
        {"@SCRIPT@", std::string(file_named(page, "page.js"))},
        {"@TRACE@", for_a_script(record_as_json(record))},
        {"@SOURCES@", for_a_script(listing)},
    };
    // The template's marks, each where it stands; what fills them is not looked at again,
    // so that a mark inside the record stays as it is.
    const std::string_view html = file_named(page, "page.html");
    std::string filled;
    std::size_t done = 0;
    // After a match, `at` steps back by one because the loop searches from at + 1: a 7-byte mark
    // at 10 sets done to 17 and at to 16, so the search resumes at 17. An '@' that starts no mark
    // leaves `done` alone and is copied with the stretch around it.
    for (std::size_t at = html.find('@'); at != std::string_view::npos; at = html.find('@', at + 1)) {
        for (const auto& filling : fillings) {
            if (html.substr(at, filling.mark.size()) == filling.mark) {
                filled.append(html.substr(done, at - done));
                filled += filling.filling;
                done = at + filling.mark.size();
                at = done - 1;
                break;
            }
        }
    }
    filled.append(html.substr(done));
    return filled;
}
