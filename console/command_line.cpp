#include "command_line.h"

#include "standard_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <getopt.h>

trace_mode requested_trace = trace_mode::off;
const char* requested_trace_json = nullptr;
const char* requested_trace_html = nullptr;

namespace {

const char* running_name = "";

enum class option_id { help, version, trace, step, trace_json, trace_html };

// One row per option. A row with no help text is accepted but not listed by --help.
struct option_entry {
    option_id id;
    const char* long_name;
    char short_name; // '\0' when the option has none
    const char* help;
    const char* argument = nullptr; // the name of its argument, for one that takes one
};

const option_entry option_table[] = {
    {option_id::help, "help", 'h', "display this help and exit"},
    {option_id::version, "version", '\0', "output version information and exit"},
    {option_id::trace, "trace", '\0', "write each step of the code on its structures to standard error"},
    {option_id::step, "step", '\0',
     "as --trace, and wait at each step when interactive: Enter or Space\n"
     "                 goes on, b shows the step before, c stops the waits, q the trace"},
    {option_id::trace_json, "trace-json", '\0', "write each step to FILE as JSON", "FILE"},
    {option_id::trace_html, "trace-html", '\0', "write each step to FILE as a page for a browser", "FILE"},
};

// What getopt_long gives for the option in `row`: its short name, or for a long option
// alone a value past every character.
int option_value(std::size_t row)
{
    const char short_name = option_table[row].short_name;
    return short_name != '\0' ? short_name : 256 + static_cast<int>(row);
}

void show_help(const program_description& program)
{
    const std::string name = program.name;
    std::cout << "Usage: " << name << " [OPTION]...\n"
              << program.purpose << "\n\n"
              << program.input << "\n\n";
    std::cout << "The dialogue reads standard input: type at the keyboard, or run\n"
                 "  "
              << name
              << " < FILE\n"
                 "When standard input and output are both terminals, the screen is cleared\n"
                 "first and the program waits for a key at the end; otherwise it writes only\n"
                 "its dialogue.\n\n";
    std::cout << "Options:\n";
    for (const option_entry& entry : option_table) {
        if (entry.help == nullptr)
            continue;
        std::string names =
            entry.short_name != '\0' ? std::string("  -") + entry.short_name + ", " : "      ";
        names += std::string("--") + entry.long_name;
        if (entry.argument != nullptr)
            names += std::string("=") + entry.argument;
        names.resize(std::max<std::size_t>(names.size() + 2, 17), ' ');
        std::cout << names << entry.help << '\n';
    }
    std::cout << "\nOf --trace and --step, the one given last counts; so does the last FILE of\n"
                 "--trace-json or --trace-html given twice. One FILE for both is refused, and\n"
                 "so is a FIFO that no process reads yet: start its reader first.\n";
    std::cout << "\nExit status:\n"
                 " 0  if all went well,\n";
    if (program.early_end != nullptr)
        std::cout << " 1  if " << program.early_end << ",\n"
                  << "    or if reading standard input, writing standard output or a trace's\n"
                     "    FILE, or allocating memory failed,\n";
    else
        std::cout << " 1  if reading standard input, writing standard output or a trace's FILE,\n"
                     "    or allocating memory failed,\n";
    std::cout << " 2  if the command line was wrong, or a trace's FILE could not be opened.\n";
}

// In the form GNU's tools give it: the version, the copyright as LICENSE holds it, the
// licence by name, and that there is no warranty.
void show_version()
{
    std::cout << running_name << " (" PROJECT_NAME ") " PROJECT_VERSION "\n"
              << "Copyright (C) 2026 The " PROJECT_NAME " authors.\n"
                 "License MIT: <https://opensource.org/license/mit>.\n"
                 "This is free software: you are free to change and redistribute it.\n"
                 "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Writes one line to standard error; what is written there cannot be helped if it fails.
void complain(const std::string& line)
{
    const std::string text = line + '\n';
    write_to_standard_error(text.data(), text.size());
}

[[noreturn]] void usage_error(const std::string& problem)
{
    const std::string name = running_name;
    complain(name + ": " + problem);
    complain("Try '" + name + " --help' for more information.");
    std::exit(2);
}

// Whether getopt_long gives `value` for one of the options.
bool is_option_value(int value)
{
    for (std::size_t row = 0; row < std::size(option_table); ++row)
        if (option_value(row) == value)
            return true;
    return false;
}

// The message for the option that getopt_long refused, worded as glibc's own messages
// are. `refused` is the option character it names (optopt): for a short option the one
// that is not an option, in a cluster such as -xh too; for a long option 0, or the value
// of the option that was meant when it was given an argument. A long option is the word
// before optind, and is named as the option that was meant, so "--tr=1" is an argument
// to --trace.
std::string refusal(const char* word, int refused)
{
    if (refused != 0 && !is_option_value(refused))
        return "invalid option -- " + quoted_argument(std::string(1, static_cast<char>(refused)));
    if (std::strncmp(word, "--", 2) != 0)
        return "unrecognized option " + quoted_argument(word);
    const char* const name = word + 2;
    const std::size_t length = std::strcspn(name, "=");
    std::vector<const char*> meant;
    for (const option_entry& entry : option_table) {
        if (std::strncmp(entry.long_name, name, length) != 0)
            continue;
        if (std::strlen(entry.long_name) == length) { // written out whole
            meant = {entry.long_name};
            break;
        }
        meant.push_back(entry.long_name);
    }
    if (meant.size() == 1 && name[length] == '=')
        return "option '--" + std::string(meant[0]) + "' doesn't allow an argument";
    if (meant.size() > 1) {
        std::string problem = "option " + quoted_argument(word) + " is ambiguous; possibilities:";
        for (const char* long_name : meant)
            problem += " '--" + std::string(long_name) + "'";
        return problem;
    }
    return "unrecognized option " + quoted_argument(word);
}

} // namespace

const char* program_name() { return running_name; }

void name_program(const char* name) { running_name = name; }

std::string quoted_argument(const std::string& argument)
{
    std::string shown = "'";
    for (const char c : argument) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\'') {
            shown += "'\\''"; // as a shell reads it: the quote closed, a quote, a quote opened
        } else if (code >= ' ' && code < 127) {
            shown += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", code);
            shown += escape;
        }
    }
    return shown + "'";
}

