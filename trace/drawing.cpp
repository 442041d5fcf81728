/*
 * Turns the structures and steps of a trace into the text that shows them, one line per step.
 * step_line puts a line together from the statement's place, the step's values, a drawing of each
 * structure passed to it and the operation. drawn_picture chooses the layout by the structure's
 * kind, and smaller helpers append nodes, gaps and padding to the string being built. Nothing is
 * kept between calls: each result depends on the arguments alone.
 */
#include "drawing.h"

#include <cstdio>
#include <utility>

namespace {

void draw_escaped(std::string& out, signed char c)
{
    // Just enough for a backslash, x, two digits and the NUL. The cast to unsigned char keeps it
    // at two digits: a negative c would otherwise widen to an int of eight hex digits and be cut
    // short.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    out += hex;
}

// Bytes from 128 up are negative as signed char, so the lower bound refuses them too.
bool is_printable(signed char c) { return c >= ' ' && c < 127; }

// The node, as [456], then the names of the pointers at it, as <-p,last1; the head
// pointer, drawn in front of the structure, is left out.
void draw_node(std::string& out, const structure_picture& picture, const picture_node& node)
{
    ((out += node.header ? "[head " : "[") += node.value) += ']';
    // The exchange hands out the arrow for the first name and a comma for each later one; a node
    // with no pointers gets neither.
    const char* mark = "<-";
    for (const picture_pointer& p : picture.pointers) {
        if (p.target == node.position && p.place.empty() && p.name != picture.name)
            (out += std::exchange(mark, ",")) += p.name;
    }
}

// Pointers with a place have no node drawn to hang on, so draw_node passes them over and they are
// named here, as in "... 12 nodes, p at " and the place.
std::string gap_words(const structure_picture& picture, std::size_t gap)
{
    std::string words =
        "... " + std::to_string(gap) + (picture.kind == structure_kind::ring ? " blocks" : " nodes");
    for (const picture_pointer& p : picture.pointers) {
        if (!p.place.empty() && p.target != no_node)
            ((words += ", ") += p.name + " at ") += p.place;
    }
    return words + " ...";
}

// The pointers that are null, as (q = null).
std::string null_pointers(const structure_picture& picture)
{
    std::string nulls;
    for (const picture_pointer& p : picture.pointers) {
        if (p.target == no_node && p.name != picture.name)
            nulls += "  (" + p.name + (p.place.empty() ? " = null)" : ": \u2026 " + p.place + ")");
    }
    return nulls;
}

void pad(std::string& out, std::size_t from, std::size_t column)
{
    std::size_t width = 0; // in characters: a · takes two bytes
    // Counts each byte except UTF-8 continuation bytes, whose top two bits are 10: of the dot's c2
    // b7, only c2 counts.
    for (std::size_t k = from; k < out.size(); ++k)
        width += (static_cast<unsigned char>(out[k]) & 0xc0) != 0x80;
    if (width < column)
        out.append(column - width, ' ');
}

} // namespace

std::string quoted_character(signed char c)
{
    std::string out = "'";
    // The quote and the backslash are printable, so they must be tested before is_printable to get
    // their escape.
    if (c == '\0')
        out += "\\0";
    else if (c == '\'' || c == '\\')
        (out += '\\') += static_cast<char>(c);
    else if (is_printable(c))
        out += static_cast<char>(c);
    else
        draw_escaped(out, c);
    return out + '\'';
}

void draw_cell(std::string& out, signed char c)
{
    if (c == '\0')
        out += "\u00b7";
    else if (c == '\n')
        out += "\\n";
    else if (is_printable(c))
        out += static_cast<char>(c);
    else
        draw_escaped(out, c);
}

std::string quoted_text(const long_text& text)
{
    // A quote or a backslash of the text is escaped, so that no two texts draw the same.
    const auto draw = [](std::string& out, const std::string& bytes) {
        for (const char c : bytes) {
            // The escape goes in before draw_cell adds its own: a newline draws as \n, while a
            // typed backslash and n draw as \\n.
            if (c == '"' || c == '\\')
                out += '\\';
            draw_cell(out, static_cast<signed char>(c));
        }
    };
    std::string out = "\"";
    draw(out, text.head);
    // The quotes close before the count and open again after it, so the count can't pass for text:
    // head ab, 5 bytes left out and tail yz give "ab"...(5 bytes)..."yz".
    if (!text.whole())
        out += "\"...(" + std::to_string(text.left_out) + " bytes)...\"";
    draw(out, text.tail);
    return out + '"';
}

std::string drawn_picture(const structure_picture& picture)
{
    std::string out = picture.name;
    switch (picture.kind) {
    case structure_kind::chain:
    case structure_kind::ring: {
        const bool ring = picture.kind == structure_kind::ring;
        const char* const link = ring ? " <-> " : " -> ";
        if (ring)
            out += ":";
        for (std::size_t k = 0; k < picture.nodes.size(); ++k) {
            const picture_node& node = picture.nodes[k];
            // A chain has the link before its first node as well, since its name is drawn as the
            // pointer to it: first -> [1].
            out += k > 0 || !ring ? link : " "; // a ring's first node follows its colon
            if (node.gap > 0)
                out += gap_words(picture, node.gap);
            else
                draw_node(out, picture, node);
        }
        // An end given by the picture replaces the usual closing, null for a chain or the way back
        // to the head for a ring.
        if (!picture.end.empty())
            (out += link) += picture.end;
        else
            out += ring ? (picture.nodes.empty() ? " (no header yet)" : " <-> (head)") : " -> null";
        return out + null_pointers(picture);
    }
    case structure_kind::text: {
        out += " \"";
        for (const picture_node& cell : picture.nodes)
            out += cell.gap > 0 ? "\"...(" + std::to_string(cell.gap) + " bytes)...\"" : cell.value;
        return out + '"';
    }
    case structure_kind::stack:
    case structure_kind::tagged_stack:
    case structure_kind::buffer: {
        const bool stack = picture.kind != structure_kind::buffer;
        // Taken after the space but before any bracket, so the padded width includes the brackets:
        // a stack of 3 one-character cells is 5 wide and gets 5 spaces.
        const std::size_t from = (out += ' ').size();
        if (stack)
            out += '[';
        for (const picture_node& cell : picture.nodes)
            out += cell.value;
        if (stack)
            out += ']';
        pad(out, from, stack ? 10 : 20); // most stacks and texts a learner types fit
        for (const named_value& variable : picture.variables)
            ((out += "  ") += variable.name + "=") += variable.value;
        return out;
    }
    }
    return out;
}

std::string short_place(const source_place& place)
{
    std::string lines = place.file + (":" + std::to_string(place.line));
    if (place.last_line > place.line)
        (lines += '-') += std::to_string(place.last_line);
    return lines;
}

std::string step_line(const trace_step& step, const std::vector<const structure_picture*>& drawn)
{
    constexpr std::size_t operation_column = 72; // where the operations of a table line up
    std::string line = short_place(step.place);
    const char* separator = "  ";
    for (const named_value& value : step.values)
        ((line += std::exchange(separator, " ")) += value.name + "=") += value.value;
    for (const structure_picture* picture : drawn)
        (line += "  ") += drawn_picture(*picture);
    // Pads but never cuts: a longer line just pushes its operation to the right, still two spaces
    // clear.
    pad(line, 0, operation_column);
    return (line += "  ") += step.operation;
}
