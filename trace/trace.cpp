#include "trace.h"

#include "command_line.h"
#include "drawing.h"
#include "embedded_files.h"
#include "program.h"
#include "streams.h"
#include "view.h"
#include "watch.h"
#include "work_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

bool trace_on = false;

namespace {

using trace_detail::noting_set;
using trace_detail::taken_step;

// A run's trace, the one object that holds its state: the journal of the steps taken,
// the recorder that makes record steps of them, the record, and the views that read it.
//
// Steps 1 to head_steps of a phase are recorded as they are taken; a step past them
// stays in its slot until the phase ends, when the last tail_steps are recorded. Each
// slot has the dialogue that came before its step, handed to those left out once the
// step is left out for sure.
class trace_run {
public:
    trace_record record;
    std::vector<std::unique_ptr<trace_view>> views;
    std::vector<const watch*> watches; // alive, by the rank of their class, then oldest first
    std::vector<const void*> kinds;    // of watch, in the order their first came
    std::size_t serials = 0;
    bool watches_changed = true;
    std::vector<std::unique_ptr<const watch>> ghosts; // of the watches gone while the phase's end is held
    // The watches a step notes, and how: the pointers it copies, and the watches it calls.
    std::vector<std::unique_ptr<noting_set>> sets; // the last in force, the others for the steps held
    trace_detail::journal journal;
    bool phase_open = false;

    void take_step(taken_step& step, step_kind kind);
    void open_phase(const source_place& place, const char* names, const char* title,
                    const captured_values& values);
    void close_phase();
    void end_run();
    long steps_taken() const { return static_cast<long>(journal.position - phase_start_); }

private:
    static constexpr std::size_t room = trace_detail::journal::room;

    taken_step& slot(std::size_t position) { return journal.slots[position % room]; }
    // The dialogue before the step at `position`, and the position of the open phase's step `number`.
    dialogue_group& before(std::size_t position) { return slot(position).before; }
    std::size_t position_of(long number) const { return phase_start_ + static_cast<std::size_t>(number) - 1; }
    void make_noting_set();
    void keep(std::size_t position, long number, long left_out_before);
    std::vector<named_value> drawn_values(const char* names, const captured_values& values,
                                          const std::vector<const watch*>& named_by);
    source_place place_of(const taken_step& step);
    const source_listing* listing_of(const char* file);

