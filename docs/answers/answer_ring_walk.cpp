// answer_ring_walk: enters a number block by block as numring does, then walks its ring
// both ways, and checks the two things numring keeps but never reads: the `right` links
// and the count in the header.
//
//   $ printf '1 999 -1\n' | answer_ring_walk
//   right from the header: 1 999
//   left from the header: 999 1
//   count 2, blocks met 2, every link matched
//
// Going right meets the blocks in the order they were typed, most significant first;
// going left, the order numring's add walks, least significant first.

#include "ring.h"

#include <cstdint>
#include <iostream>

namespace {

// numring's header and makelist.
void header(plist** list)
{
    plist* const head = new plist{nullptr, 0, nullptr};
    head->left = head;
    head->right = head;
    *list = head;
}

void makelist(plist** list, std::int16_t number)
{
    plist* const head = *list;
    head->num = static_cast<std::int16_t>(head->num + 1);
    plist* const help = new plist{head->left, number, head};
    head->left->right = help;
    head->left = help;
}

// Blocks up to -1 or the end of the input. Unlike numring this refuses nothing.
void enter(plist** list)
{
    std::int16_t number;
    while (std::cin >> number && number != -1)
        makelist(list, number);
}

// The answer, first half: the walk to the right, which numring never makes.
void print_right(plist* head)
{
    std::cout << "right from the header:";
    for (plist* h = head->right; h != head; h = h->right)
        std::cout << ' ' << h->num;
    std::cout << '\n';
}

void print_left(plist* head)
{
    std::cout << "left from the header:";
    for (plist* h = head->left; h != head; h = h->left)
        std::cout << ' ' << h->num;
    std::cout << '\n';
}

// The answer, second half: a check of the invariant. Going right, every node must be its
// right neighbour's left one and its left neighbour's right one, and the walk must meet
// as many blocks as the header counts.
void check(plist* head)
{
    int met = 0;
    bool matched = true;
    plist* h = head;
    do {
        matched = matched && h->right->left == h && h->left->right == h;
        if (h != head)
            ++met;
        h = h->right;
    } while (h != head);
    std::cout << "count " << head->num << ", blocks met " << met << ", "
              << (matched ? "every link matched" : "a link is broken") << '\n';
}

} // namespace

int main()
{
    plist* list1;
    header(&list1);
    enter(&list1);
    print_right(list1);
    print_left(list1);
    check(list1);
    return 0;
}
