#include "streams.h"

#include "standard_streams.h"
#include "trace.h"

#include <cstring>
#include <iostream>
#include <streambuf>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

trace_record* recording = nullptr;

// The dialogue as stretches of each stream, up to a line end, to where the other stream
// takes over, or to the next step. Of the stretches made between two steps shown, the
// first and the last 10 are kept. One stretch is open at a time.
class dialogue_keeper {
public:
    void add(dialogue_entry::stream from, const char* bytes, std::size_t count)
    {
        // A prompt ends where the answer to it begins, so that they stand in order; and a
        // stretch ends where a step was taken since its first byte, so that it stands
        // before that step. Cut here, at the next byte, a step costs the dialogue nothing.
        if (making_ && (open().from != from || open().read_before != steps_in_run))
            complete();
        while (count > 0) {
            const char* const end = line_end(bytes, count);
            const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - bytes) + 1 : count;
            (making_ ? open() : begin(from)).text.add(bytes, piece);
            if (end != nullptr)
                complete();
            bytes += piece;
            count -= piece;
        }
    }

    // Ends the stretch still open, and keeps what waits.
    void finish()
    {
        complete();
        settle();
    }

private:
    struct stretch {
        dialogue_entry::stream from = dialogue_entry::stream::out;
        text_keeper text;
        std::size_t read_before = 0;
    };

    // An entry is a few bytes: looked through here, a call to memchr would cost more than
    // the look.
    static const char* line_end(const char* bytes, std::size_t count)
    {
        if (count > 8)
            return static_cast<const char*>(std::memchr(bytes, '\n', count));
        for (const char* c = bytes; c != bytes + count; ++c) {
            if (*c == '\n')
                return c;
        }
        return nullptr;
    }

    // The stretch being made, filled in the keeper's next room so that ending it copies
    // nothing; valid while making_.
    stretch& open() { return *open_; }

    stretch& begin(dialogue_entry::stream from)
    {
        if (recording->steps.size() != before_step_)
            settle();
        stretch& opened = made_.next();
        open_ = &opened;
        opened.from = from;
        opened.text.clear();
        opened.read_before = steps_in_run;
        making_ = true;
        return opened;
    }

    void complete()
    {
        if (!making_)
            return;
        made_.taken();
        making_ = false;
    }

    // The stretches made since the last step shown go into the record, the first and last
    // 10 of those before each step shown since. A phase's last steps are shown only as it
    // ends, so the log holds enough of the last stretches to keep theirs apart.
    void settle()
    {
        std::vector<std::pair<std::size_t, const stretch*>> kept; // each with its place among all
        made_.for_each([&kept](const stretch& made, std::size_t k) { kept.emplace_back(k, &made); },
                       [](std::size_t) {});
        const std::vector<trace_step>& steps = recording->steps;
        std::size_t from = 0;
        for (std::size_t shown = before_step_; from < kept.size(); ++shown) {
            std::size_t to = from;
            while (to < kept.size() &&
                   (shown >= steps.size() || kept[to].second->read_before < steps[shown].number_in_run))
                ++to;
            const std::size_t end = to < kept.size() ? kept[to].first : made_.count();
            keep_group(kept, from, to, kept[from].first, end);
            from = to;
        }
        made_.clear();
        before_step_ = recording->steps.size();
    }

    // Of the stretches at places first .. end among all, those of kept[from .. to) that
    // stand among their first or last 10, and one entry for the rest.
    static void keep_group(const std::vector<std::pair<std::size_t, const stretch*>>& kept, std::size_t from,
                           std::size_t to, std::size_t first, std::size_t end)
    {
        std::vector<dialogue_entry>& into = recording->dialogue;
        bool gap_kept = end - first <= 2 * group_end;
        // The gap stands where the last stretch before it stood.
        std::size_t stamp = from < to ? kept[from].second->read_before : 0;
        for (std::size_t at = from; at < to; ++at) {
            const std::size_t k = kept[at].first;
            const stretch& made = *kept[at].second;
            if (k - first >= group_end && end - k > group_end)
                continue;
            if (!gap_kept && end - k <= group_end) {
                into.push_back({dialogue_entry::stream::out, {}, stamp, 0, end - first - 2 * group_end});
                gap_kept = true;
            }
            into.push_back({made.from, made.text.kept(), made.read_before, 0, 0});
            stamp = made.read_before;
        }
    }

    // The stretches before one step kept: the first and last group_end of them.
    static constexpr std::size_t group_end = 10;
    // The last ones in room enough for the steps a phase shows at its end, both ends of
    // what came before each of them, and the end of what came before the first.
    ends_keeper<stretch, group_end, tail_steps * 2 * group_end + group_end> made_;
    bool making_ = false; // a stretch is open in made_.next()
    stretch* open_ = nullptr;
    std::size_t before_step_ = 0;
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
    dialogue.finish();
    std::cout.rdbuf(output->target());
    // What the watch holds unread stays unread: the program has ended.
    std::cin.rdbuf(input->target());
}

void note_input()
{
    if (input != nullptr)
        input->note();
}

std::size_t steps_in_run = 0;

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
