#include "work_lines.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string_view> lines_of(std::string_view source)
{
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < source.size();) {
        const std::size_t end = std::min(source.find('\n', from), source.size());
        lines.push_back(source.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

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

class listing {
public:
    explicit listing(std::string_view source)
    {
        for (const std::string_view line : lines_of(source)) {
            code_.push_back(code_of(line));
            comment_.push_back(code_.back().empty() && line.find("//") != std::string_view::npos);
        }
    }

    bool comment_only(int n) const
    {
        return n >= 1 && n <= static_cast<int>(comment_.size()) && comment_[static_cast<std::size_t>(n - 1)];
    }

    // The code of line n, counted from 1; "" outside the file.
    const std::string& code(int n) const
    {
        static const std::string none;
        return n >= 1 && n <= static_cast<int>(code_.size()) ? code_[static_cast<std::size_t>(n - 1)] : none;
    }
    char last_character(int n) const { return code(n).empty() ? '\0' : code(n).back(); }

    // The first line of the statement that ends on line `end`: a line that ends in none of
    // ; { } : and is no directive goes on in the line below.
    int statement_start(int end) const
    {
        int first = end;
        for (char c = last_character(first - 1);
             c != '\0' && c != ';' && c != '{' && c != '}' && c != ':' && code(first - 1).front() != '#';
             c = last_character(first - 1))
            --first;
        return first;
    }

    // The first line of the block statement whose closing brace ends line `end`.
    int block_start(int end) const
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

    bool of_the_trace(int n) const
    {
        const std::string& line = code(n);
        return line.find("TRACE") != std::string::npos || line.find("watched_") != std::string::npos;
    }

private:
    std::vector<std::string> code_;
    std::vector<bool> comment_;
};

} // namespace

int call_line(std::string_view source, int line, std::string_view macro)
{
    const listing code(source);
    const std::string opening = std::string(macro) + '(';
    for (int n = line; n >= 1 && line - n < 20; --n) {
        if (code.code(n).compare(0, opening.size(), opening) == 0)
            return n;
    }
    return line;
}

line_range work_lines(std::string_view source, int line)
{
    const listing code(source);
    const int trace = call_line(source, line, "TRACE");
    int last = trace - 1;
    while (code.comment_only(last)) // a comment on the TRACE
        --last;
    const char end = code.last_character(last);
    if (end == '{' || end == ')') // first in its block, or alone under an if
        return {code.statement_start(last), last};
    if ((end != ';' && end != '}') || code.of_the_trace(code.statement_start(last)))
        return {trace, trace};
    int first = end == '}' ? code.block_start(last) : code.statement_start(last);
    while (code.last_character(first - 1) == ';') {
        const int start = code.statement_start(first - 1);
        if (code.of_the_trace(start))
            break;
        first = start;
    }
    return {first, last};
}
