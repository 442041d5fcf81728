#include "trace_file.h"

#include "command_line.h"
#include "program.h"
#include "standard_streams.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reports "PROG: NAME: reason" and ends the program before its dialogue, as a usage error.
[[noreturn]] void refuse(const std::string& name, const char* reason)
{
    report(file_name_shown(name).c_str(), reason);
    std::exit(2);
}

// `fd` itself, or when it is a standard stream's (0, 1 or 2, free because that stream was
// closed) a copy above them, `fd` closed. Gives -1 with errno set when there is no room.
int away_from_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// The folder part of `path`, with its last slash; empty for a name in the working folder.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Follows `path` while it names a symbolic link, to the file that a rename must replace.
// Gives 0, or errno.
int follow_links(std::string& path)
{
    for (int links = 0;; ++links) {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return 0;
        if (links == 40) // as many as the system itself follows
            return ELOOP;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) == sizeof target)
            return ENAMETOOLONG;
        const std::string followed(target, static_cast<std::size_t>(length));
        path = followed[0] == '/' ? followed : folder_of(path) + followed;
    }
}

// Creates a new, empty file beside `beside`, its name hidden and unique, and gives its
// descriptor (or -1, errno set); `made` gets its name.
int make_temporary_beside(const std::string& beside, std::string& made)
{
    // Short enough that the name never exceeds what a folder takes for FILE's own.
    const std::string base = beside.substr(folder_of(beside).size()).substr(0, 200);
    made = folder_of(beside) + "." + base + ".XXXXXX";
    return away_from_standard_streams(mkostemp(made.data(), O_CLOEXEC));
}

// The standard stream, STDOUT_FILENO or STDERR_FILENO, that writes `file` already, or -1.
// Such a file takes the record through that stream, as its next bytes: a file opened
// anew would write over what the stream wrote, and a replacement would take the file
// from under it.
int standard_stream_writing(const struct stat& file)
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino)
            return fd;
    }
    return -1;
}

// "-" names standard output, as GNU tools take it.
bool names_standard_output(const std::string& name) { return name == "-"; }

// Gives 0, or errno of the write that failed.
int write_all(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

// Writes out what std::cout holds when `fd` is standard output, so that the record comes
// after it; what goes to standard error is written as it comes. Gives false when that
// fails: the failure is reported as any failed write of standard output, and no record
// follows output that was cut short.
bool what_the_stream_holds_written(int fd)
{
    if (fd != STDOUT_FILENO)
        return true;
    try {
        std::cout.flush();
    } catch (...) {
        report_failure();
        mark_output_lost();
        return false;
    }
    return !output_abandoned();
}

// While one stands, the signals that end a program by default wait, so that none leaves
// a temporary file behind. The one who replaces the file asks, at the last instant before
// the rename, whether one came: then the old file stays and the signal ends the program
// as the guard goes. One that comes as the rename is made finds the run done, and is let
// go: the new file stands, and the program ends with its own status.
class ending_signals_held_back {
public:
    ending_signals_held_back()
    {
        sigemptyset(&held_);
        for (const int signal_number : ending_signals)
            sigaddset(&held_, signal_number);
        sigprocmask(SIG_BLOCK, &held_, &before_);
        sigpending(&pending_before_);
    }
    ~ending_signals_held_back() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    ending_signals_held_back(const ending_signals_held_back&) = delete;
    ending_signals_held_back& operator=(const ending_signals_held_back&) = delete;

    // Whether one came meanwhile that will end the program once let through: an ignored
    // one (nohup) would be dropped then.
    bool one_came() const
    {
        sigset_t pending;
        sigpending(&pending);
        for (const int signal_number : ending_signals) {
            struct sigaction action {};
            sigaction(signal_number, nullptr, &action);
            if (came(pending, signal_number) && action.sa_handler != SIG_IGN)
                return true;
        }
        return false;
    }

    // Takes back each one that came meanwhile. A signal that the caller held back already
    // is the caller's, here as in one_came.
    void let_go() const
    {
        sigset_t pending;
        sigpending(&pending);
        for (const int signal_number : ending_signals) {
            if (!came(pending, signal_number))
                continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal_number);
            const timespec no_wait{0, 0};
            sigtimedwait(&one, nullptr, &no_wait);
        }
    }

private:
    static constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

    bool came(const sigset_t& pending, int signal_number) const
    {
        return sigismember(&pending, signal_number) == 1 &&
               sigismember(&pending_before_, signal_number) == 0 && sigismember(&before_, signal_number) == 0;
    }

    sigset_t held_{};
    sigset_t before_{};
    sigset_t pending_before_{};
};

