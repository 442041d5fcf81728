#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared by <unistd.h> only where _GNU_SOURCE is defined, as g++ happens to do.
extern char** environ; // NOLINT(readability-redundant-declaration)

std::string column_sum(const std::string& a, const std::string& b)
{
    std::string digits;
    int carry = 0;
    for (std::size_t k = 0; k < std::max(a.size(), b.size()) || carry != 0; ++k) {
        const int x = k < a.size() ? a[a.size() - 1 - k] - '0' : 0;
        const int y = k < b.size() ? b[b.size() - 1 - k] - '0' : 0;
        digits += static_cast<char>('0' + (x + y + carry) % 10);
        carry = (x + y + carry) / 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string program_path(const std::string& name) { return std::string(PROGRAM_DIR) + "/" + name; }

const std::vector<std::string>& listed_programs()
{
    static const std::vector<std::string> names = [] {
        std::ifstream listing(PROGRAM_LIST);
        if (!listing)
            throw std::runtime_error(std::string("cannot read ") + PROGRAM_LIST);
        std::vector<std::string> found;
        for (std::string line; std::getline(listing, line);) {
            std::istringstream fields(line);
            std::string name;
            if (line.empty() || line[0] == '#' || !(fields >> name))
                continue;
            found.push_back(name);
        }
        return found;
    }();
    return names;
}

namespace {

// One open descriptor, closed when its owner goes, on every way out.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() { close_now(); }
    descriptor(descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    descriptor& operator=(descriptor&&) = delete;

    int get() const { return fd_; }

    void close_now()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct pipe_ends {
    descriptor read_end;
    descriptor write_end;
};

pipe_ends make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    return {descriptor(ends[0]), descriptor(ends[1])};
}

// A started child. Unless wait has reaped it, it is killed and reaped when its owner
// goes, so that a throw on the way leaves no process behind.
class child_process {
public:
    explicit child_process(pid_t pid) : pid_(pid) {}
    ~child_process()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            reap();
        }
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    void kill_now() { kill(pid_, SIGKILL); }

    // Waits for the child to end and gives its wait status.
    int wait()
    {
        const int wait_status = reap();
        pid_ = -1;
        return wait_status;
    }

private:
    int reap()
    {
        int wait_status = 0;
        while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
        }
        return wait_status;
    }

    pid_t pid_;
};

int status_of(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return -1;
}

// Whether this run of `name` is the first with these arguments and this input in this
// process: a program does the same again with them, and a wrapper would see nothing new.
bool first_run_of_its_kind(const std::string& name, const std::vector<std::string>& arguments,
                           const std::string& input)
{
    static std::set<std::string> made;
    std::string run = name;
    for (const std::string& argument : arguments)
        (run += '\0') += argument;
    (run += '\n') += input; // no argument holds a line end, so no two runs read alike
    std::size_t share = 0;
    std::size_t shares = 1;
    if (const char* shared = std::getenv("RUN_UNDER_SHARE")) {
        std::istringstream fraction(shared);
        char slash = '\0';
        if (!(fraction >> share >> slash >> shares) || slash != '/' || shares == 0 || share >= shares)
            throw std::runtime_error(std::string("RUN_UNDER_SHARE is not k/n: ") + shared);
    }
    return std::hash<std::string>{}(run) % shares == share && made.insert(std::move(run)).second;
}

// The words that start the program at `path`: those of RUN_UNDER, if set and `wrapped`,
// then the path.
std::vector<std::string> command_for(const std::string& path, bool wrapped)
{
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("RUN_UNDER"); wrapper != nullptr && wrapped) {
        std::istringstream split(wrapper);
        for (std::string word; split >> word;)
            words.push_back(word);
    }
    words.push_back(path);
    return words;
}

