// The views of the trace that write a file when the run ends: --trace-json=FILE, the
// record as JSON, field for field as docs/trace-format.md gives it, and --trace-html=FILE,
// the page that embeds it, to step through in a browser.
//
// The record is written in one pass, as its fields come, with no document built first:
// building and writing one with a JSON library cost more than the whole run. The
// programs take any byte and a JSON string is Unicode, so each byte of a text is written
// as one character: 0x00 to 0x7F as themselves, 0x80 to 0xFF as U+0080 to U+00FF.

#include "command_line.h"
#include "embedded_files.h"
#include "trace_file.h"
#include "view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// Constant-initialized, so an initializer that fills it before main is not overwritten.
embedded_files program_sources;

namespace {

constexpr int format_version = 2;

// A byte as the character of the same number, in UTF-8.
void add_as_character(std::string& out, unsigned char byte)
{
    if (byte >= 0x80)
        out += static_cast<char>(0xc0 | (byte >> 6));
    out += static_cast<char>(byte < 0x80 ? byte : 0x80 | (byte & 0x3f));
}

// JSON text as it is written, that can stand inside a <script> element and holds no
// control character: a '<', a DEL or a C1 control (U+0080 to U+009F) is written as its
// \u escape, which in a string means the same. Without a '<', nothing (</script>, <!--)
// can end the element.
class json_text {
public:
    std::string out;

    json_text& open(char bracket)
    {
        separate();
        out += bracket;
        first_ = true;
        return *this;
    }
    json_text& close(char bracket)
    {
        out += bracket;
        first_ = false;
        return *this;
    }
    // A member's name; its value follows.
    json_text& key(const char* name)
    {
        separate();
        ((out += '"') += name) += "\":";
        first_ = true;
        return *this;
    }
    json_text& text(std::string_view bytes)
    {
        separate();
        out += '"';
        std::size_t done = 0; // of the bytes, those written
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto byte = static_cast<unsigned char>(bytes[k]);
            if (byte >= ' ' && byte < 0x7f && byte != '"' && byte != '\\' && byte != '<')
                continue; // written with the bytes around it, as they are
            out.append(bytes.data() + done, k - done);
            add_escaped(byte);
            done = k + 1;
        }
        (out.append(bytes.data() + done, bytes.size() - done)) += '"';
        return *this;
    }
    // A node's id, its structure's name and its position ("start1:3"), or null.
    json_text& id(const std::string& structure, std::size_t position)
    {
        return position == no_node ? written("null") : text(structure + ':' + std::to_string(position));
    }
    // A list of the items, each written by write(item).
    template <typename Items, typename Write>
    json_text& list(const Items& items, Write write)
    {
        open('[');
        for (const auto& item : items)
            write(item);
        return close(']');
    }
    template <typename Number>
    json_text& number(Number n)
    {
        return written(std::to_string(n));
    }
    // JSON written before, such as a picture that many steps share.
    json_text& written(const std::string& json)
    {
        separate();
        out += json;
        return *this;
    }

private:
    void separate()
    {
        if (!first_)
            out += ',';
        first_ = false;
    }
    // A byte written otherwise than as it is: as its character, or escaped.
    void add_escaped(unsigned char byte)
    {
        if (byte > 0x9f)
            return add_as_character(out, byte);
        static const char named[] = "\"\\\b\t\n\f\r"; // written as a backslash and the letter below
        static const char letters[] = "\"\\btnfr";
        const char* const at = byte != '\0' ? std::strchr(named, byte) : nullptr;
        char escape[7] = {'\\', at != nullptr ? letters[at - named] : '\0'};
        if (at == nullptr)
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
    }

    bool first_ = true;
};

void write_place(json_text& json, const source_place& place)
{
    json.key("file").text(place.file);
    json.key("line").number(place.line);
    json.key("last_line").number(std::max(place.line, place.last_line));
    json.key("function").text(place.function);
}

void write_values(json_text& json, const std::vector<named_value>& values, bool with_changes)
{
    json.list(values, [&](const named_value& value) {
        json.open('{').key("name").text(value.name).key("value").text(value.value);
        if (with_changes)
            json.key("changed").written(value.changed ? "true" : "false");
        json.close('}');
    });
}

void write_changes(json_text& json, const std::vector<picture_changes>& all)
{
    const auto write_name = [&json](const std::string& name) { json.text(name); };
    json.list(all, [&](const picture_changes& changes) {
        const std::string& name = changes.structure;
        json.open('{').key("structure").text(name).key("nodes");
        json.list(changes.nodes, [&](std::size_t position) { json.id(name, position); });
        json.key("pointers").list(changes.pointers, write_name);
        json.key("variables").list(changes.variables, write_name).key("removed");
        json.list(changes.removed, [&](const picture_node& node) {
            json.open('{').key("id").id(name, node.position).key("value").text(node.value).close('}');
        });
        json.close('}');
    });
}

