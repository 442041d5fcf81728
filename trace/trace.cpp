#include "trace.h"

#include "command_line.h"
#include "drawing.h"
#include "embedded_files.h"
#include "file_views.h"
#include "program.h"
#include "streams.h"
#include "terminal_view.h"
#include "view.h"
#include "watch.h"
#include "work_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

bool trace_on = false;

namespace {

trace_record record;
std::vector<std::unique_ptr<trace_view>> views;
std::vector<const watch*> watches;
std::size_t serials = 0;

// The watches alive at a step, each with its place among the numbers noted, and the
// groups that note them. A new layout is made when a watch comes or goes, so that a step
// only notes.
struct layout_entry {
    const watch* noted; // once the watch has gone, its ghost; null once that has gone too
    std::size_t serial;
    std::size_t offset;
};
struct layout {
    std::vector<layout_entry> entries;
    std::vector<std::pair<const watch_group*, std::size_t>> groups; // and where their notes start
};
std::vector<layout> layouts;
std::vector<std::unique_ptr<const watch>> ghosts; // of the watches gone while the phase's end is held
std::size_t current_layout = 0;
std::vector<const watch_group*> groups;
bool layout_stale = true;
const std::pair<const watch_group*, std::size_t>* noting_begin = nullptr; // the groups of the layout in force
const std::pair<const watch_group*, std::size_t>* noting_end = nullptr;

// A step as it was taken: all it takes to draw it later, if it is shown.
struct taken_step {
    step_kind kind = step_kind::step;
    const source_place* place = &own_place; // a step's is a static of its TRACE, an event's its own
    source_place own_place;
    const char* names = "";
    const char* operation = "";
    captured_values values;
    noted_state state;
    std::size_t layout = 0;
    long number = 0;
    std::size_t output_length = 0;
};

// The steps of the open phase: its first head_steps, each shown as it is taken, and its
// last tail_steps, shown when it ends.
ends_keeper<taken_step, head_steps, tail_steps> phase_steps;
long taken() { return static_cast<long>(phase_steps.count()); }
taken_step* next_step = &phase_steps.next(); // the room where the next step's values go
void make_room_for_the_next_step()
{
    next_step = &phase_steps.next();
    trace_detail::next_values = &next_step->values;
}
bool phase_open = false; // a step with none open opens one of its own

// The picture last shown of each structure, by its watch's serial: a structure unchanged
// since shares it.
std::vector<std::pair<std::size_t, shared_picture>> shown;

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The names of the values in the text of a call's arguments, the operation first:
// "\"append(sum, s, l)\", sum" gives sum. shown_as{"i", k} is named i. Parsed once for
// each call in the code: its text is a literal, which the cache knows it by.
const std::vector<std::string>& value_names(const char* arguments)
{
    static std::unordered_map<const char*, std::vector<std::string>> parsed;
    const auto [known, fresh] = parsed.try_emplace(arguments);
    if (!fresh)
        return known->second;
    std::vector<std::string>& names = known->second;
    names.emplace_back();
    int depth = 0;
    for (const char* c = arguments; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\'') {
            const char quote = *c;
            std::string literal(1, quote);
            for (++c; *c != '\0' && *c != quote; ++c) {
                if (*c == '\\' && c[1] != '\0')
                    literal += *c++;
                literal += *c;
            }
            names.back() += literal + quote;
            if (*c == '\0')
                break;
        } else if (depth == 0 && *c == ',') {
            names.emplace_back();
        } else {
            depth += (*c == '(' || *c == '[' || *c == '{') - (*c == ')' || *c == ']' || *c == '}');
            if (*c != ' ' || !names.back().empty())
                names.back() += *c;
        }
    }
    names.erase(names.begin());
    for (std::string& name : names) {
        if (name.rfind("shown_as{\"", 0) == 0)
            name = name.substr(10, name.find('"', 10) - 10);
    }
    return names;
}