    std::size_t phase_start_ = 0; // the position of the open phase's first step
    std::size_t quiet_ = 0;   // the steps since the last event, watch come or gone, or dialogue before a step
    dialogue_group left_out_; // of the steps left out of the open phase so far
    // The recorder's memory: the picture last shown of each structure, by its watch's
    // serial; the value last shown under each name; and what is found once in the source.
    std::unordered_map<std::size_t, shared_picture> shown_;
    std::unordered_map<std::string, std::string> last_values_;
    std::unordered_map<const char*, std::vector<std::string>> names_;
    std::unordered_map<const source_place*, line_range> lines_;
    std::unordered_map<std::string_view, source_listing> listings_;
};

std::unique_ptr<trace_run> run;

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The names of the values in the text of a call's arguments, the operation first:
// "\"append(sum, s, l)\", sum" gives sum. shown_as{"i", k} is named i.
std::vector<std::string> value_names(std::string_view arguments)
{
    std::vector<std::string> names;
    int depth = 0;
    char quote = '\0'; // inside a literal, a comma or a bracket is the literal's
    for (std::size_t k = 0, from = 0; k <= arguments.size(); ++k) {
        const char c = k < arguments.size() ? arguments[k] : '\0';
        if (k == arguments.size() || (quote == '\0' && depth == 0 && c == ',')) {
            std::string_view name = arguments.substr(from, k - from);
            name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
            if (name.substr(0, 10) == "shown_as{\"")
                name = name.substr(10, name.find('"', 10) - 10);
            names.emplace_back(name);
            from = k + 1;
        } else if (quote != '\0') {
            k += c == '\\' && k + 1 < arguments.size();
            quote = c == quote ? '\0' : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            depth += (c == '(' || c == '[' || c == '{') - (c == ')' || c == ']' || c == '}');
        }
    }
    names.erase(names.begin()); // the operation
    return names;
}

// A value as drawn, an address by the name one of the watches `named_by` gives it.
std::string drawn_value(const captured_value& value, const std::vector<const watch*>& named_by)
{
    switch (value.what) {
    case captured_value::kind::number:
        return std::to_string(value.number);
    case captured_value::kind::character:
        return quoted_character(static_cast<signed char>(value.number));
    case captured_value::kind::text:
        return quoted_text(kept_text(value.text));
    case captured_value::kind::word:
        return value.pointer != nullptr ? static_cast<const char*>(value.pointer)
                                        : kept_text(value.text).head;
    case captured_value::kind::address:
        break;
    }
    for (const watch* w : named_by) {
        if (const char* name = w->name_at(value.pointer))
            return std::string("&") + name;
    }
    return "?";
}

// Named as the call's text names them, parsed once for each call in the code: its text
// is a literal, which the recorder knows it by.
std::vector<named_value> trace_run::drawn_values(const char* names, const captured_values& values,
                                                 const std::vector<const watch*>& named_by)
{
    auto [known, fresh] = names_.try_emplace(names);
    if (fresh)
        known->second = value_names(names);
    std::vector<named_value> drawn;
    for (std::size_t k = 0; k < values.count; ++k)
        drawn.push_back(
            {k < known->second.size() ? known->second[k] : "", drawn_value(values.at[k], named_by)});
    return drawn;
}

// What changed in a structure between two steps shown, decided here once for every view.
picture_changes changes_between(const structure_picture& before, const structure_picture& now)
{
    picture_changes changes;
    changes.structure = now.name;
    auto node_in = [](const structure_picture& picture, std::size_t position) {
        return std::find_if(picture.nodes.begin(), picture.nodes.end(), [position](const picture_node& node) {
            return node.gap == 0 && node.position == position;
        });
    };
    for (const picture_node& node : now.nodes) {
        const auto old = node_in(before, node.position);
        if (node.gap == 0 && (old == before.nodes.end() || old->value != node.value))
            changes.nodes.push_back(node.position);
    }
    if (now.count < before.count) {
        for (const picture_node& node : before.nodes) {
            if (node.gap == 0 && node_in(now, node.position) == now.nodes.end())
                changes.removed.push_back(node);
        }
    }
    // The pointers and the variables that are new or not as they were under their name.
    auto changed = [](const auto& before_items, const auto& items, std::vector<std::string>& names) {
        for (const auto& item : items) {
            const auto old = std::find_if(before_items.begin(), before_items.end(),
                                          [&item](const auto& other) { return other.name == item.name; });
            if (old == before_items.end() || !(*old == item))
                names.push_back(item.name);
        }
    };
    changed(before.pointers, now.pointers, changes.pointers);
    changed(before.variables, now.variables, changes.variables);
    return changes;
}

// The listing of the program's own source `file`, as the build put it into the program,
// read once; null in a program that has none.
const source_listing* trace_run::listing_of(const char* file)
{
    const auto known = listings_.find(file);
    if (known != listings_.end())
        return &known->second;
    const std::string_view source = program_sources.named(file);
    return source.empty() ? nullptr : &listings_.emplace(file, source_listing(source)).first->second;
}

// A step's place in the record: the lines of the statements that did its work, found
// once for each TRACE; an event's is the line of the call that made it.
source_place trace_run::place_of(const taken_step& step)
{
    const char* const file = base_name(step.place->file);
    const int line = step.place->line;
    if (step.kind == step_kind::event)
        return {file, line, step.place->function, line};
    auto [known, fresh] = lines_.try_emplace(step.place, line_range{line, line});
    if (fresh && listing_of(file) != nullptr)
        known->second = listing_of(file)->work_lines(line);
    return {file, known->second.first, step.place->function, known->second.last};
}

// The recorder: the one place where a step taken becomes a record step, its dialogue
// placed before it, and is given to every view.
void trace_run::keep(std::size_t position, long number, long left_out_before)
{
    const taken_step& taken = slot(position);
    place_dialogue(before(position), record);
    trace_step& step = record.steps.emplace_back();
    step.phase_index = record.phases.size() - 1;
    step.number_in_phase = number;
    step.left_out_before = left_out_before;
    step.kind = taken.kind;
    step.place = place_of(taken);
    step.operation = taken.operation;
    const noting_set& set = *taken.noted_by;
    // The watches that noted the step, a ghost for each gone since: a step held back finds
    // its pointers and the names of its addresses among them.
    const std::vector<const watch*> noted(set.watches, set.watches + set.count);
    step.values = drawn_values(taken.names, taken.values, noted);
    for (named_value& value : step.values) { // changed since the step shown last that named it
        const auto [last, first] = last_values_.try_emplace(value.name, value.value);
        value.changed = first || std::exchange(last->second, value.value) != value.value;
    }
    step.output_length = taken.output_length;
    std::vector<noted_pointer> pointers;
    for (std::size_t k = 0; k < set.count; ++k) {
        if (!noted[k]->is_structure())
            noted[k]->pointers(taken.numbers + set.first_number[k], noted, pointers);
    }
    std::vector<const structure_picture*> drawn_pictures;
    for (std::size_t k = 0; k < set.count; ++k) {
        if (!noted[k]->is_structure())
            continue;
        structure_picture picture =
            noted[k]->picture(taken.numbers + set.first_number[k], taken.cells, pointers);
        // A structure unchanged since the step shown before shares its picture.
        shared_picture& last = shown_[noted[k]->serial()];
        picture_changes found = last != nullptr ? changes_between(*last, picture) : picture_changes{};
        // Changed: by what the changes name, or by a count, an end or a pointer gone.
        const bool changed = last == nullptr ? picture.count > 0
                                             : !found.none() || last->count != picture.count ||
                                                   last->end != picture.end ||
                                                   last->pointers.size() != picture.pointers.size();
        if (!found.none())
            step.changes.push_back(std::move(found));
        if (last == nullptr || changed)
            last = std::make_shared<const structure_picture>(std::move(picture));
        step.structures.push_back(last);
        // The stacks and buffers of a converter stand in every row of its table; a chain or
        // a ring is drawn when it changed. An event draws its stack alone.
        const structure_kind kind = last->kind;
        if (kind == structure_kind::stack || kind == structure_kind::tagged_stack ||
            (taken.kind != step_kind::event &&
             (kind == structure_kind::buffer || kind == structure_kind::text || changed)))
            drawn_pictures.push_back(last.get());
    }
    step.text = step_line(step, drawn_pictures);
    for (const auto& view : views)
        view->step_kept(record);
}

// A step that is not steady: an event, a step with no phase open or among the first of
// its phase, one after a watch came or went or with dialogue not long before.
[[gnu::always_inline]] inline void trace_run::take_step(taken_step& step, step_kind kind)
{
    step.kind = kind;
    journal.steady = false;            // for an event
    if (step.kind == step_kind::event) // its place is the caller's, for the call alone
        step.place = &(step.own_place = *step.place);
    if (!phase_open)
        open_phase(*step.place, "", step.place->function, {});
    if (watches_changed)
        make_noting_set();
    const noting_set& set = *sets.back();
    step.noted_by = &set;
    set.copy(step.numbers);
    step.cells.clear();
    for (std::size_t k = 0; k < set.called_count; ++k)
        set.called[k]->note(step.numbers + noted_room + 3 * k, step.cells);
    step.output_length = output_bytes;
    note_input(); // what was read before the step stands before it
    const long number = steps_taken() + 1;
    if (open_stretch != nullptr) // it ends with the step, in the step's own group
        end_open_stretch();
    const std::size_t position = journal.position++;
    journal.next = &slot(journal.position);
    if (number > head_steps + tail_steps) { // the step tail_steps before is left out now
        left_out_.add_kept(before(position - tail_steps));
        before(position - tail_steps).clear();
    }
    quiet_ = before(position).count() == 0 && kind == step_kind::step ? quiet_ + 1 : 0;
    if (number <= head_steps)
        return keep(position, number, 0);
    if (quiet_ >= room && set.called_count == 0 && input_exhausted()) {
        journal.steady = true;
        journal.set = &set;
    }
}

void trace_run::make_noting_set()
{
    noting_set& set = *sets.emplace_back(std::make_unique<noting_set>());
    for (const watch* w : watches) { // those past the room of a step are not noted, nor drawn
        const std::size_t words = w->pointer_words().size();
        if (set.count == noting_set::room || set.copied_count + words > noted_room)
            break;
        set.first_number[set.count] = words > 0 ? set.copied_count : noted_room + 3 * set.called_count;
        set.watches[set.count++] = w;
        for (const void* pointer : w->pointer_words())
            set.copied[set.copied_count++] = pointer;
        if (words == 0)
            set.called[set.called_count++] = w;
    }
    watches_changed = false;
    quiet_ = 0;
}

void trace_run::close_phase()
{
    if (!phase_open)
        return;
    journal.steady = false;
    const long taken = steps_taken();
    const long first = std::max(head_steps, taken - tail_steps) + 1; // of the steps recorded now
    // The dialogue of the steps left out, all in left_out_ by now, stands before the first
    // recorded after them.
    if (first <= taken) {
        left_out_.add_kept(before(position_of(first)));
        std::swap(left_out_, before(position_of(first)));
        left_out_.clear();
    }
    for (long n = first; n <= taken; ++n)
        keep(position_of(n), n, n == first ? n - 1 - head_steps : 0);
    record.phases.back().steps_taken = taken;
    record.phases.back().left_out = std::max(0L, taken - head_steps - tail_steps);
    // No step left draws through the ghosts, nor through a set but the one in force.
    ghosts.clear();
    sets.erase(sets.begin(), sets.end() - (watches_changed || sets.empty() ? 0 : 1));
    phase_open = false;
}

void trace_run::open_phase(const source_place& place, const char* names, const char* title,
                           const captured_values& values)
{
    close_phase();
    phase_open = true;
    phase_start_ = journal.position;
    phase_output.clear();
    trace_phase& phase = record.phases.emplace_back();
    phase.title = title;
    const char* separator = ": ";
    for (const named_value& value : drawn_values(names, values, watches))
        ((phase.title += std::exchange(separator, " ")) += value.name + '=') += value.value;
    const char* const file = base_name(place.file);
    const source_listing* const listing = listing_of(file);
    // A phase of its own, opened by a step with none open, has no names: its line is the step's.
    const int line = listing == nullptr
                         ? place.line
                         : listing->call_line(place.line, *names != '\0' ? "TRACE_PHASE" : "TRACE");
    phase.place = {file, line, place.function, line};
    for (const auto& view : views)
        view->phase_opened(record);
}

void trace_run::end_run()
{
    journal.steady = false;
    note_input();
    close_phase();
    if (open_stretch != nullptr)
        end_open_stretch();
    place_dialogue(before(journal.position), record);
    const bool failed = failure_reported();
    for (const auto& view : views)
        view->run_ended(record, failed);
}

// Memory ran out inside the trace where nothing may throw: the trace ends, the program
// goes on, and reports any failure of its own.
void drop_trace()
{
    trace_on = false;
    trace_detail::steps = nullptr; // the dialogue's watches stay in place: they hear no more
    open_stretch = nullptr;
    run.reset();
}

const char legend[] =
    "trace: each step the code takes, with its line of code; \u00b7 is a NUL; a stack is "
    "drawn bottom first; of a phase of more than 50 steps, the first 40 and the last 10 are "
    "shown";

} // namespace