std::string file_name_shown(const std::string& name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c < 127 && c != '\'' && c != '"' && c != '\\';
    });
    return plain ? name : quoted_argument(name);
}

bool answer_command_line(int argc, char* argv[], const program_description& program)
{
    std::vector<option> long_options;
    std::string short_options = ":"; // ':' for a missing argument, '?' for the rest
    for (std::size_t row = 0; row < std::size(option_table); ++row) {
        const int argument = option_table[row].argument != nullptr ? required_argument : no_argument;
        long_options.push_back({option_table[row].long_name, argument, nullptr, option_value(row)});
        if (option_table[row].short_name != '\0')
            short_options += option_table[row].short_name;
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    opterr = 0; // the messages below name the program by its own name, not by argv[0]
    for (int value;
         (value = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1;) {
        if (value == ':') // only long options take an argument
            usage_error(std::string("option '--") +
                        option_table[static_cast<std::size_t>(optopt - 256)].long_name +
                        "' requires an argument");
        if (value == '?')
            usage_error(refusal(argv[optind - 1], optopt));
        std::size_t row = 0;
        while (option_value(row) != value)
            ++row;
        // The options act in the order given, as the GNU tools' do: --help at once.
        switch (option_table[row].id) {
        case option_id::help:
            show_help(program);
            return true;
        case option_id::version:
            show_version();
            return true;
        case option_id::trace:
            requested_trace = trace_mode::trace;
            break;
        case option_id::step:
            requested_trace = trace_mode::step;
            break;
        case option_id::trace_json:
            requested_trace_json = optarg;
            break;
        case option_id::trace_html:
            requested_trace_html = optarg;
            break;
        }
    }
    if (optind < argc)
        usage_error("extra operand " + quoted_argument(argv[optind]));
    return false;
}