std::string drawn_value(const captured_value& value)
{
    switch (value.what) {
    case captured_value::kind::number:
        return std::to_string(value.number);
    case captured_value::kind::character:
        return quoted_character(static_cast<signed char>(value.number));
    case captured_value::kind::text:
        return quoted_text(*value.text);
    case captured_value::kind::word:
        return value.text != nullptr ? value.text->head : static_cast<const char*>(value.pointer);
    case captured_value::kind::address:
        break;
    }
    for (const watch* w : watches) {
        if (const char* name = w->name_at(value.pointer))
            return std::string("&") + name;
    }
    return "?";
}

std::vector<named_value> drawn_values(const char* names, const captured_values& values)
{
    const std::vector<std::string>& named = value_names(names);
    std::vector<named_value> drawn;
    for (std::size_t k = 0; k < values.count; ++k)
        drawn.push_back({k < named.size() ? named[k] : "", drawn_value(values.at[k])});
    return drawn;
}

// Where every pointer pointed at the step.
std::vector<noted_pointer> pointers_of(const taken_step& step)
{
    std::vector<noted_pointer> pointers;
    for (const layout_entry& entry : layouts[step.layout].entries) {
        if (entry.noted != nullptr && !entry.noted->is_structure())
            entry.noted->pointers(step.state.numbers + entry.offset, pointers);
    }
    return pointers;
}

// The item of `items` with the name of `item`, as it stood before; end() for none.
template <typename Items, typename Item>
auto same_name(Items& items, const Item& item)
{
    return std::find_if(items.begin(), items.end(),
                        [&item](const Item& other) { return other.name == item.name; });
}

// What changed in a structure between two steps shown, decided here once for every view.
picture_changes changes_between(const structure_picture& before, const structure_picture& now)
{
    picture_changes changes;
    changes.structure = now.name;
    auto node_in = [](const structure_picture& picture, const std::string& id) {
        return std::find_if(picture.nodes.begin(), picture.nodes.end(),
                            [&id](const picture_node& node) { return node.gap == 0 && node.id == id; });
    };
    for (const picture_node& node : now.nodes) {
        const auto old = node_in(before, node.id);
        if (node.gap == 0 && (old == before.nodes.end() || old->value != node.value))
            changes.nodes.push_back(node.id);
    }
    if (now.count < before.count) {
        for (const picture_node& node : before.nodes) {
            if (node.gap == 0 && node_in(now, node.id) == now.nodes.end())
                changes.removed.push_back(node);
        }
    }
    for (const picture_pointer& pointer : now.pointers) {
        if (const auto old = same_name(before.pointers, pointer);
            old == before.pointers.end() || !(*old == pointer))
            changes.pointers.push_back(pointer.name);
    }
    for (const named_value& variable : now.variables) {
        if (const auto old = same_name(before.variables, variable);
            old == before.variables.end() || !(*old == variable))
            changes.variables.push_back(variable.name);
    }
    return changes;
}

// Each value that the same name did not hold at the step shown last that named it.
std::vector<named_value> last_values;
void mark_changed_values(std::vector<named_value>& values)
{
    for (named_value& value : values) {
        const auto old = same_name(last_values, value);
        value.changed = old == last_values.end() || !(*old == value);
        if (old == last_values.end())
            last_values.push_back(value);
        else
            old->value = value.value;
    }
}

// The listing of the program's own source `file`, as the build put it into the program,
// read once; null in a program that has none.
const source_listing* listing_of(const char* file)
{
    static std::unordered_map<std::string_view, source_listing> read;
    const auto known = read.find(file);
    if (known != read.end())
        return &known->second;
    for (const embedded_file& source : program_sources) {
        if (source.name == file)
            return &read.emplace(source.name, source_listing(source.bytes)).first->second;
    }
    return nullptr;
}

// A step's place in the record: the lines of the statements that did its work, found
// once for each TRACE; an event's is the line of the call that made it.
source_place place_of(const taken_step& step)
{
    const char* const file = base_name(step.place->file);
    const int line = step.place->line;
    if (step.kind == step_kind::event)
        return {file, line, step.place->function, line};
    static std::unordered_map<const source_place*, line_range> found;
    auto [known, fresh] = found.try_emplace(step.place, line_range{line, line});
    if (fresh && listing_of(file) != nullptr)
        known->second = listing_of(file)->work_lines(line);
    return {file, known->second.first, step.place->function, known->second.last};
}