// Ends the run's trace, at exit or after a failure: the views write what they hold.
void end_trace_run()
{
    trace_on = false;
    try {
        if (run != nullptr)
            run->end_run();
    } catch (...) {
        // Memory or standard output failed as the program ended: what the trace still
        // held is lost with it, and a failure the program met has been reported.
    }
    drop_trace();
}

void start_trace(std::unique_ptr<trace_view> view)
{
    run = std::make_unique<trace_run>();
    run->views.push_back(std::move(view));
    run->record.program = program_name();
    run->record.legend = legend;
    trace_detail::steps = &run->journal;
    trace_on = true;
}

void start_trace()
{
    std::vector<std::unique_ptr<trace_view>> views;
    if (requested_trace != trace_mode::off)
        views.push_back(make_terminal_view(requested_trace == trace_mode::step));
    add_file_views(views); // --trace-json and --trace-html, their files opened now
    if (views.empty())
        return;
    watch_dialogue();
    start_trace(std::move(views.front()));
    std::move(views.begin() + 1, views.end(), std::back_inserter(run->views));
    std::atexit(end_trace_run);
    // A run that fails inside a phase shows the phase's last steps before the report.
    before_each_report([] {
        if (run != nullptr)
            trace_detail::end_phase(run->record.phases.size() - 1);
    });
}

