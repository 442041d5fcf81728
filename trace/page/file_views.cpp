// The views of the trace that write a file when the run ends: --trace-json=FILE, the
// record as JSON, field for field as docs/trace-format.md gives it, and --trace-html=FILE,
// the page that embeds it, to step through in a browser.
//
// The programs take any byte and a JSON string is Unicode, so each byte of a text is
// written as one character: 0x00 to 0x7F as themselves, 0x80 to 0xFF as U+0080 to U+00FF.
// No text reaches the JSON library as raw bytes, which it would refuse as bad UTF-8.

#include "command_line.h"
#include "embedded_files.h"
#include "trace_file.h"
#include "view.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

embedded_files program_sources;

namespace {

// The bytes as UTF-8 of the characters U+0000 to U+00FF, one for each byte.
std::string bytes_as_characters(std::string_view bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string characters;
    characters.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            characters += static_cast<char>(0xc0 | (byte >> 6));
        characters += static_cast<char>(byte < 0x80 ? byte : 0x80 | (byte & 0x3f));
    }
    return characters;
}

// Keys in the order the format lists them, for a reader of the file.
using json = nlohmann::ordered_json;

constexpr int format_version = 2;

json text(std::string_view bytes) { return bytes_as_characters(bytes); }

// An object with room for its members, added one by one: the library's ordered object is
// a vector that would grow at each.
json object_of(std::size_t members)
{
    json made = json::object();
    made.get_ref<json::object_t&>().reserve(members);
    return made;
}

// The fields are set one by one, never from an initializer list, which the library copies
// value by value.
json text_of(const long_text& kept)
{
    json drawn = object_of(3);
    drawn[kept.whole() ? "text" : "head"] = text(kept.head);
    if (!kept.whole()) {
        drawn["tail"] = text(kept.tail);
        drawn["left_out"] = kept.left_out;
    }
    return drawn;
}

void put_place(json& into, const source_place& place)
{
    into["file"] = text(place.file);
    into["line"] = place.line;
    into["last_line"] = std::max(place.line, place.last_line);
    into["function"] = text(place.function);
}

// A list with each item as `drawn` makes it.
template <typename Items, typename Drawn>
json list_of(const Items& items, Drawn drawn)
{
    json list = json::array();
    for (const auto& item : items)
        list.push_back(drawn(item));
    return list;
}

json values_of(const std::vector<named_value>& values, bool with_changes)
{
    return list_of(values, [with_changes](const named_value& value) {
        json drawn = object_of(3);
        drawn["name"] = text(value.name);
        drawn["value"] = text(value.value);
        if (with_changes)
            drawn["changed"] = value.changed;
        return drawn;
    });
}

json changes_of(const std::vector<picture_changes>& all)
{
    return list_of(all, [](const picture_changes& changes) {
        json drawn = object_of(5);
        drawn["structure"] = text(changes.structure);
        drawn["nodes"] = list_of(changes.nodes, text);
        drawn["pointers"] = list_of(changes.pointers, text);
        drawn["variables"] = list_of(changes.variables, text);
        drawn["removed"] = list_of(changes.removed, [](const picture_node& node) {
            json cell = object_of(2);
            cell["id"] = text(node.id);
            cell["value"] = text(node.value);
            return cell;
        });
        return drawn;
    });
}

// By structure_kind, in its order.
const char* const kind_names[] = {"chain", "ring", "stack", "tagged_stack", "buffer", "text"};

json picture_of(const structure_picture& picture)
{
    json drawn = object_of(7);
    drawn["kind"] = kind_names[static_cast<int>(picture.kind)];
    drawn["name"] = text(picture.name);
    drawn["count"] = picture.count;
    json& nodes = drawn["nodes"] = json::array();
    for (const picture_node& node : picture.nodes) {
        json& cell = nodes.emplace_back(object_of(3));
        if (node.gap != 0) {
            cell["gap"] = node.gap;
            continue;
        }
        cell["id"] = text(node.id);
        cell["value"] = text(node.value);
        if (node.header)
            cell["header"] = true;
    }
    json& pointers = drawn["pointers"] = json::array();
    for (const picture_pointer& pointer : picture.pointers) {
        json& aimed = pointers.emplace_back(object_of(3));
        aimed["name"] = text(pointer.name);
        aimed["target"] = pointer.target ? text(*pointer.target) : json(nullptr);
        if (!pointer.place.empty())
            aimed["place"] = text(pointer.place);
    }
    drawn["variables"] = values_of(picture.variables, false);
    if (!picture.end.empty())
        drawn["end"] = text(picture.end);
    return drawn;
}

