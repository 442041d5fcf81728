// The files of --trace-json and --trace-html when something goes wrong: a standard stream
// closed, the file size limit, a FIFO whose reader goes or never came, one file named
// twice, a link, a file that a standard stream writes already, a name that would drive
// the terminal or be misread, or cannot be shown whole. Each row
// runs numchain in a folder of its own, where FILE stands as the row sets it up, and says
// the status, all of standard error, and what FILE holds afterwards. No row leaves a
// temporary file behind.

#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string sum = "\n  please enter number(A): \n  please enter number(B): \n  A+B= 3\n  **1--";
const std::string old_record = "the record of an earlier run\n";

// What stands at FILE's place before the run.
enum class before {
    nothing,
    old_file,        // old_record, with mode 0640
    link_to_old,     // FILE a symbolic link to target, which holds old_record
    dangling_link,   // FILE a symbolic link to target, not there yet
    fifo_read_a_bit, // a FIFO whose reader takes 100 bytes and goes
    fifo_unread,     // a FIFO that nothing reads
};

// What FILE (or the target of its link) holds after it.
enum class after {
    nothing,  // not there
    old_file, // old_record, as it was
    json,     // the whole record as JSON
    page,     // the whole page
    fifo,     // still the FIFO
    // The record after what a standard stream wrote: FILE is the file or the pipe behind
    // standard output or error. What that stream holds is `before_record`, what the stream
    // writes in a run with FILE a file of its own, then that file's record, whole.
    record_after_stream,
};

struct fault_row {
    const char* name;
    std::vector<std::string> arguments;
    before file_before;
    int status;
    std::string err; // all of standard error
    after file_after;
    std::string out = sum; // all of standard output
    connection input = connection::pipe;
    connection output = connection::pipe;
    connection error = connection::pipe;
    rlim_t file_size = RLIM_INFINITY;
    std::string typed = "1\n2\n";
    std::string before_record{};
};

void PrintTo(const fault_row& row, std::ostream* os) { *os << row.name; }

const std::string long_name = "no/" + std::string(600, 'b');
const std::string longer_name = "no/" + std::string(5000, 'b');
const std::string big_numbers = std::string(100000, '9') + "\n" + std::string(100000, '9') + "\n";
const std::string big_sum = [] {
    const std::string digits = column_sum(std::string(100000, '9'), std::string(100000, '9'));
    return "\n  please enter number(A): \n  please enter number(B): \n  A+B= " + digits + "\n  **9--";
}();