// Makes the rename itself last, as far as the system lets a program ask: a folder is
// synced as a file is. Some file systems cannot sync a folder; the new file stands all
// the same, so that is not a failure of the run.
void sync_folder_of(const std::string& path)
{
    const std::string folder = folder_of(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Writes `text` into a new file beside `replaced` and renames it over `replaced`. Gives 0,
// or errno of the step that failed, the new file removed. The new file is on the disk
// before its name is, so that after a crash too `replaced` is the old file or the new one
// whole. A signal that ends the program, come before the rename, leaves the old file.
int replace_whole(const std::string& replaced, mode_t mode, const std::string& text)
{
    const ending_signals_held_back held;
    std::string temporary;
    const int fd = make_temporary_beside(replaced, temporary);
    if (fd < 0)
        return errno;
    int error = fchmod(fd, mode) == 0 ? write_all(fd, text) : errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && held.one_came()) {
        unlink(temporary.c_str());
        return 0; // the signal ends the program as `held` goes
    }
    if (error == 0 && rename(temporary.c_str(), replaced.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    held.let_go();
    sync_folder_of(replaced);
    return 0;
}

// What tells one file from another: its device and inode, or for a name not there yet,
// those of its folder and the name in it. `known` is false when neither can be found.
struct file_identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name_in_folder;

    bool operator==(const file_identity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode &&
               name_in_folder == other.name_in_folder;
    }
};

file_identity identity_of(const char* name)
{
    struct stat file {};
    if (names_standard_output(name) ? fstat(STDOUT_FILENO, &file) == 0 : stat(name, &file) == 0)
        return {true, file.st_dev, file.st_ino, ""};
    std::string path = name;
    if (follow_links(path) != 0)
        return {};
    const std::string folder = folder_of(path);
    if (stat(folder.empty() ? "." : folder.c_str(), &file) != 0)
        return {};
    return {true, file.st_dev, file.st_ino, path.substr(folder.size())};
}

} // namespace

trace_file::trace_file(const char* name) : name_(name)
{
    if (names_standard_output(name_)) {
        standard_stream_ = STDOUT_FILENO;
        return;
    }
    struct stat file {};
    const bool there = stat(name, &file) == 0;
    if (!there && errno != ENOENT)
        refuse(name_, std::strerror(errno));
    if (there && (standard_stream_ = standard_stream_writing(file)) >= 0)
        return;
    // A name that cannot be a file's, "" or one ending in a slash, is left for open to refuse.
    const bool replaceable = there ? S_ISREG(file.st_mode) : !name_.empty() && name_.back() != '/';
    if (!replaceable) {
        const bool fifo = there && S_ISFIFO(file.st_mode);
        // A FIFO is opened without waiting, which fails at once if no process reads it.
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (fifo ? O_NONBLOCK : 0), 0666);
        if (fd < 0 && fifo && errno == ENXIO)
            refuse(name_, "no process reads this FIFO; start its reader first");
        descriptor_ = away_from_standard_streams(fd);
        if (descriptor_ < 0)
            refuse(name_, std::strerror(errno));
        if (fifo)
            fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
        return;
    }

    replaced_ = name_;
    if (const int error = follow_links(replaced_))
        refuse(name_, std::strerror(error));
    if (there) {
        mode_ = file.st_mode & 07777;
        // A file that may not be written is not replaced either.
        if (access(replaced_.c_str(), W_OK) != 0)
            refuse(name_, std::strerror(errno));
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode_ = 0666 & ~mask;
    }
    // Whether the folder takes a new file is known only by making one; this one goes at
    // once, and the one that holds the record is made as the run ends.
    std::string probe;
    const int fd = make_temporary_beside(replaced_, probe);
    if (fd < 0)
        refuse(name_, std::strerror(errno));
    close(fd);
    unlink(probe.c_str());
}

trace_file::~trace_file()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool trace_file::write_whole(const std::string& text, bool report_failure)
{
    const write_signals_held_off held;
    int error = 0;
    if (standard_stream_ >= 0) {
        if (!what_the_stream_holds_written(standard_stream_))
            return false;
        error = write_all(standard_stream_, text);
    } else if (replaced_.empty()) {
        error = write_all(descriptor_, text);
        if (close(descriptor_) != 0 && error == 0)
            error = errno;
        descriptor_ = -1;
    } else {
        error = replace_whole(replaced_, mode_, text);
    }
    if (error != 0 && report_failure) {
        report(file_name_shown(name_).c_str(), std::strerror(error));
        mark_output_lost();
    }
    return error == 0;
}

void refuse_one_file_for_both(const char* json, const char* html)
{
    if (identity_of(json) == identity_of(html)) {
        report("--trace-json and --trace-html name the same file");
        std::exit(2);
    }
}