// The stacks and buffers of a converter stand in every row of its table; a chain or a
// ring is drawn when it changed. An event draws its stack alone.
bool drawn(step_kind step, structure_kind kind, bool changed)
{
    const bool stack = kind == structure_kind::stack || kind == structure_kind::tagged_stack;
    if (step == step_kind::event)
        return stack;
    return stack || kind == structure_kind::buffer || kind == structure_kind::text || changed;
}

// Makes the record of a step taken and gives it to every view.
void keep(taken_step& taken_step, long left_out_before, bool first_of_the_end = false)
{
    note_input();
    dialogue_before_recorded(taken_step.number, first_of_the_end);
    trace_step step;
    step.phase_index = record.phases.size() - 1;
    step.number_in_phase = taken_step.number;
    step.left_out_before = left_out_before;
    step.kind = taken_step.kind;
    step.place = place_of(taken_step);
    step.operation = taken_step.operation;
    step.values = drawn_values(taken_step.names, taken_step.values);
    mark_changed_values(step.values);
    step.output_length = taken_step.output_length;
    std::vector<const structure_picture*> drawn_pictures;
    // A structure unchanged since the step shown before shares its picture; what changed
    // in it is decided here, once for every view.
    auto add = [&](std::size_t serial, structure_picture picture) {
        auto last =
            std::find_if(shown.begin(), shown.end(), [serial](const auto& s) { return s.first == serial; });
        const bool first = last == shown.end();
        const bool changed = first ? picture.count > 0 : !(*last->second == picture);
        if (!first && changed) {
            picture_changes found = changes_between(*last->second, picture);
            if (!found.none())
                step.changes.push_back(std::move(found));
        }
        if (first)
            last = shown.insert(shown.end(), {serial, nullptr});
        if (first || changed)
            last->second = std::make_shared<const structure_picture>(std::move(picture));
        step.structures.push_back(last->second);
        if (drawn(taken_step.kind, last->second->kind, changed))
            drawn_pictures.push_back(last->second.get());
    };
    const std::vector<noted_pointer> pointers = pointers_of(taken_step);
    for (const layout_entry& entry : layouts[taken_step.layout].entries) {
        if (entry.noted != nullptr && entry.noted->is_structure())
            add(entry.serial, entry.noted->picture(taken_step.state.numbers + entry.offset,
                                                   taken_step.state.cells, pointers));
    }
    step.text = step_line(step, drawn_pictures);
    record.steps.push_back(std::move(step));
    for (const auto& view : views)
        view->step_kept(record);
}

// The steps of the open phase past its first head_steps that are not shown yet.
long first_unshown() { return std::max(head_steps, taken() - tail_steps); }

void close_phase()
{
    if (!phase_open)
        return;
    for (long n = first_unshown(); n < taken(); ++n)
        keep(phase_steps.at(static_cast<std::size_t>(n)), n == first_unshown() ? n - head_steps : 0,
             n == first_unshown());
    record.phases.back().steps_taken = taken();
    record.phases.back().left_out = static_cast<long>(phase_steps.left_out());
    phase_steps.clear();
    ghosts.clear(); // no step left draws through them: the layouts that name them are done with
    make_room_for_the_next_step();
    phase_open = false;
}

void end_trace()
{
    trace_on = false;
    try {
        note_input();
        close_phase();
        end_dialogue_watch();
        const bool failed = failure_reported();
        for (const auto& view : views)
            view->run_ended(record, failed);
    } catch (...) {
        // Memory or standard output failed as the program ended: what the trace still
        // held is lost with it, and a failure the program met has been reported.
    }
}

const char legend[] =
    "trace: each step the code takes, with its line of code; \u00b7 is a NUL; a stack is "
    "drawn bottom first; of a phase of more than 50 steps, the first 40 and the last 10 are "
    "shown";

} // namespace

void add_trace_view(std::unique_ptr<trace_view> view) { views.push_back(std::move(view)); }

