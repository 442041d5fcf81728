// answer_postfix_to_infix: rewrites a postfix expression in infix form by the method the
// textbooks teach, for comparison with rpntoalg.
//
//   $ printf '123*+\n' | answer_postfix_to_infix
//   (1+(2*3))
//
// The line is scanned from left to right. An operand is pushed on a stack of texts; an
// operator takes the two texts on top, the right operand first, and pushes them back as
// one: (left op right). At the end the stack must hold exactly one text, the result.
// Every operand is kept and every operator is parenthesised with its two operands, so
// the text means the same under any ranks of the operators. Operands are the ten digits,
// operators * + - / $, blanks are passed over; any other line is refused.

#include <iostream>
#include <string>
#include <vector>

namespace {

bool is_operator(char c) { return c == '*' || c == '+' || c == '-' || c == '/' || c == '$'; }

bool is_operand(char c) { return c >= '0' && c <= '9'; }

// The infix text of `line`; false when the line is not a postfix expression.
bool to_infix(const std::string& line, std::string& infix)
{
    std::vector<std::string> operands;
    for (const char c : line) {
        if (is_operand(c)) {
            operands.emplace_back(1, c);
        } else if (is_operator(c)) {
            if (operands.size() < 2)
                return false;
            const std::string right = operands.back();
            operands.pop_back();
            operands.back() = "(" + operands.back() + c + right + ")";
        } else if (c != ' ') {
            return false;
        }
    }
    if (operands.size() != 1)
        return false;
    infix = operands.back();
    return true;
}

} // namespace

int main()
{
    std::string line;
    std::getline(std::cin, line);
    std::string infix;
    if (!to_infix(line, infix)) {
        std::cerr << "answer_postfix_to_infix: not a postfix expression: " << line << '\n';
        return 1;
    }
    std::cout << infix << '\n';
    return 0;
}