// Keeps `input` as a seed for the fuzzer when FUZZ_SEED_DIR is set. Large inputs are left
// out: they would only slow the fuzzer down.
void save_seed(const std::string& name, const std::string& input)
{
    const char* folder = std::getenv("FUZZ_SEED_DIR");
    if (folder == nullptr || input.size() > 4096)
        return;
    // FNV-1a, so that an input typed by several tests is saved once, under one name.
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : input) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    char file[17];
    std::snprintf(file, sizeof file, "%016llx", static_cast<unsigned long long>(hash));
    const std::filesystem::path program_folder = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(program_folder);
    std::ofstream(program_folder / file, std::ios::binary) << input;
}

bool has_sanitizer_report(const std::string& err)
{
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

} // namespace

outcome run_program(const std::string& name, const std::string& input, std::chrono::milliseconds limit)
{
    return run_program(name, input, child_setup{}, limit);
}

namespace {

// Connects the child's descriptor `fd` as `how` says; `pipe_end` is its end of the usual pipe.
void connect(posix_spawn_file_actions_t& actions, int fd, connection how, const char* file, int pipe_end)
{
    switch (how) {
    case connection::pipe:
    case connection::unread_pipe:
        posix_spawn_file_actions_adddup2(&actions, pipe_end, fd);
        break;
    case connection::closed:
        posix_spawn_file_actions_addclose(&actions, fd);
        break;
    case connection::file:
        posix_spawn_file_actions_addopen(&actions, fd, file,
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0666);
        break;
    case connection::appended:
        posix_spawn_file_actions_addopen(&actions, fd, file, O_WRONLY | O_CREAT | O_APPEND, 0666);
        break;
    }
}

} // namespace

outcome run_program(const std::string& name, const std::string& input, const child_setup& setup,
                    std::chrono::milliseconds limit)
{
    save_seed(name, input);
    // The program may stop reading early: then the rest of the input is dropped below, as
    // a pipe would drop it, and this process must not die of it.
    std::signal(SIGPIPE, SIG_IGN);
    pipe_ends in = make_pipe();
    pipe_ends out = make_pipe();
    pipe_ends err = make_pipe();
    // Only this end of the child's input is ours: a full pipe must not stall the loop below.
    fcntl(in.write_end.get(), F_SETFL, fcntl(in.write_end.get(), F_GETFL) | O_NONBLOCK);
    if (setup.output == connection::unread_pipe)
        out.read_end.close_now();
    if (setup.error == connection::unread_pipe)
        err.read_end.close_now();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    connect(actions, STDIN_FILENO, setup.input, setup.input_file, in.read_end.get());
    connect(actions, STDOUT_FILENO, setup.output, setup.output_file, out.write_end.get());
    connect(actions, STDERR_FILENO, setup.error, setup.error_file, err.write_end.get());
    // The child would inherit this process's ignored SIGPIPE: give it the default, as a
    // shell does, unless the test asks for it ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    if (!setup.ignore_sigpipe)
        sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    const bool wrapped = setup.under_wrapper && first_run_of_its_kind(name, setup.arguments, input);
    std::vector<std::string> command = command_for(program_path(name), wrapped);
    if (setup.address_space_from_start != RLIM_INFINITY)
        command.insert(command.begin(),
                       {"prlimit", "--as=" + std::to_string(setup.address_space_from_start), "--"});
    command.insert(command.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid;
    // The p variant finds a wrapper such as valgrind on the PATH.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are the child's now: the pipes must see their end once it exits.
    in.read_end.close_now();
    out.write_end.close_now();
    err.write_end.close_now();
    if (spawned != 0)
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned));
    child_process child(pid);
    // The program allocates for its input only once the input comes, which is below.
    if (setup.address_space != RLIM_INFINITY) {
        const rlimit address_space{setup.address_space, setup.address_space};
        if (prlimit(pid, RLIMIT_AS, &address_space, nullptr) != 0)
            throw std::runtime_error(std::string("prlimit: ") + std::strerror(errno));
    }
    if (setup.file_size != RLIM_INFINITY) {
        const rlimit file_size{setup.file_size, setup.file_size};
        if (prlimit(pid, RLIMIT_FSIZE, &file_size, nullptr) != 0)
            throw std::runtime_error(std::string("prlimit: ") + std::strerror(errno));
    }

    // Feed the input and drain both outputs together, so that neither side can block the
    // other however much it writes.
    outcome result;
    std::size_t written = 0;
    if (input.empty())
        in.write_end.close_now();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // fds[k] watches *ends[k]; a closed end is polled as -1, which poll passes over.
    descriptor* ends[3] = {&out.read_end, &err.read_end, &in.write_end};
    pollfd fds[3] = {
        {out.read_end.get(), POLLIN, 0},
        {err.read_end.get(), POLLIN, 0},
        {in.write_end.get(), POLLOUT, 0},
    };
    const auto close_end = [&](int k) {
        ends[k]->close_now();
        fds[k].fd = -1;
    };
    std::string* sinks[2] = {&result.out, &result.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            child.kill_now();
            break;
        }
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close_end(k);
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t sent = (fds[2].revents & POLLOUT)
                                     ? write(fds[2].fd, input.data() + written, input.size() - written)
                                     : -1;
            if (sent > 0)
                written += static_cast<std::size_t>(sent);
            if (written == input.size() || (sent < 0 && errno != EINTR && errno != EAGAIN))
                close_end(2);
        }
    }
    // Closed before the wait, so that a child still writing sees its reader gone.
    for (descriptor* end : ends)
        end->close_now();

    result.status = status_of(child.wait());
    return result;
}

