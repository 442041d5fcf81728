#include "streams.h"

#include "standard_streams.h"
#include "trace.h"

#include <cstring>
#include <iostream>
#include <iterator>
#include <numeric>
#include <streambuf>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

trace_record* recording = nullptr;

// The dialogue as stretches of each stream, up to a line end, to where the other stream
// takes over, or to the next step. One stretch is open at a time, made in place in the
// group it belongs to: the stretches between two steps form a group, which keeps its
// first and last 10 and counts the rest. The group before a step recorded goes into the
// record at once; a step of a long phase's end is held with its group until the phase
// ends, when its last steps are recorded, and the groups of the steps held and left out
// before them are merged into the group of the first.
class dialogue_keeper {
public:
    dialogue_keeper() { std::iota(std::begin(held_), std::end(held_), std::size_t{0}); }

    void add(dialogue_entry::stream from, const char* bytes, std::size_t count)
    {
        // A prompt ends where the answer to it begins, so that they stand in order.
        if (open_ != nullptr && open_->from != from)
            end_stretch();
        while (count > 0) {
            const auto* const end = static_cast<const char*>(std::memchr(bytes, '\n', count));
            const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - bytes) + 1 : count;
            if (open_ == nullptr) {
                open_ = &groups_[current_].next();
                open_->from = from;
                open_->text.clear();
            }
            open_->text.add(bytes, piece);
            if (end != nullptr)
                end_stretch();
            bytes += piece;
            count -= piece;
        }
    }

    // At a step, and as the run ends: the stretch open stands before what comes next.
    void end_stretch()
    {
        if (open_ != nullptr)
            groups_[current_].taken();
        open_ = nullptr;
    }

    // The stretches since the step recorded last stand before the one recorded now.
    void place_before_step()
    {
        take(current_);
        place();
    }

    // A step of a long phase past its first head_steps, held with its stretches under
    // its number in the phase; the group held by the step tail_steps + 1 before it joins
    // those left out.
    void hold(long number)
    {
        std::size_t& slot = held_[static_cast<std::size_t>(number) % held_room];
        if (groups_[slot].count() == 0 && groups_[current_].count() == 0)
            return; // nothing read or written since the step before, nor held
        take(slot);
        std::swap(slot, current_);
    }

    // The held step `number` is recorded now. The first of the phase's last steps takes
    // what was left out before it: the groups taken already, and the one held just before,
    // which no later step overwrote. Every group held is taken by the phase's end.
    void place_held(long number, bool first)
    {
        if (first && number - 1 > head_steps)
            take(held_[static_cast<std::size_t>(number - 1) % held_room]);
        take(held_[static_cast<std::size_t>(number) % held_room]);
        place();
    }

private:
    struct stretch {
        dialogue_entry::stream from = dialogue_entry::stream::out;
        text_keeper text;
    };
    static constexpr std::size_t group_end = 10;
    using group = ends_keeper<stretch, group_end, group_end>;
    static constexpr std::size_t held_room = tail_steps + 1;

    // The group groups_[k] joins those waiting to be placed, and is emptied for reuse.
    void take(std::size_t k)
    {
        waiting_.add_kept(groups_[k]);
        groups_[k].clear();
    }

    // The waiting stretches go before the step recorded next, one entry for those left out.
    void place()
    {
        const std::size_t before_step = recording->steps.size();
        std::vector<dialogue_entry>& into = recording->dialogue;
        waiting_.for_each(
            [&](const stretch& made, std::size_t) {
                into.push_back({made.from, made.text.kept(), before_step, 0});
            },
            [&](std::size_t left_out) {
                into.push_back({dialogue_entry::stream::out, {}, before_step, left_out});
            });
        waiting_.clear();
    }

    // The group since the last step taken, in which the open stretch is made in place,
    // and those held with steps, by their number in the phase: each is one of groups_,
    // passed on by its index, never copied whole.
    group groups_[held_room + 1];
    std::size_t current_ = held_room;
    std::size_t held_[held_room];
    group waiting_;           // since the last step recorded, taken from the groups
    stretch* open_ = nullptr; // the open stretch, in groups_[current_]
};

dialogue_keeper dialogue;
text_keeper phase_output_kept;

bool mid_line = false;

void note_output(const char* bytes, std::size_t count)
{
    note_input();
    dialogue.add(dialogue_entry::stream::out, bytes, count);
    if (keep_phase_output)
        phase_output_kept.add(bytes, count);
    output_bytes += count;
    mid_line = bytes[count - 1] != '\n';
}

// Stands between std::cout and its buffer: notes what the dialogue writes.
class output_watch : public std::streambuf {
public:
    explicit output_watch(std::streambuf* target) : target_(target) {}
    std::streambuf* target() const { return target_; }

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
    std::streambuf* target() const { return target_; }

    void note()
    {
        if (gptr() > noted_)
            dialogue.add(dialogue_entry::stream::in, noted_, static_cast<std::size_t>(gptr() - noted_));
        noted_ = gptr();
    }

protected:
    int_type underflow() override
    {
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

bool same_file(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

void watch_dialogue(trace_record& record)
{
    recording = &record;
    shared_destination = same_file(STDOUT_FILENO, STDERR_FILENO);
    // Made once and never destroyed: the library flushes std::cout at the very end.
    output = new output_watch(std::cout.rdbuf());
    input = new input_watch(std::cin.rdbuf());
    std::cout.rdbuf(output);
    std::cin.rdbuf(input);
}

void end_dialogue_watch()
{
    if (output == nullptr)
        return;
    note_input();
    dialogue.end_stretch();
    dialogue.place_before_step();
    std::cout.rdbuf(output->target());
    // What the watch holds unread stays unread: the program has ended.
    std::cin.rdbuf(input->target());
}

void note_input()
{
    if (input != nullptr)
        input->note();
}

void dialogue_at_step(long number)
{
    dialogue.end_stretch();
    if (number > head_steps)
        dialogue.hold(number);
}

void dialogue_before_recorded(long number, bool first)
{
    if (number <= head_steps)
        dialogue.place_before_step();
    else
        dialogue.place_held(number, first);
}

std::size_t output_bytes = 0;

bool keep_phase_output = false;

void output_phase_begins() { phase_output_kept.clear(); }

const text_keeper& phase_output() { return phase_output_kept; }

bool dialogue_line_open() { return shared_destination && mid_line; }
void dialogue_line_ended() { mid_line = false; }

bool write_to_standard_error(const std::string& text)
{
    const write_signals_held_off held;
    return write_to_standard_error(text.data(), text.size());
}
