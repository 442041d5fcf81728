// A watch: a structure, or pointers into one, that every step of the trace pictures for
// as long as the watch lives. A program says once, where a structure or a pointer comes
// to life, that it is watched; each step then names only what it did:
//
//     const watched_chain_pointers shown{{"p", &p}, {"q", &q}}; // drawn at their nodes
//
// A step notes each watch's state cheaply (a count, a position, a few cells); the picture
// is drawn from that note only if the step is shown, which keeps a long phase linear.
#pragma once

#include "record.h"
#include "streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Where a pointer pointed at a step: into the structure of the watch `structure`, at
// `position` (the nodes counted from the first, as the structure counts them), or null.
struct noted_pointer {
    const char* name;
    std::size_t structure;
    std::size_t position;
};

class watch {
public:
    // `kind` is one for all the watches of a class: a step notes them class by class.
    explicit watch(const void* kind);
    virtual ~watch();
    watch& operator=(const watch&) = delete;

    std::size_t serial() const { return serial_; }

    // Notes the state of the structure now, or where the pointers point, in at most three
    // numbers, and any cells. Called at every step: it must cost little. A watch of the
    // pointer variables of pointer_words() notes nothing itself: a step copies each
    // variable into a number of its own, with no call.
    virtual void note(std::size_t* /*numbers*/, std::string& /*cells*/) const {}
    const std::vector<const void*>& pointer_words() const { return pointer_words_; }

    // The picture of the structure from its numbers as noted, with the pointers that
    // point into it. A watch of pointers alone has none, and gives its pointers instead,
    // found in the structures of `watches`, those that noted the step.
    virtual bool is_structure() const { return true; }
    virtual structure_picture picture(const std::size_t* /*numbers*/, const std::string& /*cells*/,
                                      const std::vector<noted_pointer>& /*pointers*/) const
    {
        return {};
    }
    virtual void pointers(const std::size_t* /*numbers*/, const std::vector<const watch*>& /*watches*/,
                          std::vector<noted_pointer>& /*out*/) const
    {
    }

    // The name of what lives at `address`, if this watch watches it: &start1 is "start1".
    virtual const char* name_at(const void* /*address*/) const { return nullptr; }

    // A copy that draws what this watch noted, for the steps not shown yet when it goes:
    // its ghost, which notes nothing.
    virtual std::unique_ptr<const watch> ghost() const = 0;
    bool is_ghost() const { return ghost_; }

protected:
    watch(const watch& gone); // the ghost of `gone`

    // Ends the watch, first thing in its destructor; the base's ends one never made, with no ghost.
    void end_watch(bool leaves_a_ghost = true);

    std::vector<const void*> pointer_words_; // the addresses of the pointers it notes

private:
    std::size_t serial_;
    std::size_t rank_ = 0; // of its class, by the first of it in the run
    bool ended_ = false;
    bool ghost_ = false;
};

// The base of a class of watches, which gives it its ghost; `Base` is watch or a kind of it.
template <typename Watch, typename Base = watch>
class watch_of : public Base {
public:
    std::unique_ptr<const watch> ghost() const override
    {
        return std::make_unique<const Watch>(static_cast<const Watch&>(*this));
    }

protected:
    template <typename... Arguments>
    explicit watch_of(Arguments... arguments) : Base(&typeid(Watch), arguments...)
    {
    }
};

// "node 170,001 of 333,334": a position among a count, with thousands marked.
std::string place_in_words(std::size_t position, std::size_t count);