namespace {

// Two outputs this long or shorter are shown whole; of longer ones, only the bytes within
// `context` of their first difference.
constexpr std::size_t shown_whole = 200;
constexpr std::size_t context = 40;

// text[from, to) as the inside of a C++ string literal. Where an escape would run into
// the character after it, as \0 into a digit, the literal is closed and opened again
// there, as in "1\0" "2".
std::string escaped(const std::string& text, std::size_t from, std::size_t to)
{
    std::string shown;
    for (std::size_t k = from; k < to; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const unsigned char next = k + 1 < to ? static_cast<unsigned char>(text[k + 1]) : 'z';
        switch (c) {
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '\\':
            shown += "\\\\";
            break;
        case '"':
            shown += "\\\"";
            break;
        case '\0':
            shown += next >= '0' && next <= '7' ? "\\0\" \"" : "\\0";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                shown += escape;
                if (std::isxdigit(next))
                    shown += "\" \"";
            } else {
                shown += static_cast<char>(c);
            }
        }
    }
    return shown;
}

// text[from, to) as a literal, with "..." where the text goes on beyond either end.
std::string excerpt(const std::string& text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    return (from > 0 ? "..." : "") + ("\"" + escaped(text, from, to) + "\"") +
           (to < text.size() ? "..." : "");
}

// How `actual` differs from `expected`: both whole if they are short, else their lengths,
// the offset of the first byte that differs, and the bytes around it in each.
std::string difference(const std::string& expected, const std::string& actual)
{
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
        ++first;
    const std::string where = "they differ first at byte " + std::to_string(first);
    std::ostringstream shown;
    if (expected.size() <= shown_whole && actual.size() <= shown_whole) {
        shown << "  expected: " << quoted(expected) << "\n"
              << "  actual:   " << quoted(actual) << "\n"
              << "  (" << where << ")\n";
    } else {
        const std::size_t from = first > context ? first - context : 0;
        shown << "  expected " << expected.size() << " bytes, actual " << actual.size() << " bytes; " << where
              << ":\n"
              << "  expected: " << excerpt(expected, from, first + context) << "\n"
              << "  actual:   " << excerpt(actual, from, first + context) << "\n";
    }
    return shown.str();
}

