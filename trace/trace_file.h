// The file that --trace-json=FILE or --trace-html=FILE names, checked as the program starts
// and written once, whole, as the run ends:
//
//   trace_file page(requested_trace_html); // cannot be written: "PROG: FILE: reason", status 2
//   ... the dialogue ...
//   page.write_whole(text, true);           // fails: "PROG: FILE: reason", status 1
//
// A regular FILE, or one not there yet, is written as a temporary file in its folder and
// renamed over it once whole, so that FILE is either the new record or as it was. The new
// file has FILE's permission bits, or for a new one 0666 less the umask. A symbolic link is
// followed and its target replaced, never the link. A file that standard output or
// standard error writes already (compared by device and inode: /dev/stdout, a file both
// name, a pipe), and "-" for standard output, is not opened again: the record goes
// through that stream, after all that the stream holds, as its next bytes, so that the
// file ends as a pipe would, the dialogue (or the trace, or a message), then the record.
// Anything else, a device such as /dev/null or a FIFO, is opened at the start and written
// in place. A FIFO that no process reads is refused at the start: its open would wait for
// a reader before the first prompt, with no word why.
//
// No descriptor that a trace file opens is 0, 1 or 2, so a standard stream that was
// closed stays closed and fails as it would without the option. A write that fails ends nothing by a
// signal (SIGPIPE, SIGXFSZ), and one of the signals that end a program, arriving while the
// temporary file stands, waits until it is renamed or removed.
#pragma once

#include <string>

#include <sys/types.h>

class trace_file {
public:
    explicit trace_file(const char* name);
    ~trace_file();
    trace_file(const trace_file&) = delete;
    trace_file& operator=(const trace_file&) = delete;

    // Writes `text` as the file's whole content. A failure is reported, and the exit status
    // becomes 1, when `report_failure`; otherwise it is left unsaid, as when a failure that
    // the program met already stands as the last line on standard error. Gives whether all
    // of it was written.
    bool write_whole(const std::string& text, bool report_failure);

private:
    std::string name_;         // as the command line gave it, for the messages
    std::string replaced_;     // the file that the rename replaces; empty when written in place
    mode_t mode_ = 0;          // the permission bits of the file that replaces it
    int descriptor_ = -1;      // the file written in place, open from the start
    int standard_stream_ = -1; // STDOUT_FILENO or STDERR_FILENO, when the record goes there
};

// Ends the program with status 2 when `json` and `html` name one file, however spelt (a
// link, a second path, a name not there yet in the same folder): "PROG: --trace-json and
// --trace-html name the same file".
void refuse_one_file_for_both(const char* json, const char* html);