// A structure drawn cell by cell from the bytes a step copies of it: a stack, a buffer,
// the text written. A step notes where its cells stand among the step's, and one number
// more, its mark: the cell an index stands on (no_node: none), the tagged stack's flag,
// or the bytes a long text leaves out after its first long_text::end.
class watched_cells : public watch {
public:
    void note(std::size_t* numbers, std::string& cells) const override
    {
        numbers[0] = cells.size();
        numbers[2] = copy_cells(cells);
        numbers[1] = cells.size();
    }
    structure_picture picture(const std::size_t* numbers, const std::string& cells,
                              const std::vector<noted_pointer>& pointers) const override;
    const char* name_at(const void* address) const override { return address == address_ ? name_ : nullptr; }

protected:
    // `mark_name` names the mark: the buffer's index, the tagged stack's flag.
    watched_cells(const void* kind, structure_kind drawn_as, const char* name, const void* address,
                  const char* mark_name = nullptr)
        : watch(kind), drawn_as_(drawn_as), name_(name), address_(address), mark_name_(mark_name)
    {
    }
    // Copies the cells as they stand to the end of `cells`, and gives the mark.
    virtual std::size_t copy_cells(std::string& cells) const = 0;

private:
    structure_kind drawn_as_;
    const char* name_;
    const void* address_; // of what the program names by `name_`
    const char* mark_name_;
};

// The index with which a program reads a buffer, drawn as a pointer under the
// program's own name for it ("i") at the cell it stands on; none while it stands outside.
struct buffer_index {
    const char* name = nullptr;
    const std::int16_t* at = nullptr; // null: no index drawn
};

// Given as a buffer's length, says that it holds a text ended by a NUL, and is drawn up
// to that NUL: the rest of it may never have been written.
inline const std::int16_t up_to_its_nul_mark = 0;
inline const std::int16_t* const up_to_its_nul = &up_to_its_nul_mark;

// A fixed array of characters, such as a result buffer, drawn whole, a NUL as ·; or its
// first *length characters, for a text that grows in it; or its text up to its NUL, for
// a line read. With an index, the cell being read is pointed at.
class watched_buffer : public watch_of<watched_buffer, watched_cells> {
public:
    watched_buffer(const char* name, const signed char* cells, std::size_t size,
                   const std::int16_t* length = nullptr, buffer_index index = {})
        : watch_of(structure_kind::buffer, name, cells, index.name), cells_(cells), size_(size),
          length_(length), index_(index.at)
    {
    }
    ~watched_buffer() override { end_watch(); }

private:
    std::size_t copy_cells(std::string& cells) const override
    {
        const auto* const bytes = reinterpret_cast<const char*>(cells_);
        std::size_t used = length_ != nullptr ? static_cast<std::size_t>(*length_) : size_;
        if (length_ == up_to_its_nul)
            used = strnlen(bytes, size_) + 1; // its NUL too
        used = std::min(used, size_);
        cells.append(bytes, used);
        const bool on_a_cell = index_ != nullptr && *index_ >= 0 && static_cast<std::size_t>(*index_) < used;
        return on_a_cell ? static_cast<std::size_t>(*index_) : no_node;
    }

    const signed char* cells_;
    std::size_t size_;
    const std::int16_t* length_;
    const std::int16_t* index_;
};

// Cells of a class that sets `*setting` to `on` while any of it is watched, so that the
// end of one watch leaves another's in force: the stacks' hooks, through which each
// operation is an event of the trace of its own, and the keeping of the text written.
template <typename Watch, auto* setting>
class watched_cells_setting : public watch_of<Watch, watched_cells> {
protected:
    watched_cells_setting(structure_kind drawn_as, const char* name, const void* cells,
                          std::remove_reference_t<decltype(*setting)> on, const char* mark_name = nullptr)
        : watch_of<Watch, watched_cells>(drawn_as, name, cells, mark_name)
    {
        ++watching_;
        *setting = on;
    }
    ~watched_cells_setting() override
    {
        if (!this->is_ghost() && --watching_ == 0)
            *setting = {};
    }

private:
    static inline int watching_ = 0;
};

// What standard output has received since the phase opened, for a program that writes
// its result as it scans: drawn as `written "(1+2)*"`, its first and last 30 bytes.
class watched_output : public watched_cells_setting<watched_output, &keep_phase_output> {
public:
    watched_output() : watched_cells_setting(structure_kind::text, "written", &phase_output, true) {}
    ~watched_output() override { end_watch(); }

private:
    std::size_t copy_cells(std::string& cells) const override
    {
        const long_text text = kept_text(phase_output);
        (cells += text.head) += text.tail;
        return text.left_out;
    }
};