// A report from a tool on standard error, indented, a line at a time, with control
// characters escaped; only its start if it is long.
std::string indented(const std::string& text)
{
    constexpr std::size_t shown_at_most = 4000;
    if (text.empty())
        return "    (nothing)\n";
    std::string shown;
    const std::size_t end = std::min(text.size(), shown_at_most);
    for (std::size_t start = 0; start < end;) {
        const std::size_t line_end = std::min(text.find('\n', start), end);
        shown += "    " + escaped(text, start, line_end) + "\n";
        start = line_end + 1;
    }
    if (end < text.size())
        shown += "    ... (" + std::to_string(text.size()) + " bytes in all)\n";
    return shown;
}

} // namespace

std::string quoted(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return excerpt(text, 0, text.size());
    const std::size_t half = limit / 2;
    return "\"" + escaped(text, 0, half) + "\"...\"" + escaped(text, text.size() - half, text.size()) +
           "\" (" + std::to_string(text.size()) + " bytes)";
}

void expect_run(const std::string& program, const std::string& typed, const std::string& written, int status)
{
    expect_outcome(program, typed, run_program(program, typed), written, status);
}

void expect_outcome(const std::string& program, const std::string& typed, const outcome& run,
                    const std::string& written, int status)
{
    std::string problems;
    if (run.timed_out)
        problems += "  was still running at the time limit, and was killed\n";
    if (run.out != written)
        problems += "  wrote on standard output what was not expected:\n" + difference(written, run.out);
    if (run.status != status)
        problems += "  ended with status " + std::to_string(run.status) + "; expected " +
                    std::to_string(status) + "\n";
    if (status == 0 && !run.err.empty()) {
        problems += "  wrote on standard error, which should have stayed empty:\n" + indented(run.err);
    } else if (status != 0 &&
               (run.err.rfind(program + ": ", 0) != 0 || run.err.find('\n') != run.err.size() - 1)) {
        problems += "  should explain its status in one line on standard error starting \"" + program +
                    ": \", but wrote:\n" + indented(run.err);
    }
    if (problems.empty())
        return;
    // The memcheck runs check the same rows again: say which run this is.
    const char* wrapper = std::getenv("RUN_UNDER");
    ADD_FAILURE() << program << (wrapper != nullptr ? std::string(" run under ") + wrapper : std::string())
                  << ", typed " << quoted(typed) << ":\n"
                  << problems;
}

void expect_every_cut_ends(const std::string& name, const std::string& typed,
                           const std::function<int(const std::string& cut)>& status_for)
{
    for (std::size_t length = 0; length <= typed.size(); ++length) {
        const std::string cut = typed.substr(0, length);
        SCOPED_TRACE("input cut after " + std::to_string(length) + " bytes: " + quoted(cut));
        const outcome run = run_program(name, cut);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, status_for(cut));
        EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
        if (testing::Test::HasFailure())
            return; // the first cut that fails tells enough
    }
}

void expect_trace_changes_nothing(const std::string& name, const std::string& typed)
{
    static std::set<std::string> checked_plainly; // the programs whose first plain run was made
    child_setup plain_setup;
    plain_setup.under_wrapper = checked_plainly.insert(name).second;
    const outcome plain = run_program(name, typed, plain_setup);
    const outcome traced = run_program(name, typed, child_setup{{"--trace"}});
    EXPECT_FALSE(traced.timed_out);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_EQ(traced.status, plain.status);
    EXPECT_FALSE(has_sanitizer_report(traced.err)) << traced.err;
    EXPECT_NE(traced.err.find(plain.err), std::string::npos) << "what standard error held without the trace";
    // Characters from the input are shown escaped, so that none can drive a terminal.
    const auto control = std::find_if(traced.err.begin(), traced.err.end(),
                                      [](char c) { return (c >= 0 && c < ' ' && c != '\n') || c == 127; });
    EXPECT_EQ(control, traced.err.end()) << "a control character in the trace: " << traced.err;
    if (traced.err != plain.err) { // a run that ends before its first step traces nothing
        EXPECT_EQ(traced.err.rfind("trace: ", 0), 0u) << "a trace begins with its legend";
    }
}

void expect_trace(const std::string& name, const traced_run& row)
{
    const outcome run = run_program(name, row.typed, child_setup{{"--trace"}});
    EXPECT_EQ(lines_as_text(run.err), trace_legend + row.trace);
}

