#include "file_views.h"

#include "command_line.h"
#include "embedded_files.h"
#include "json_view.h"
#include "program.h"
#include "view.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

embedded_files program_sources;

namespace {

// "FILE: reason", as the report of a file that failed gives it.
std::string problem_with(const char* path, int error)
{
    return std::string(path) + ": " + std::strerror(error);
}

class file_view : public trace_view {
public:
    enum class form { json, page };

    file_view(const char* path, form written_as) : path_(path), form_(written_as)
    {
        descriptor_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ < 0) {
            report(problem_with(path, errno).c_str());
            std::exit(2);
        }
    }

    file_view(const file_view&) = delete;
    file_view& operator=(const file_view&) = delete;
    ~file_view() override
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }

    void run_ended(const trace_record& record, bool failed) override
    {
        const std::string text = form_ == form::json ? trace_as_json(record)
                                                     : trace_as_page(record, page_template, program_sources);
        const int error = write_all(text);
        const int closing = close(descriptor_) == 0 ? 0 : errno;
        descriptor_ = -1;
        // After a failure reported, its report stays the last line on standard error; the
        // status is 1 already.
        if ((error != 0 || closing != 0) && !failed) {
            report(problem_with(path_, error != 0 ? error : closing).c_str());
            mark_output_lost();
        }
    }

private:
    // Gives 0, or errno of the write that failed.
    int write_all(const std::string& text) const
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = write(descriptor_, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : ENOSPC;
            done += static_cast<std::size_t>(written);
        }
        return 0;
    }

    const char* path_;
    form form_;
    int descriptor_ = -1;
};

} // namespace

void add_file_views()
{
    if (requested_trace_json != nullptr)
        add_trace_view(std::make_unique<file_view>(requested_trace_json, file_view::form::json));
    if (requested_trace_html != nullptr)
        add_trace_view(std::make_unique<file_view>(requested_trace_html, file_view::form::page));
}
