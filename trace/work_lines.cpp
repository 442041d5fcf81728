#include "work_lines.h"

#include <algorithm>
#include <string>

namespace {

// The code of a line: without its comment and its blanks at either end. A "//" or a
// brace inside a string or a character literal is code; braces there are blanked out,
// so that counting them counts the code's own.
std::string code_of(std::string_view line)
{
    std::string code;
    char quote = '\0';
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quote != '\0') {
            if (c == '\\' && k + 1 < line.size())
                code += line[k++];
            else if (c == quote)
                quote = '\0';
            code += c == '{' || c == '}' ? ' ' : c;
            continue;
        }
        if (c == '/' && k + 1 < line.size() && line[k + 1] == '/')
            break;
        if (c == '"' || c == '\'')
            quote = c;
        code += c;
    }
    const std::size_t first = code.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return code.substr(first, code.find_last_not_of(" \t\r") + 1 - first);
}

} // namespace

source_listing::source_listing(std::string_view source)
{
    for (std::size_t from = 0; from < source.size();) {
        const std::size_t end = std::min(source.find('\n', from), source.size());
        const std::string_view line = source.substr(from, end - from);
        lines_.push_back({code_of(line)});
        lines_.back().comment_only = lines_.back().code.empty() && line.find("//") != std::string_view::npos;
        from = end + 1;
    }
}

const source_listing::listed_line& source_listing::line_at(int n) const
{
    static const listed_line none;
    return n >= 1 && n <= static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(n - 1)] : none;
}

char source_listing::last_character(int n) const { return code(n).empty() ? '\0' : code(n).back(); }

// A line that ends in none of ; { } : and is no directive goes on in the line below.
int source_listing::statement_start(int end) const
{
    int first = end;
    for (char c = last_character(first - 1);
         c != '\0' && c != ';' && c != '{' && c != '}' && c != ':' && code(first - 1).front() != '#';
         c = last_character(first - 1))
        --first;
    return first;
}

int source_listing::block_start(int end) const
{
    int depth = 0;
    for (int n = end; n >= 1; --n) {
        for (const char c : code(n))
            depth += (c == '}') - (c == '{');
        if (depth <= 0)
            return statement_start(n);
    }
    return end;
}

bool source_listing::of_the_trace(int n) const
{
    return code(n).find("TRACE") != std::string::npos || code(n).find("watched_") != std::string::npos;
}

int source_listing::call_line(int line, std::string_view macro) const
{
    const std::string opening = std::string(macro) + '(';
    for (int n = line; n >= 1 && line - n < 20; --n) {
        if (code(n).compare(0, opening.size(), opening) == 0)
            return n;
    }
    return line;
}

line_range source_listing::work_lines(int line) const
{
    const int trace = call_line(line, "TRACE");
    int last = trace - 1;
    while (line_at(last).comment_only) // a comment on the TRACE
        --last;
    const char end = last_character(last);
    if (end == '{' || end == ')') // first in its block, or alone under an if
        return {statement_start(last), last};
    if ((end != ';' && end != '}') || of_the_trace(statement_start(last)))
        return {trace, trace};
    int first = end == '}' ? block_start(last) : statement_start(last);
    while (last_character(first - 1) == ';') {
        const int start = statement_start(first - 1);
        if (of_the_trace(start))
            break;
        first = start;
    }
    return {first, last};
}
