// numring: adds two long non-negative decimal numbers typed block by block, three digits
// to a block, each held in a circular doubly linked ring with a header node.
//
//   $ printf '1 999 -1\n1 -1\n' | numring
//
//     enter first number(-1) to End:
//
//     one block(3 digit):
//     one block(3 digit):
//     one block(3 digit):
//     enter second number(-1) to End:
//
//     one block(3 digit):
//     one block(3 digit):
//     sum of two number is : 002000
//
// A number is entered most significant block first and ended by -1; it may have no blocks.
// A block is one word, 0 to 999, written as decimal digits with an optional sign. Any
// other word is refused, and the same number goes on asking. At a terminal the screen is
// cleared first, the program waits for a key after each refusal and at the end.

#include "console.h"
#include "program.h"
#include "ring.h"
#include "ring_trace.h"
#include "trace.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Makes an empty ring: the header alone, its own neighbour on both sides.
void header(plist** list)
{
    plist* const head = new plist{nullptr, 0, nullptr};
    head->left = head;
    head->right = head;
    *list = head;
}

// Appends a block holding `number` just left of the header, after the block appended last.
void makelist(plist** list, std::int16_t number)
{
    plist* const head = *list;
    // The count is a 16-bit value like every integer here: past 32767 blocks it wraps to
    // -32768. Nothing reads it to add or print, so a long number stays whole.
    head->num = static_cast<std::int16_t>(head->num + 1);
    plist* const help = new plist{head->left, number, head};
    head->left->right = help;
    head->left = help;
}

// Gives true, and the value in `number`, when `word` is wholly an optional sign followed
// by decimal digits and its value fits 16 bits.
bool decimal_value(const std::string& word, std::int16_t& number)
{
    const char* first = word.data();
    const char* const last = first + word.size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped; not in front
    // of a minus, though, which would make "+-1" read as -1.
    if (word.size() > 1 && word[0] == '+' && word[1] != '-')
        ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last;
}

// The white space between entries, as std::cin >> word tells it: the classic six
// characters, whatever the locale. std::isspace follows the locale, and so might take a
// byte above 127 for a blank in an 8-bit one.
bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips the white space before the next entry. Gives false at the end of input: a
// terminal reports it only once, so it must not be read for again.
bool skip_to_entry()
{
    if (std::cin.eof()) // the last word ran up to the end
        return false;
    std::streambuf& input = *std::cin.rdbuf();
    for (;;) {
        const int c = input.sgetc(); // a character's code 0 to 255, or eof
        if (c == std::char_traits<char>::eof())
            return false;
        if (!is_blank(c))
            return true;
        input.sbumpc();
    }
}

// Reads the entry that skip_to_entry found into `word`: the characters up to the next
// white space or the end of input, as std::cin >> word would take them. Straight from the
// stream's buffer, since a million blocks make a million entries, and >> costs a locale
// lookup apiece.
void read_entry(std::string& word)
{
    std::streambuf& input = *std::cin.rdbuf();
    word.clear();
    int c = input.sgetc();
    for (; c != std::char_traits<char>::eof() && !is_blank(c); c = input.snextc())
        word += static_cast<char>(c);
    if (c == std::char_traits<char>::eof())
        std::cin.setstate(std::ios::eofbit); // skip_to_entry looks no further
}

