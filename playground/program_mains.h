// The eight programs' mains and sources, each in the namespace of its program: the
// playground's build puts each program's source in one (numchain::main), so that the eight
// stand side by side in one module, and builds in its sources for the trace
// (numchain::sources, made by trace/page/embed.cmake).
#pragma once

#include "embedded_files.h"

namespace numchain {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace numchain
namespace numring {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace numring
namespace rpnsplit {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace rpnsplit
namespace pntoalg {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace pntoalg
namespace rpntoalg {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace rpntoalg
namespace flatrpn {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace flatrpn
namespace algtopn {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace algtopn
namespace algtorpn {
int main(int argc, char* argv[]);
extern const embedded_files sources;
} // namespace algtorpn