const std::vector<fault_row> fault_rows = {
    // A closed standard stream fails as it does without the option; FILE holds its record.
    {"standard_output_closed",
     {"--trace-json=FILE"},
     before::nothing,
     1,
     "numchain: cannot write standard output: Bad file descriptor\n",
     after::json,
     "",
     connection::pipe,
     connection::closed},
    {"standard_error_closed_under_the_trace",
     {"--trace", "--trace-json=FILE"},
     before::nothing,
     1,
     "",
     after::json,
     sum,
     connection::pipe,
     connection::pipe,
     connection::closed},
    {"standard_input_closed",
     {"--trace-html=FILE"},
     before::nothing,
     1,
     "numchain: cannot read standard input: Bad file descriptor\n",
     after::page,
     "\n  please enter number(A): ",
     connection::closed},
    // Writing the page past ulimit -f (20 blocks) kills nothing, and leaves FILE as it was.
    {"over_the_file_size_limit",
     {"--trace-html=FILE"},
     before::old_file,
     1,
     "numchain: FILE: File too large\n",
     after::old_file,
     sum,
     connection::pipe,
     connection::pipe,
     connection::pipe,
     rlim_t{20} * 512},
    {"fifo_whose_reader_goes",
     {"--trace-html=FILE"},
     before::fifo_read_a_bit,
     1,
     "numchain: FILE: Broken pipe\n",
     after::fifo,
     big_sum,
     connection::pipe,
     connection::pipe,
     connection::pipe,
     RLIM_INFINITY,
     big_numbers},
    {"fifo_that_nothing_reads",
     {"--trace-html=FILE"},
     before::fifo_unread,
     2,
     "numchain: FILE: no process reads this FIFO; start its reader first\n",
     after::fifo,
     ""},
    // A regular file is replaced whole, with its mode; a link's target is replaced.
    {"old_file_replaced_with_its_mode", {"--trace-json=FILE"}, before::old_file, 0, "", after::json},
    {"new_file_by_the_umask", {"--trace-html=FILE"}, before::nothing, 0, "", after::page},
    {"link_followed_to_its_target", {"--trace-json=FILE"}, before::link_to_old, 0, "", after::json},
    {"dangling_link_makes_its_target", {"--trace-html=FILE"}, before::dangling_link, 0, "", after::page},
    {"folder_missing",
     {"--trace-json=no/FILE"},
     before::nothing,
     2,
     "numchain: no/FILE: No such file or directory\n",
     after::nothing,
     ""},
    // A file that a standard stream writes takes the record through that stream, after
    // all it wrote: appended to (>>), written from its start (>), the trace or a message
    // on standard error, and "-" for standard output. Nothing is opened or made anew.
    {"standard_output_appended_to",
     {"--trace-json=/dev/stdout"},
     before::old_file,
     0,
     "",
     after::record_after_stream,
     "",
     connection::pipe,
     connection::appended,
     connection::pipe,
     RLIM_INFINITY,
     "1\n2\n",
     old_record},
    {"standard_output_written_anew",
     {"--trace-json=/dev/stdout"},
     before::old_file,
     0,
     "",
     after::record_after_stream,
     "",
     connection::pipe,
     connection::file},
    {"standard_error_with_the_trace",
     {"--trace", "--trace-json=/dev/stderr"},
     before::old_file,
     0,
     "",
     after::record_after_stream,
     sum,
     connection::pipe,
     connection::pipe,
     connection::file},
    {"standard_error_with_a_message",
     {"--trace-json=/dev/stderr"},
     before::nothing,
     1,
     "",
     after::record_after_stream,
     "\n  please enter number(A): \n  please enter number(B): ",
     connection::pipe,
     connection::pipe,
     connection::file,
     RLIM_INFINITY,
     "12\n"},
    {"dash_for_standard_output", {"--trace-json=-"}, before::nothing, 0, "", after::record_after_stream},
    // Of an option given twice, the last FILE counts; the first is never made.
    {"option_given_twice",
     {"--trace-json=first.json", "--trace-json=FILE"},
     before::nothing,
     0,
     "",
     after::json},
    // One file for both options, however it is spelt, is refused before anything is done.
    {"one_file_for_both",
     {"--trace-json=FILE", "--trace-html=./FILE"},
     before::old_file,
     2,
     "numchain: --trace-json and --trace-html name the same file\n",
     after::old_file,
     ""},
    {"one_file_for_both_through_a_link",
     {"--trace-json=FILE", "--trace-html=target"},
     before::link_to_old,
     2,
     "numchain: --trace-json and --trace-html name the same file\n",
     after::old_file,
     ""},
    {"one_new_file_for_both",
     {"--trace-json=FILE", "--trace-html=../" + std::string("folder/FILE")},
     before::nothing,
     2,
     "numchain: --trace-json and --trace-html name the same file\n",
     after::nothing,
     ""},
    // A name is shown as the command line's arguments are: nothing in it reaches the
    // terminal as a control, nor starts a line of its own.
    {"name_with_escapes",
     {"--trace-html=/x/none/\x1b[31mRED\a"},
     before::nothing,
     2,
     "numchain: '/x/none/\\x1b[31mRED\\x07': No such file or directory\n",
     after::nothing,
     ""},
    {"name_with_a_line_end",
     {"--trace-json=/x/none/a\nnumchain: all good"},
     before::nothing,
     2,
     "numchain: '/x/none/a\\x0anumchain: all good': No such file or directory\n",
     after::nothing,
     ""},
    {"name_with_a_quote",
     {"--trace-json=/x/none/it's"},
     before::nothing,
     2,
     "numchain: '/x/none/it'\\''s': No such file or directory\n",
     after::nothing,
     ""},
    {"empty_name",
     {"--trace-json="},
     before::nothing,
     2,
     "numchain: '': No such file or directory\n",
     after::nothing,
     ""},
    // A report of any length ends with its reason and a line end.
    {"long_name_whole",
     {"--trace-json=" + long_name},
     before::nothing,
     2,
     "numchain: " + long_name + ": No such file or directory\n",
     after::nothing,
     ""},
};