namespace {

// The lines of a program's source file, by its base name, without the blanks at their
// ends; empty for a file that is not a program's.
const std::vector<std::string>& source_lines(const std::string& file)
{
    static std::map<std::string, std::vector<std::string>> read;
    auto [known, fresh] = read.try_emplace(file);
    if (fresh) {
        for (const char* folder : {"/adders/", "/converters/", "/stack/"}) {
            std::ifstream source(std::string(SOURCE_DIR) + folder + file);
            for (std::string line; std::getline(source, line);) {
                const std::size_t first = line.find_first_not_of(' ');
                known->second.push_back(first == std::string::npos ? "" : line.substr(first));
            }
            if (!known->second.empty())
                break;
        }
    }
    return known->second;
}

// A line's text as a golden gives it: its first 40 characters, and … for the rest.
std::string shortened(const std::string& text) { return text.size() <= 40 ? text : text.substr(0, 40) + "…"; }

// «the text of line n», with "#k" after it for the k-th line of that text from the top.
std::string line_as_text(const std::vector<std::string>& lines, std::size_t n)
{
    if (n < 1 || n > lines.size())
        return "«no line " + std::to_string(n) + "»";
    const std::string text = shortened(lines[n - 1]);
    const auto same = std::count_if(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n),
                                    [&text](const std::string& line) { return shortened(line) == text; });
    return "«" + text + "»" + (same > 1 ? "#" + std::to_string(same) : "");
}

} // namespace

std::string lines_as_text(const std::string& trace)
{
    static const std::regex place(R"(\b([a-z_]+\.(cpp|h)):([0-9]+)(-([0-9]+))?)");
    std::string written;
    auto from = trace.cbegin();
    for (std::sregex_iterator at(trace.begin(), trace.end(), place), end; at != end; ++at) {
        const std::smatch& found = *at;
        const std::vector<std::string>& lines = source_lines(found[1]);
        written.append(from, found[0].first);
        from = found[0].second;
        if (lines.empty()) {
            written += found.str();
            continue;
        }
        written += found[1].str() + ":" + line_as_text(lines, std::stoul(found[3]));
        if (found[5].matched)
            written += "+" + std::to_string(std::stoul(found[5]) - std::stoul(found[3]));
    }
    return written.append(from, trace.cend());
}

std::string contents_of(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    return all.str();
}

std::string place_of(const std::string& file, const std::string& text)
{
    const std::size_t mark = text.rfind('#');
    const bool numbered = mark != std::string::npos && mark + 1 < text.size() &&
                          std::isdigit(static_cast<unsigned char>(text[mark + 1])) != 0;
    const std::string wanted = numbered ? text.substr(0, mark) : text;
    long occurrence = numbered ? std::stol(text.substr(mark + 1)) : 1;
    const std::vector<std::string>& lines = source_lines(file);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (shortened(lines[k]) == shortened(wanted) && --occurrence == 0)
            return file + ":" + std::to_string(k + 1);
    }
    ADD_FAILURE() << file << " has no line " << text;
    return file + ":?";
}

latin1_locale::latin1_locale()
{
    char pattern[] = "/tmp/latin1_locale_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    folder_ = pattern;
    std::vector<std::string> words = {"localedef", "-i", "en_US", "-f", "ISO-8859-1", folder_ + "/" + name};
    std::vector<char*> make;
    make.reserve(words.size() + 1);
    for (std::string& word : words)
        make.push_back(word.data());
    make.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, make[0], nullptr, nullptr, make.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0)
        return;
    // A locale that cannot be loaded falls back to C without a word: so it is tried.
    setenv("LOCPATH", folder_.c_str(), 1);
    made_ = std::setlocale(LC_CTYPE, name) != nullptr;
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
}

latin1_locale::~latin1_locale()
{
    if (!folder_.empty())
        std::filesystem::remove_all(folder_);
}
