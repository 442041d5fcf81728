// The classes of characters in the expressions of the five stack converters.
#pragma once

// The five operators: '*', '+', '-', '/' and '$'.
inline bool is_operator(signed char c) { return c == '*' || c == '+' || c == '-' || c == '/' || c == '$'; }

// An operand is one of the nine digits '0' to '8': '9' is not one. Characters are signed,
// so codes 128 to 255 are negative here and fall outside both classes.
inline bool is_operand(signed char c) { return c > '/' && c < '9'; }
