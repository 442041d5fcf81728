// The one main of the playground's module: runs the program that its first argument
// names, with the arguments that follow, as if that program had been started alone.
//
//   playground numring --trace-json=/trace.json
//
// The page's worker puts what the learner typed in the file /input of the module's memory
// file system, and reads what the program wrote from /output and /errors once it has
// ended: standard input, output and error are those files here, so that the program reads
// and writes them as it would a pipe, byte for byte.
#include "program_mains.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const struct {
    const char* name;
    int (*main)(int, char*[]);
    const embedded_files& sources;
} programs[] = {
    {"numchain", numchain::main, numchain::sources}, {"numring", numring::main, numring::sources},
    {"rpnsplit", rpnsplit::main, rpnsplit::sources}, {"pntoalg", pntoalg::main, pntoalg::sources},
    {"rpntoalg", rpntoalg::main, rpntoalg::sources}, {"flatrpn", flatrpn::main, flatrpn::sources},
    {"algtopn", algtopn::main, algtopn::sources},    {"algtorpn", algtorpn::main, algtorpn::sources},
};

// Puts the file at `path` in the place of the standard stream `descriptor`.
bool stream_from_file(int descriptor, const char* path, int flags)
{
    const int file = open(path, flags, 0666);
    if (file < 0)
        return false;
    const bool moved = dup2(file, descriptor) == descriptor;
    close(file);
    return moved;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    // Emscripten starts a module with the umask 0777, under which a file the program makes
    // (the trace's) could not be read back; a shell gives a program 022.
    umask(022);
    if (!stream_from_file(STDIN_FILENO, "/input", O_RDONLY) ||
        !stream_from_file(STDOUT_FILENO, "/output", O_WRONLY | O_CREAT | O_TRUNC) ||
        !stream_from_file(STDERR_FILENO, "/errors", O_WRONLY | O_CREAT | O_TRUNC))
        return 2;
    for (const auto& program : programs) {
        if (std::strcmp(argv[1], program.name) == 0) {
            program_sources = program.sources; // as the native program's build fills them in
            return program.main(argc - 1, argv + 1);
        }
    }
    return 2;
}