trace_detail::journal* trace_detail::steps = nullptr;

void trace_detail::take_in_rare_case(taken_step& step, step_kind kind) { run->take_step(step, kind); }

std::size_t trace_detail::open_phase(const source_place& place, const char* names, const char* title,
                                     const captured_values& values)
{
    run->open_phase(place, names, title, values);
    return run->record.phases.size() - 1;
}

void trace_detail::end_phase(std::size_t phase)
{
    if (!tracing() || phase + 1 != run->record.phases.size())
        return;
    // Its last steps are recorded here, as the block that opened it ends.
    try {
        run->close_phase();
    } catch (...) {
        drop_trace();
    }
}

// ---- Watches --------------------------------------------------------------------------

watch::watch(const void* kind) : serial_(run != nullptr ? ++run->serials : 0), ended_(run == nullptr)
{
    if (ended_)
        return;
    std::vector<const void*>& kinds = run->kinds;
    rank_ = static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
    if (rank_ == kinds.size())
        kinds.push_back(kind);
    std::vector<const watch*>& watches = run->watches;
    watches.insert(
        std::find_if(watches.begin(), watches.end(), [this](const watch* w) { return w->rank_ > rank_; }),
        this);
    run->journal.steady = false;
    run->watches_changed = true;
}

watch::watch(const watch& gone)
    : pointer_words_(gone.pointer_words_), serial_(gone.serial_), rank_(gone.rank_), ended_(true),
      ghost_(true)
{
}