// The record as JSON text. Every value is made and written by the library, but the whole
// is put together a step at a time, and a picture that many steps share is written once:
// a record of two numbers of a million digits is written in milliseconds.
std::string record_as_text(const trace_record& record)
{
    json phases = json::array();
    for (const trace_phase& phase : record.phases) {
        json drawn = object_of(7);
        drawn["title"] = text(phase.title);
        put_place(drawn, phase.place);
        drawn["steps_taken"] = phase.steps_taken;
        drawn["left_out"] = phase.left_out;
        phases.push_back(std::move(drawn));
    }
    json top = object_of(4);
    top["format"] = format_version;
    top["program"] = text(record.program);
    top["legend"] = text(record.legend);
    top["phases"] = std::move(phases);
    std::string out = top.dump();
    out.pop_back(); // the closing brace, for the steps and the dialogue to follow
    out += ",\"steps\":[";
    std::unordered_map<const structure_picture*, std::string> written_pictures;
    for (const trace_step& step : record.steps) {
        json drawn = object_of(14);
        drawn["phase"] = text(record.phases[step.phase_index].title);
        drawn["phase_index"] = step.phase_index;
        drawn["number_in_phase"] = step.number_in_phase;
        drawn["left_out_before"] = step.left_out_before;
        drawn["kind"] = step.kind == step_kind::event ? "event" : "step";
        put_place(drawn, step.place);
        drawn["operation"] = text(step.operation);
        drawn["values"] = values_of(step.values, true);
        drawn["changes"] = changes_of(step.changes);
        drawn["text"] = text(step.text);
        drawn["output_length"] = step.output_length;
        out += drawn.dump();
        out.pop_back();
        out += ",\"structures\":[";
        for (const shared_picture& picture : step.structures) {
            auto [written, fresh] = written_pictures.try_emplace(picture.get());
            if (fresh)
                written->second = picture_of(*picture).dump();
            (out += written->second) += ',';
        }
        if (out.back() == ',')
            out.pop_back();
        out += "]},";
    }
    if (out.back() == ',')
        out.pop_back();
    json dialogue = json::array();
    for (const dialogue_entry& entry : record.dialogue) {
        json& drawn = dialogue.emplace_back(object_of(3));
        if (entry.left_out != 0) {
            drawn["left_out"] = entry.left_out;
        } else {
            drawn["stream"] = entry.from == dialogue_entry::stream::in ? "in" : "out";
            drawn["line"] = text_of(entry.line);
        }
        drawn["before_step"] = entry.before_step;
    }
    return (out += "],\"dialogue\":") += dialogue.dump() + '}';
}

// JSON that can stand inside a <script> element and holds no control character: a '<', a
// DEL or a C1 control (U+0080 to U+009F, what the bytes 0x80 to 0x9F become) can only be
// inside a string, where \u003c, \u007f and \u0080 to \u009f mean the same (the library
// escapes the other controls itself). Without a '<' nothing (</script>, <!--) can end
// the element.
std::string for_a_script(const std::string& dumped)
{
    std::string safe;
    safe.reserve(dumped.size() + dumped.size() / 16);
    std::size_t done = 0; // what is copied of dumped
    // The library writes no NUL, so the search for the bytes that matter ends only at the end.
    const char* const matter = "<\x7f\xc2";
    for (std::size_t at = std::strcspn(dumped.c_str(), matter); at < dumped.size();
         at += 1 + std::strcspn(dumped.c_str() + at + 1, matter)) {
        const auto c = static_cast<unsigned char>(dumped[at]);
        const auto next = static_cast<unsigned char>(dumped[at + 1]); // after the last byte, its NUL
        const bool c1 = c == 0xc2 && next >= 0x80 && next <= 0x9f;
        if (c == 0xc2 && !c1)
            continue;
        char escape[7];
        std::snprintf(escape, sizeof escape, "\\u%04x", c1 ? next : c);
        safe.append(dumped, done, at - done) += escape;
        at += c1 ? 1 : 0;
        done = at + 1;
    }
    return safe.append(dumped, done, dumped.size() - done);
}

// The page's program name, fit for HTML text: the names are plain words, but a '<' or a
// '&' would still be shown as it is.
std::string as_html_text(std::string_view words)
{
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

// The record as one line of JSON, with no control character in it.
std::string trace_as_json(const trace_record& record) { return for_a_script(record_as_text(record)) + '\n'; }

// The page of the run: the template with the record and the program's sources in it.
std::string trace_as_page(const trace_record& record, const embedded_files& page,
                          const embedded_files& sources)
{
    json listing = json::array();
    for (const embedded_file& source : sources) {
        json& file = listing.emplace_back(object_of(2));
        file["name"] = text(source.name);
        file["text"] = text(source.bytes);
    }
    const struct {
        std::string_view mark;
        std::string filling;
    } fillings[] = {
        {"@PROGRAM@", as_html_text(record.program)},      {"@STYLE@", std::string(page.named("page.css"))},
        {"@SCRIPT@", std::string(page.named("page.js"))}, {"@TRACE@", for_a_script(record_as_text(record))},
        {"@SOURCES@", for_a_script(listing.dump())},
    };
    // The template's marks, each where it stands; what fills them is not looked at again,
    // so that a mark inside the record stays as it is.
    const std::string_view html = page.named("page.html");
    std::string filled;
    std::size_t done = 0;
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

class file_view : public trace_view {
public:
    enum class form { record, page };

    file_view(const char* path, form written_as) : file_(path), form_(written_as) {}

    void run_ended(const trace_record& record, bool failed) override
    {
        const std::string text = form_ == form::record
                                     ? trace_as_json(record)
                                     : trace_as_page(record, page_template, program_sources);
        // After a failure reported, its report stays the last line on standard error; the
        // status is 1 already.
        file_.write_whole(text, !failed);
    }

private:
    trace_file file_;
    form form_;
};

} // namespace

void add_file_views(std::vector<std::unique_ptr<trace_view>>& views)
{
    if (requested_trace_json != nullptr && requested_trace_html != nullptr)
        refuse_one_file_for_both(requested_trace_json, requested_trace_html);
    if (requested_trace_json != nullptr)
        views.push_back(std::make_unique<file_view>(requested_trace_json, file_view::form::record));
    if (requested_trace_html != nullptr)
        views.push_back(std::make_unique<file_view>(requested_trace_html, file_view::form::page));
}