// By structure_kind, in its order.
const char* const kind_names[] = {"chain", "ring", "stack", "tagged_stack", "buffer", "text"};

std::string picture_as_json(const structure_picture& picture)
{
    json_text json;
    json.open('{').key("kind").text(kind_names[static_cast<int>(picture.kind)]);
    json.key("name").text(picture.name).key("count").number(picture.count);
    json.key("nodes").list(picture.nodes, [&](const picture_node& node) {
        json.open('{');
        if (node.gap != 0)
            json.key("gap").number(node.gap);
        else
            json.key("id").id(picture.name, node.position).key("value").text(node.value);
        if (node.header)
            json.key("header").written("true");
        json.close('}');
    });
    json.key("pointers").list(picture.pointers, [&](const picture_pointer& pointer) {
        json.open('{').key("name").text(pointer.name).key("target").id(picture.name, pointer.target);
        if (!pointer.place.empty())
            json.key("place").text(pointer.place);
        json.close('}');
    });
    json.key("variables");
    write_values(json, picture.variables, false);
    if (!picture.end.empty())
        json.key("end").text(picture.end);
    return json.close('}').out;
}

// The record as JSON text, on one line. A picture that many steps share is written once:
// a record of two numbers of a million digits is written in milliseconds.
std::string record_as_text(const trace_record& record)
{
    json_text json;
    json.open('{').key("format").number(format_version);
    json.key("program").text(record.program).key("legend").text(record.legend);
    json.key("phases").list(record.phases, [&](const trace_phase& phase) {
        json.open('{').key("title").text(phase.title);
        write_place(json, phase.place);
        json.key("steps_taken").number(phase.steps_taken).key("left_out").number(phase.left_out).close('}');
    });
    std::unordered_map<const structure_picture*, std::string> written_pictures;
    json.key("steps").list(record.steps, [&](const trace_step& step) {
        json.open('{').key("phase").text(record.phases[step.phase_index].title);
        json.key("phase_index").number(step.phase_index).key("number_in_phase").number(step.number_in_phase);
        json.key("left_out_before").number(step.left_out_before);
        json.key("kind").text(step.kind == step_kind::event ? "event" : "step");
        write_place(json, step.place);
        json.key("operation").text(step.operation).key("values");
        write_values(json, step.values, true);
        json.key("changes");
        write_changes(json, step.changes);
        json.key("text").text(step.text).key("output_length").number(step.output_length);
        json.key("structures").list(step.structures, [&](const shared_picture& picture) {
            auto [written, fresh] = written_pictures.try_emplace(picture.get());
            if (fresh)
                written->second = picture_as_json(*picture);
            json.written(written->second);
        });
        json.close('}');
    });
    json.key("dialogue").list(record.dialogue, [&](const dialogue_entry& entry) {
        json.open('{');
        if (entry.left_out != 0) {
            json.key("left_out").number(entry.left_out);
        } else {
            json.key("stream").text(entry.from == dialogue_entry::stream::in ? "in" : "out");
            json.key("line").open('{').key(entry.line.whole() ? "text" : "head").text(entry.line.head);
            if (!entry.line.whole())
                json.key("tail").text(entry.line.tail).key("left_out").number(entry.line.left_out);
            json.close('}');
        }
        json.key("before_step").number(entry.before_step).close('}');
    });
    return json.close('}').out;
}

// The page of the run: the template with the record and the program's sources in it.
std::string trace_as_page(const trace_record& record)
{
    json_text listing;
    listing.list(program_sources, [&listing](const embedded_file& source) {
        listing.open('{').key("name").text(source.name).key("text").text(source.bytes).close('}');
    });
    const struct {
        std::string_view mark;
        std::string filling;
    } fillings[] = {
        {"@PROGRAM@", record.program}, // a word of the program's own, plain ASCII: HTML as it is
        {"@STYLE@", std::string(page_template.named("page.css"))},
        {"@SCRIPT@", std::string(page_template.named("page.js"))},
        {"@TRACE@", record_as_text(record)},
        {"@SOURCES@", listing.out},
    };
    // The template's marks, each where it stands; what fills them is not looked at again,
    // so that a mark inside the record stays as it is.
    const std::string_view html = page_template.named("page.html");
    std::string filled;
    std::size_t done = 0;
    for (std::size_t at = html.find('@'); at != std::string_view::npos; at = html.find('@', at + 1)) {
        for (const auto& filling : fillings) {
            if (html.substr(at, filling.mark.size()) == filling.mark) {
                filled.append(html.substr(done, at - done)) += filling.filling;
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
        // The record as one line of JSON, with no control character in it, or its page.
        const std::string text =
            form_ == form::record ? record_as_text(record) + '\n' : trace_as_page(record);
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
