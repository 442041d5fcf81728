#include "streams.h"

#include "trace.h"

#include <cstring>
#include <iostream>
#include <streambuf>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void add_to_dialogue(dialogue_entry::stream from, const char* bytes, std::size_t count)
{
    if (trace_detail::steps == nullptr) // the trace has gone, and its journal with it
        return;
    // A prompt ends where the answer to it begins, so that they stand in order.
    if (open_stretch != nullptr && open_stretch->from != from)
        end_open_stretch();
    while (count > 0) {
        const auto* const end = static_cast<const char*>(std::memchr(bytes, '\n', count));
        const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - bytes) + 1 : count;
        if (open_stretch == nullptr) {
            open_stretch = &trace_detail::steps->next->before.next();
            open_stretch->from = from;
            open_stretch->text.clear();
        }
        open_stretch->text.add_all(bytes, piece);
        if (end != nullptr)
            end_open_stretch();
        bytes += piece;
        count -= piece;
    }
}

bool mid_line = false;

void note_output(const char* bytes, std::size_t count)
{
    trace_detail::leave_steady();
    note_input();
    add_to_dialogue(dialogue_entry::stream::out, bytes, count);
    if (keep_phase_output)
        phase_output.add_all(bytes, count);
    output_bytes += count;
    mid_line = bytes[count - 1] != '\n';
}

// Stands between std::cout and its buffer: notes what the dialogue writes.
class output_watch : public std::streambuf {
public:
    explicit output_watch(std::streambuf* target) : target_(target) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        note_output(&byte, 1);
        return target_->sputc(byte);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (count > 0)
            note_output(bytes, static_cast<std::size_t>(count));
        return target_->sputn(bytes, count);
    }
    int sync() override { return target_->pubsync(); }

private:
    std::streambuf* target_;
};

// Stands between std::cin and its buffer, and hands on what that buffer holds, a block at
// a time: what the dialogue has taken of it is noted at each look.
class input_watch : public std::streambuf {
public:
    explicit input_watch(std::streambuf* target) : target_(target), block_(1 << 16)
    {
        setg(block_.data(), block_.data(), block_.data());
    }

    void note()
    {
        if (gptr() > noted_)
            add_to_dialogue(dialogue_entry::stream::in, noted_, static_cast<std::size_t>(gptr() - noted_));
        noted_ = gptr();
    }
    bool exhausted() const { return gptr() == egptr() && noted_ == gptr(); }

protected:
    int_type underflow() override
    {
        trace_detail::leave_steady();
        note();
        std::streamsize count = target_->in_avail();
        if (count <= 0 && !traits_type::eq_int_type(target_->sgetc(), traits_type::eof()))
            count = target_->in_avail();
        if (count <= 0)
            return traits_type::eof();
        count = target_->sgetn(block_.data(), std::min(count, static_cast<std::streamsize>(block_.size())));
        setg(block_.data(), block_.data(), block_.data() + count);
        noted_ = block_.data();
        return traits_type::to_int_type(*gptr());
    }
    std::streamsize showmanyc() override { return target_->in_avail(); }
    // What is unread is dropped, as the console drops type-ahead before a key wait.
    int sync() override
    {
        trace_detail::leave_steady();
        note();
        setg(block_.data(), block_.data(), block_.data());
        noted_ = block_.data();
        return target_->pubsync();
    }

private:
    std::streambuf* target_;
    std::vector<char> block_;
    char* noted_ = block_.data();
};

output_watch* output = nullptr;
input_watch* input = nullptr;
bool shared_destination = false;

} // namespace

void watch_dialogue()
{
    struct stat out {};
    struct stat error {};
    shared_destination = fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
                         out.st_dev == error.st_dev && out.st_ino == error.st_ino;
    // Made once and never destroyed, nor taken out: the library flushes std::cout through
    // the watch at the very end, when it hands on all it is given and notes nothing.
    output = new output_watch(std::cout.rdbuf());
    input = new input_watch(std::cin.rdbuf());
    std::cout.rdbuf(output);
    std::cin.rdbuf(input);
}

void note_input()
{
    if (input != nullptr)
        input->note();
}

bool input_exhausted() { return input == nullptr || input->exhausted(); }

dialogue_stretch* open_stretch = nullptr;

void end_open_stretch()
{
    trace_detail::steps->next->before.taken();
    open_stretch = nullptr;
}

void place_dialogue(dialogue_group& group, trace_record& record)
{
    const std::size_t before_step = record.steps.size();
    group.for_each(
        [&](const dialogue_stretch& made, std::size_t) {
            record.dialogue.push_back({made.from, kept_text(made.text), before_step, 0});
        },
        [&](std::size_t left_out) {
            record.dialogue.push_back({dialogue_entry::stream::out, {}, before_step, left_out});
        });
    group.clear();
}

std::size_t output_bytes = 0;

bool keep_phase_output = false;

text_keeper phase_output;

bool dialogue_line_ended_here() { return shared_destination && std::exchange(mid_line, false); }