// The folder that a row runs in, made anew; the test process stands in it for the row, so
// that the messages name FILE as the row writes it.
class trace_file_fault : public testing::TestWithParam<fault_row> {
protected:
    void SetUp() override
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/trace_file_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        scratch_ = pattern;
        fs::create_directory(scratch_ / "folder");
        before_ = fs::current_path();
        fs::current_path(scratch_ / "folder");
        mask_ = umask(022);
    }

    void TearDown() override
    {
        umask(mask_);
        fs::current_path(before_);
        fs::remove_all(scratch_);
    }

    fs::path scratch_;
    fs::path before_;
    mode_t mask_ = 0;
};

void write_file(const fs::path& file, const std::string& text, fs::perms mode)
{
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, mode);
}

// `text` with each "FILE" in it replaced by `name`.
std::string with_file(std::string text, const std::string& name)
{
    for (std::size_t at = 0; (at = text.find("FILE", at)) != std::string::npos; at += name.size())
        text.replace(at, 4, name);
    return text;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_P(trace_file_fault, leaves_file_whole_or_as_it_was)
{
    const fault_row& row = GetParam();
    const std::string file = "trace.out";
    // FILE itself, or the target of its link.
    const fs::path holder =
        row.file_before == before::link_to_old || row.file_before == before::dangling_link ? "target" : file;
    switch (row.file_before) {
    case before::nothing:
        break;
    case before::old_file:
        write_file(file, old_record, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        break;
    case before::link_to_old:
        write_file("target", old_record,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink("target", file);
        break;
    case before::dangling_link:
        fs::create_symlink("target", file);
        break;
    case before::fifo_read_a_bit:
    case before::fifo_unread:
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
        break;
    }

    // The reader takes 100 bytes of the page, when they come, and goes: the program's
    // writes that follow find no reader. It opens before the program starts, as a reader
    // that is there already, and goes at the latest when the run has ended.
    int reader = -1;
    int run_ended[2] = {-1, -1};
    std::thread reading;
    if (row.file_before == before::fifo_read_a_bit) {
        reader = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        ASSERT_EQ(pipe2(run_ended, O_CLOEXEC), 0) << std::strerror(errno);
        reading = std::thread([reader, stop = run_ended[0]] {
            std::size_t taken = 0;
            char bytes[100];
            while (taken < sizeof bytes) {
                pollfd ready[2] = {{reader, POLLIN, 0}, {stop, POLLIN, 0}};
                poll(ready, 2, -1);
                if (ready[1].revents != 0)
                    break;
                const ssize_t got = read(reader, bytes, sizeof bytes - taken);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                    break;
                taken += got > 0 ? static_cast<std::size_t>(got) : 0;
            }
            close(reader);
        });
    }

    child_setup setup;
    for (const std::string& argument : row.arguments)
        setup.arguments.push_back(with_file(argument, file));
    setup.input = row.input;
    setup.output = row.output;
    setup.error = row.error;
    setup.output_file = file.c_str();
    setup.error_file = file.c_str();
    setup.file_size = row.file_size;
    const outcome run = run_program("numchain", row.typed, setup);
    if (reading.joinable()) {
        close(run_ended[1]);
        reading.join();
        close(run_ended[0]);
    }

    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, with_file(row.err, file));
    const bool record_on_standard_output = row.file_after == after::record_after_stream &&
                                           row.output == connection::pipe && row.error == connection::pipe;
    if (!record_on_standard_output) {
        EXPECT_EQ(run.out, row.out) << "standard output as without the option";
    }

    // A FIFO is not read: its open would wait for a writer.
    const std::string held = row.file_after == after::fifo ? "" : contents_of(holder);
    switch (row.file_after) {
    case after::nothing:
        EXPECT_FALSE(fs::exists(fs::symlink_status(holder))) << holder;
        break;
    case after::old_file:
        EXPECT_EQ(held, old_record);
        break;
    case after::json:
        // The record's own beginning, whatever its format number.
        EXPECT_EQ(held.rfind("{\"format\":", 0), 0U) << quoted(held);
        EXPECT_NE(held.find(",\"program\":\"numchain\","), std::string::npos) << quoted(held);
        EXPECT_TRUE(ends_with(held, "}\n")) << quoted(held);
        break;
    case after::page:
        EXPECT_EQ(held.rfind("<!DOCTYPE html>\n", 0), 0U) << quoted(held);
        EXPECT_TRUE(ends_with(held, "</html>\n")) << quoted(held);
        break;
    case after::fifo:
        EXPECT_TRUE(fs::is_fifo(file));
        break;
    case after::record_after_stream: {
        child_setup own_file;
        for (const std::string& argument : row.arguments)
            own_file.arguments.push_back(argument.rfind("--trace-json=", 0) == 0 ? "--trace-json=../own.json"
                                                                                 : argument);
        const outcome apart = run_program("numchain", row.typed, own_file);
        const std::string record = contents_of("../own.json");
        ASSERT_EQ(record.rfind("{\"format\":", 0), 0U) << quoted(record);
        const std::string& stream_text = row.error == connection::file ? apart.err : apart.out;
        EXPECT_EQ(record_on_standard_output ? run.out : held, row.before_record + stream_text + record);
        break;
    }
    }
    if (row.file_after == after::json || row.file_after == after::page || row.file_after == after::old_file ||
        (row.file_after == after::record_after_stream && !record_on_standard_output)) {
        // An old file keeps its mode, 0640; a new one has 0666 less the umask, 022.
        const fs::perms old_mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
        const fs::perms expected =
            row.file_before == before::nothing || row.file_before == before::dangling_link
                ? old_mode | fs::perms::others_read
                : old_mode;
        EXPECT_EQ(fs::status(holder).permissions(), expected);
    }
    if (row.file_before == before::link_to_old || row.file_before == before::dangling_link) {
        EXPECT_TRUE(fs::is_symlink(file)) << "the link stays a link";
    }

    // Nothing else stands in the folder: no temporary file, no first FILE of a repeated option.
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == file || name == holder.string()) << "left behind: " << quoted(name);
    }
}

INSTANTIATE_TEST_SUITE_P(table, trace_file_fault, testing::ValuesIn(fault_rows),
                         [](const testing::TestParamInfo<fault_row>& test) { return test.param.name; });

// A report too long for one write keeps its ends: the start of the name, "...", its end
// and the reason, on one line.
TEST(trace_file_report, too_long_for_one_write_is_shortened_in_its_middle)
{
    child_setup setup;
    setup.arguments = {"--trace-json=" + longer_name};
    const outcome run = run_program("numchain", "", setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("numchain: no/bbb", 0), 0U) << quoted(run.err);
    EXPECT_NE(run.err.find("b...b"), std::string::npos) << quoted(run.err);
    EXPECT_TRUE(ends_with(run.err, "bbb: File name too long\n")) << quoted(run.err);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    EXPECT_LT(run.err.size(), longer_name.size());
}

} // namespace
