#include "file_views.h"

#include "command_line.h"
#include "embedded_files.h"
#include "json_view.h"
#include "trace_file.h"
#include "view.h"

#include <memory>
#include <string>

embedded_files program_sources;

namespace {

class file_view : public trace_view {
public:
    enum class form { json, page };

    file_view(const char* path, form written_as) : file_(path), form_(written_as) {}

    void run_ended(const trace_record& record, bool failed) override
    {
        const std::string text = form_ == form::json ? trace_as_json(record)
                                                     : trace_as_page(record, page_template, program_sources);
        // After a failure reported, its report stays the last line on standard error; the
        // status is 1 already.
        file_.write_whole(text, !failed);
    }

private:
    trace_file file_;
    form form_;
};

} // namespace

void add_file_views(std::vector<std::unique_ptr<trace_view>>& views)
{
    if (requested_trace_json != nullptr && requested_trace_html != nullptr)
        refuse_one_file_for_both(requested_trace_json, requested_trace_html);
    if (requested_trace_json != nullptr)
        views.push_back(std::make_unique<file_view>(requested_trace_json, file_view::form::json));
    if (requested_trace_html != nullptr)
        views.push_back(std::make_unique<file_view>(requested_trace_html, file_view::form::page));
}
