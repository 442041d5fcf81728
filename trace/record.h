// The trace as data: what a run records of the steps its code takes on its structures.
//
// A program says what each step did (trace.h); the trace makes of it one record, and
// every view draws that record its own way: the terminal view (--trace, --step) as lines
// on standard error, a file view as JSON or a page. The record holds plain values only,
// texts and numbers in ordinary containers, so a view may keep it, copy it or walk it
// after the run; nothing in it points back into the program's memory.
//
// docs/trace-format.md is this record written as JSON, field for field.
#pragma once

#include "ends_keeper.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Where the code made a phase or a step: the program's source file (its base name), the
// lines and the function. A step's lines are those of the statements that did its work
// (work_lines.h), first to last; a phase's is the line that opens it.
struct source_place {
    const char* file = "";
    int line = 0;
    const char* function = "";
    int last_line = 0; // 0: the same as line
};

// A text that may be long: whole up to 2 * end bytes; else its first and last `end`
// bytes and the number between. The bytes are the run's own, any value, NUL included.
struct long_text {
    static constexpr std::size_t end = 30;
    std::string head;         // the whole text, or its first `end` bytes
    std::string tail;         // its last `end` bytes when it is cut, else empty
    std::size_t left_out = 0; // the bytes between head and tail; 0 when the text is whole

    bool whole() const { return left_out == 0; }
};

// The bytes of a text, kept in constant room however long it is or however many pieces
// it comes in, as the dialogue does, and the long_text they make.
using text_keeper = ends_keeper<char, long_text::end, long_text::end>;
long_text kept_text(const text_keeper& bytes);

// A value a step read or wrote, as the terminal view draws it: a number in decimal, a
// character quoted ('+', '\0', '\x1b'), a text in double quotes.
struct named_value {
    std::string name;
    std::string value;
    bool changed = false; // of a step's value: not what the same name held at the step shown before

    bool operator==(const named_value& other) const { return name == other.name && value == other.value; }
};

// A picture of one structure as it stood at a step.
enum class structure_kind {
    chain,        // singly linked; the last node leads to null
    ring,         // circular and doubly linked; nodes[0] is the header
    stack,        // cells from the bottom up
    tagged_stack, // the same, with its flag among the variables
    buffer,       // a fixed array of characters, such as ch
    text,         // what standard output has received in the phase; a gap for a long one
};

// A node or a cell, or a run of nodes left out of a long structure.
struct picture_node {
    std::size_t position = 0; // the same in every step while it lives: "start1:3" is its id
    std::string value;        // a number in decimal; a cell's character as drawn (· for NUL)
    bool header = false;      // the ring's header node
    std::size_t gap = 0;      // when not 0, this entry stands for so many nodes left out
};

// No node: where a null pointer points, or the place of a node that is not there.
constexpr std::size_t no_node = static_cast<std::size_t>(-1);

// A named pointer into the structure and the node it points to.
struct picture_pointer {
    std::string name;
    std::size_t target = no_node; // the node's position
    std::string place;            // for a node left out in a gap: "node 170,001 of 333,334"; "not reached"

    bool operator==(const picture_pointer& other) const
    {
        return name == other.name && target == other.target && place == other.place;
    }
};

struct structure_picture {
    structure_kind kind = structure_kind::chain;
    std::string name;                // what the code calls the structure: start1, list1, s
    std::vector<picture_node> nodes; // in order: from the first node, the header, the bottom
    std::vector<picture_pointer> pointers;
    std::vector<named_value> variables; // drawn with it, as the tagged stack's u_f
    std::size_t count = 0;              // the nodes or cells it holds, gaps included
    std::string end;                    // for a list whose links run in a circle: "… link to node 7 again"
};

// A picture is shared by every step at which its structure stood unchanged.
using shared_picture = std::shared_ptr<const structure_picture>;

enum class step_kind {
    step,  // a step of the program's own code
    event, // what a structure did inside a call: a push, a pop, pop_t, top_t, u_f
};

// What changed in a structure since the step shown before drew it: its nodes by id, the
// pointers that moved, the variables drawn with it that changed, and the nodes it lost,
// as they stood (a popped cell with its value).
struct picture_changes {
    std::string structure;
    std::vector<std::size_t> nodes; // by position
    std::vector<std::string> pointers;
    std::vector<std::string> variables;
    std::vector<picture_node> removed;

    bool none() const { return nodes.empty() && pointers.empty() && variables.empty() && removed.empty(); }
};

struct trace_step {
    std::size_t phase_index = 0; // its phase's place in trace_record::phases
    long number_in_phase = 0;    // from 1, counting the steps left out
    long left_out_before = 0;    // steps left out just before this one
    step_kind kind = step_kind::step;
    source_place place;              // an event carries the program's call that caused it
    std::string operation;           // in the code's own words: "append(sum, s, l)"
    std::vector<named_value> values; // what it read and wrote
    std::vector<shared_picture> structures;
    std::vector<picture_changes> changes; // of the structures in which anything changed
    std::size_t output_length = 0;        // the bytes standard output had received by then
    std::string text;                     // the terminal view's line, unfolded, without indent
};

// A pass or an addition, opened by one call in the code.
struct trace_phase {
    std::string title; // its line in the terminal view
    source_place place;
    long steps_taken = 0; // all its steps, those left out included
    long left_out = 0;    // of a phase of more than 50 steps, all but its first 40 and last 10
};

// A stretch of one stream of the dialogue, up to and including a line end, up to where
// the other stream takes over, or up to the next step, so that a stretch stands before
// the first step that comes after it. Between two steps kept, of more than 20 stretches
// the first and last 10 are kept, and one entry with `left_out` stands for the rest, so
// that no input makes it grow without bound.
struct dialogue_entry {
    enum class stream { out, in };
    stream from = stream::out;
    long_text line;
    std::size_t before_step = 0; // the index in trace_record::steps of the first step after it
    std::size_t left_out = 0;    // when not 0, this entry stands for so many stretches left out
};

// The whole record, as kept: each phase, the steps shown of it, and the dialogue.
struct trace_record {
    std::string program;
    std::string legend; // the terminal view's first line, without its line end
    std::vector<trace_phase> phases;
    std::vector<trace_step> steps; // in order; at most 50 of each phase
    std::vector<dialogue_entry> dialogue;
};

// The elision every view shares.
constexpr long head_steps = 40;             // a phase shows its first 40 steps
constexpr long tail_steps = 10;             // and, when longer than 50, its last 10
constexpr std::size_t whole_structure = 20; // a structure up to this long is drawn whole
constexpr std::size_t structure_end = 5;    // else this many nodes at each end
