// The eight programs' mains, as the playground's build renames them (main=numchain_main
// and so on): each program's source is compiled with this header put before it.
#pragma once

int numchain_main(int argc, char* argv[]);
int numring_main(int argc, char* argv[]);
int rpnsplit_main(int argc, char* argv[]);
int pntoalg_main(int argc, char* argv[]);
int rpntoalg_main(int argc, char* argv[]);
int flatrpn_main(int argc, char* argv[]);
int algtopn_main(int argc, char* argv[]);
int algtorpn_main(int argc, char* argv[]);