void start_trace()
{
    if (requested_trace != trace_mode::off)
        add_trace_view(make_terminal_view(requested_trace == trace_mode::step));
    add_file_views(); // --trace-json and --trace-html, their files opened now
    if (views.empty())
        return;
    record.program = program_name();
    record.legend = legend;
    watch_dialogue(record);
    trace_on = true;
    std::atexit(end_trace);
    // A run that fails inside a phase shows the phase's last steps before the report.
    before_each_report([] { trace_detail::end_phase(record.phases.size() - 1); });
}

captured_values* trace_detail::next_values = &phase_steps.next().values;

namespace {

void new_layout()
{
    layout made;
    std::size_t offset = 0;
    for (const watch_group* group : groups) {
        const std::size_t start = offset;
        for (const watch* w : group->members) {
            made.entries.push_back({w, w->serial(), offset});
            offset += w->numbers_noted();
        }
        // A group past the room of a step is not noted, and its watches not drawn.
        if (offset > noted_state::room) {
            made.entries.resize(made.entries.size() - group->members.size());
            break;
        }
        if (offset > start)
            made.groups.emplace_back(group, start);
    }
    layouts.push_back(std::move(made));
    current_layout = layouts.size() - 1;
    noting_begin = layouts.back().groups.data();
    noting_end = noting_begin + layouts.back().groups.size();
    layout_stale = false;
}

// What a step does besides noting, kept apart so that the common step stays small.
[[gnu::noinline]] void step_in_rare_case(taken_step& step)
{
    if (!phase_open)
        trace_detail::open_phase(*step.place, "", step.place->function, {});
    if (layout_stale)
        new_layout();
}

} // namespace

void trace_detail::step_taken(step_kind kind, const source_place& place, const char* names,
                              const char* operation)
{
    taken_step& step = *next_step;
    step.kind = kind;
    if (kind == step_kind::event) {
        step.own_place = place;
        step.place = &step.own_place;
    } else {
        step.place = &place;
    }
    step.names = names;
    step.operation = operation;
    note_input(); // what was read before the step stands before it
    if (layout_stale || !phase_open)
        step_in_rare_case(step);
    step.layout = current_layout;
    step.state.cells.clear();
    for (const auto* group = noting_begin; group != noting_end; ++group)
        group->first->note_all(*group->first, step.state.numbers + group->second, step.state.cells);
    phase_steps.taken();
    step.number = taken();
    step.output_length = output_length();
    dialogue_at_step(step.number);
    if (step.number <= head_steps)
        keep(step, 0);
    make_room_for_the_next_step();
}

std::size_t trace_detail::open_phase(const source_place& place, const char* names, const char* title,
                                     const captured_values& values)
{
    close_phase();
    phase_open = true;
    output_phase_begins();
    trace_phase phase;
    phase.title = title;
    const char* separator = ": ";
    for (const named_value& value : drawn_values(names, values)) {
        ((phase.title += separator) += value.name + '=') += value.value;
        separator = " ";
    }
    const char* const file = base_name(place.file);
    const source_listing* const listing = listing_of(file);
    // A phase of its own, opened by a step with none open, has no names: its line is the step's.
    const int line = listing == nullptr
                         ? place.line
                         : listing->call_line(place.line, *names != '\0' ? "TRACE_PHASE" : "TRACE");
    phase.place = {file, line, place.function, line};
    record.phases.push_back(std::move(phase));
    for (const auto& view : views)
        view->phase_opened(record);
    return record.phases.size() - 1;
}

void trace_detail::end_phase(std::size_t phase)
{
    if (!tracing() || phase + 1 != record.phases.size())
        return;
    // A watch may go with the phase: its pictures are drawn here, while it is there.
    try {
        close_phase();
    } catch (...) {
        trace_on = false;
        views.clear();
    }
}

// ---- Watches --------------------------------------------------------------------------

watch::watch(watch_group& group) : group_(group), serial_(++serials)
{
    if (std::find(groups.begin(), groups.end(), &group) == groups.end())
        groups.push_back(&group);
    group.members.push_back(this);
    watches.push_back(this);
    layout_stale = true;
}

watch::watch(const watch& gone) : group_(gone.group_), serial_(gone.serial_), ended_(true), ghost_(true) {}

watch::~watch() { end_watch(); }