watch::~watch() { end_watch(false); }

// The steps of the phase not recorded yet draw what the watch noted through its ghost,
// which lasts as long as they do. The adders free no node during a run, and the variables
// a watch reads (the chains' and the rings' ends) live as long as the program: what the
// ghost finds through them is as the watch would find it.
void watch::end_watch(bool leaves_a_ghost)
{
    if (std::exchange(ended_, true) || run == nullptr)
        return;
    // With no memory left for the ghost, the trace ends here: a destructor must not
    // throw, and the failure is the program's to report.
    try {
        run->journal.steady = false;
        if (leaves_a_ghost && run->phase_open && run->steps_taken() > head_steps) {
            const watch* ghost = run->ghosts.emplace_back(this->ghost()).get();
            for (const auto& set : run->sets)
                std::replace(set->watches, set->watches + set->count, static_cast<const watch*>(this), ghost);
        }
        run->watches.erase(std::find(run->watches.begin(), run->watches.end(), this));
        run->watches_changed = true;
    } catch (...) {
        drop_trace();
    }
}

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

structure_picture watched_cells::picture(const std::size_t* numbers, const std::string& cells,
                                         const std::vector<noted_pointer>&) const
{
    structure_picture picture{drawn_as_, name_, {}, {}, {}, 0, {}};
    const std::size_t count = numbers[1] - numbers[0];
    const std::size_t mark = numbers[2];
    const std::size_t left_out = drawn_as_ == structure_kind::text ? mark : 0;
    for (std::size_t k = 0; k < count && numbers[0] + k < cells.size(); ++k) {
        const bool in_tail = left_out > 0 && k >= long_text::end;
        if (in_tail && k == long_text::end)
            picture.nodes.push_back({0, "", false, left_out});
        picture.nodes.push_back({k + (in_tail ? left_out : 0), ""});
        draw_cell(picture.nodes.back().value, static_cast<signed char>(cells[numbers[0] + k]));
    }
    picture.count = count + left_out;
    if (drawn_as_ == structure_kind::stack || drawn_as_ == structure_kind::tagged_stack)
        picture.pointers.push_back({"top", count > 0 ? count - 1 : no_node, ""});
    if (drawn_as_ == structure_kind::tagged_stack)
        picture.variables.push_back(
            {mark_name_, std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(mark)))});
    else if (drawn_as_ == structure_kind::buffer && mark != no_node)
        picture.pointers.push_back({mark_name_, mark, ""});
    return picture;
}
