// The trace on standard error, as --trace and --step show it: a line for each phase and
// for each step shown, and with --step a key awaited after each step.
#pragma once

#include "view.h"

#include <memory>

std::unique_ptr<trace_view> make_terminal_view(bool stepping);