void watch::end_watch()
{
    if (ended_)
        return;
    ended_ = true;
    // The steps of the phase not shown yet draw what this watch noted through its ghost,
    // which lasts as long as they do. The adders free no node during a run, and the
    // variables a watch reads (the chains' and the rings' ends) live as long as the
    // program: what the ghost finds through them is as the watch would find it. With no
    // memory left for the ghost, the trace ends here: a destructor must not throw, and the
    // failure is the program's to report.
    const watch* stand_in = nullptr;
    try {
        if (taken() > first_unshown())
            stand_in = ghosts.emplace_back(ghost()).get();
    } catch (...) {
        trace_on = false;
        views.clear();
    }
    for (layout& each : layouts) {
        for (layout_entry& entry : each.entries) {
            if (entry.noted == this)
                entry.noted = stand_in;
        }
    }
    watches.erase(std::find(watches.begin(), watches.end(), this));
    group_.members.erase(std::find(group_.members.begin(), group_.members.end(), this));
    layout_stale = true;
}

const std::vector<const watch*>& live_watches() { return watches; }

std::string place_in_words(std::size_t position, std::size_t count)
{
    auto with_commas = [](std::size_t n) {
        std::string digits = std::to_string(n);
        for (std::size_t k = digits.size(); k > 3; k -= 3)
            digits.insert(k - 3, ",");
        return digits;
    };
    return "node " + with_commas(position) + " of " + with_commas(count);
}

void picture_cells(structure_picture& picture, const std::size_t* numbers, const std::string& cells,
                   const std::vector<noted_pointer>& pointers, std::size_t serial)
{
    for (std::size_t k = numbers[0]; k < numbers[1] && k < cells.size(); ++k) {
        std::string cell;
        draw_cell(cell, static_cast<signed char>(cells[k]));
        picture.nodes.push_back({node_id(picture.name, k - numbers[0]), cell});
    }
    for (const noted_pointer& p : pointers) {
        if (p.structure == serial)
            picture.pointers.push_back({p.name,
                                        p.position != noted_pointer::null
                                            ? std::optional<std::string>(node_id(picture.name, p.position))
                                            : std::nullopt,
                                        ""});
    }
    picture.count = picture.nodes.size();
}

watched_output::watched_output() { keep_phase_output = true; }

watched_output::~watched_output()
{
    end_watch();
    if (!is_ghost())
        keep_phase_output = false;
}

void watched_output::note(std::size_t* numbers, std::string& cells) const
{
    const long_text text = phase_output().kept();
    numbers[0] = cells.size();
    cells += text.head;
    numbers[1] = cells.size();
    cells += text.tail;
    numbers[2] = text.left_out;
}

structure_picture watched_output::picture(const std::size_t* numbers, const std::string& cells,
                                          const std::vector<noted_pointer>& pointers) const
{
    structure_picture picture;
    picture.kind = structure_kind::text;
    picture.name = "written";
    const std::size_t head_end = numbers[1];
    const std::size_t tail_end = head_end + (numbers[2] > 0 ? long_text::end : 0);
    const std::size_t head[] = {numbers[0], head_end};
    picture_cells(picture, head, cells, pointers, serial());
    if (numbers[2] > 0) {
        picture.nodes.push_back({"", "", false, numbers[2]});
        for (std::size_t k = head_end; k < tail_end && k < cells.size(); ++k) {
            std::string cell;
            draw_cell(cell, static_cast<signed char>(cells[k]));
            picture.nodes.push_back({node_id(picture.name, numbers[2] + k - numbers[0]), cell});
        }
    }
    picture.count = head_end - numbers[0] + numbers[2] + (tail_end - head_end);
    return picture;
}

structure_picture watched_buffer::picture(const std::size_t* numbers, const std::string& cells,
                                          const std::vector<noted_pointer>& pointers) const
{
    structure_picture picture;
    picture.kind = structure_kind::buffer;
    picture.name = name_;
    picture_cells(picture, numbers, cells, pointers, serial());
    if (numbers[2] != noted_pointer::null)
        picture.pointers.push_back({index_.name, node_id(picture.name, numbers[2]), ""});
    return picture;
}

std::string node_id(const std::string& structure, std::size_t position)
{
    return structure + ":" + std::to_string(position);
}