// A number of a million blocks writes a million prompts, and its sum a million blocks:
// these two go straight into std::cout's buffer, where << would make a sentry and look up
// the locale for each.
void write_text(std::string_view text)
{
    std::cout.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes v as a signed decimal integer, as std::cout << v does.
void write_decimal(std::int16_t v)
{
    char digits[6]; // room for -32768
    const char* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    write_text({digits, static_cast<std::size_t>(end - digits)});
}

// Reads the blocks of one number, most significant first, and appends them to the ring
// *list, up to the entry -1. Gives false when the input ends first.
bool enter(plist** list)
{
    std::string word; // one entry; its storage is kept from entry to entry
    for (;;) {
        write_text("\n  one block(3 digit):");
        if (!skip_to_entry())
            return false;
        read_entry(word);
        std::int16_t number;
        if (!decimal_value(word, number) || number < -1 || number > 999) {
            std::cout << "block is illegal.enter again.";
            TRACE("the block is illegal: nothing is appended", word);
            getch();
        } else if (number == -1) {
            TRACE("-1 ends the number", number);
            return true;
        } else {
            makelist(list, number);
            TRACE("makelist(list, number): just left of the header", number);
        }
    }
}

// Appends the block of the column sum `temp` to the ring *list3 and gives the carry.
std::int16_t append_column(plist** list3, std::int16_t temp)
{
    const std::int16_t result = static_cast<std::int16_t>(temp % 1000);
    makelist(list3, result);
    return static_cast<std::int16_t>(temp / 1000);
}

// Adds the numbers in the rings *list1 and *list2 into the empty ring *list3. Going left
// from a header meets an entered number's blocks least significant first, so the columns
// are added in the order the carry runs, and the sum's blocks are appended in that order.
void add(plist** list1, plist** list2, plist** list3)
{
    TRACE_PHASE("add(list1, list2, list3): h1 and h2 go left from the headers, least significant first");
    std::int16_t carry = 0;
    plist* h1 = (*list1)->left;
    plist* h2 = (*list2)->left;
    const watched_ring_pointers shown{{"h1", &h1}, {"h2", &h2}};
    for (; h1 != *list1 && h2 != *list2; h1 = h1->left, h2 = h2->left) {
        const std::int16_t temp = static_cast<std::int16_t>(h1->num + h2->num + carry);
        carry = append_column(list3, temp);
        TRACE("temp = h1->num + h2->num + carry; carry = append_column(list3, temp)", temp, carry);
    }
    // At most one of the numbers has blocks left.
    for (; h2 != *list2; h2 = h2->left) {
        const std::int16_t temp = static_cast<std::int16_t>(h2->num + carry);
        carry = append_column(list3, temp);
        TRACE("temp = h2->num + carry; carry = append_column(list3, temp)", temp, carry);
    }
    for (; h1 != *list1; h1 = h1->left) {
        const std::int16_t temp = static_cast<std::int16_t>(h1->num + carry);
        carry = append_column(list3, temp);
        TRACE("temp = h1->num + carry; carry = append_column(list3, temp)", temp, carry);
    }
    if (carry != 0) {
        makelist(list3, carry);
        TRACE("makelist(list3, carry)", carry);
    }
}

// Writes the result line. The sum's blocks were appended least significant first, so
// going left from the header meets the most significant one first. Every block shows
// three digits, the most significant one too: 2000 is written 002000.
void print(plist** list)
{
    TRACE_PHASE("print(list): h goes left from the header, most significant block first");
    std::cout << "\n  sum of two number is : ";
    plist* h = (*list)->left;
    const watched_ring_pointers shown{{"h", &h}};
    for (; h != *list; h = h->left) {
        const std::int16_t v = h->num;
        if (v < 10)
            write_text("00");
        else if (v < 100)
            write_text("0");
        write_decimal(v);
        TRACE("v = h->num, written in at least three digits", v);
    }
}

// What --help says of this program, and the name its messages go by.
const program_description this_program = {
    "numring",
    "Add two long non-negative decimal numbers, each typed in blocks of up to three\n"
    "digits, most significant first, and ended by -1.",
    "Each number is a run of words, most significant block first: a block is a whole\n"
    "number from 0 to 999, and -1 ends the number. Any other word (1000, -2, x, 1.5) is\n"
    "refused and the block asked for again; blanks and line ends only separate words.",
    "the input ended while a number was being entered",
};

// Reports that the input ended before both numbers were entered; gives the exit status.
int input_ended()
{
    report(this_program.early_end);
    return finish_program(1);
}

} // namespace

int main(int argc, char* argv[])
try {
    start_program(argc, argv, this_program);
    start_trace();
    // Static, so that the rings, never freed, stay reachable after main returns: a leak
    // checker that looks then, as a learner's -fsanitize=address build does, finds no leak.
    static plist* list1;
    static plist* list2;
    static plist* list3;
    const watched_ring ring1{"list1", &list1};
    const watched_ring ring2{"list2", &list2};
    const watched_ring ring3{"list3", &list3};
    clrscr();
    TRACE_PHASE("main(): the rings of the two numbers and of their sum");
    header(&list1);
    header(&list2);
    TRACE("header(&list1); header(&list2)");
    std::cout << "\n  enter first number(-1) to End:\n";
    TRACE_PHASE("enter(&list1): the blocks of the first number, appended as typed");
    if (!enter(&list1))
        return input_ended();
    std::cout << "\n  enter second number(-1) to End:\n";
    TRACE_PHASE("enter(&list2): the blocks of the second number, appended as typed");
    if (!enter(&list2))
        return input_ended();
    TRACE_PHASE("main(): the ring of the sum");
    header(&list3);
    TRACE("header(&list3)");
    add(&list1, &list2, &list3);
    print(&list3);
    getch();
    return finish_program(0);
} catch (...) {
    return report_failure();
}
