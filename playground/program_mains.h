// The eight programs' mains, each in the namespace of its program: the playground's build
// puts each program's source in one (numchain::main), so that the eight stand side by side
// in one module.
#pragma once

namespace numchain {
int main(int argc, char* argv[]);
}
namespace numring {
int main(int argc, char* argv[]);
}
namespace rpnsplit {
int main(int argc, char* argv[]);
}
namespace pntoalg {
int main(int argc, char* argv[]);
}
namespace rpntoalg {
int main(int argc, char* argv[]);
}
namespace flatrpn {
int main(int argc, char* argv[]);
}
namespace algtopn {
int main(int argc, char* argv[]);
}
namespace algtorpn {
int main(int argc, char* argv[]);
}
