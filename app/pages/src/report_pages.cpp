#include "pages/report_pages.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "item_runs.h"
#include "page_assembly.h"
#include "pages/report_file.h"
#include "render/memory_budget.h"
#include "xmlconv/report_builder.h"

#include <sched.h>
#include <unistd.h>

namespace tarvex::pages {

namespace {

constexpr const char* kConversionFailed = "cannot convert elemlist to xml file - ";

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

render::StylesheetParams withParams(render::StylesheetParams params,
                                    render::StylesheetParams more) {
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

PageOutcome conversionFailure(const std::string& detail) {
    PageOutcome outcome;
    outcome.conversionFailed = true;
    outcome.message = kConversionFailed + detail;
    return outcome;
}

PageOutcome outOfMemory() {
    return conversionFailure("DCMXMLConv - out of memory\n");
}

// Inside a catch block: the outcome for the exception in flight. Nothing a step throws may
// escape the page maker or read as a page made.
PageOutcome failureInFlight() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (const std::exception& e) {
        PageOutcome outcome;
        outcome.message = std::string("The report page could not be made: ") + e.what() + "\n";
        return outcome;
    } catch (...) {
        PageOutcome outcome;
        outcome.message = "The report page could not be made\n";
        return outcome;
    }
}

// A document from the builder, built under the transforms' memory budget: nullopt and the
// failure when it would not fit or libxml2 ran out of memory.
template <typename Build>
xmlconv::XmlDocPtr buildWithin(const PageRequest& request, xmlconv::ReportBuilder& builder,
                               Build build, std::optional<PageOutcome>& failure) {
    xmlconv::XmlDocPtr doc;
    bool exceeded = false;
    {
        const render::MemoryBudget budget(request.limits.maxMemoryBytes);
        doc = build();
        exceeded = budget.exceeded();
    }
    if (exceeded) {
        failure = conversionFailure("DCMXMLConv - the report needs more than " +
                                    std::to_string(request.limits.maxMemoryBytes >> 20) +
                                    " MiB of memory\n");
        doc.reset();
    } else if (!doc || !builder.complete()) {
        failure = outOfMemory();
        doc.reset();
    }
    return doc;
}

PageOutcome transformFailure(const render::RenderResult& result) {
    PageOutcome outcome;
    outcome.message = result.errors;
    return outcome;
}

// The whole report in one transform.
PageOutcome makeWhole(xmlconv::ReportBuilder& builder, const PageRequest& request,
                      const PieceSink& sink) {
    std::optional<PageOutcome> failure;
    const xmlconv::XmlDocPtr doc = buildWithin(
        request, builder, [&] { return builder.whole(); }, failure);
    if (!doc) {
        return *failure;
    }
    if (!request.xmlPath.empty() && !xmlconv::writeReportFile(doc.get(), request.xmlPath)) {
        return conversionFailure("Failed to save DOM to file: " + request.xmlPath + "\n");
    }
    const render::RenderResult page = render::renderDocument(
        *doc, request.stylesheetPath, request.limits, request.params, render::ResultForm::Document);
    if (!page.ok) {
        return transformFailure(page);
    }
    sink(page.html);
    PageOutcome outcome;
    outcome.ok = true;
    return outcome;
}

// Runs transformed on worker threads and handed on in their order. The thread that builds the
// runs also hands the finished ones to the sink; at most `window` runs are built and not yet
// handed on, which bounds the memory a large report takes.
class RunPipeline {
public:
    RunPipeline(const PageRequest& request, int workers)
        : request_(request), window_(static_cast<std::size_t>(workers) + 1) {
        for (int i = 0; i < workers; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~RunPipeline() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    RunPipeline(const RunPipeline&) = delete;
    RunPipeline& operator=(const RunPipeline&) = delete;

    // Queues a run for its transform, first handing on what is done while the window is full.
    // false once a transform failed.
    bool add(xmlconv::XmlDocPtr doc, std::size_t firstItem, const PieceSink& sink) {
        std::unique_lock lock(mutex_);
        handOn(lock, sink, false);
        while (!failed_ && next_ + window_ <= done_.size()) {
            handOn(lock, sink, true);
        }
        if (failed_) {
            return false;
        }
        done_.emplace_back();
        pending_.push_back(Job{done_.size() - 1, firstItem, std::move(doc)});
        lock.unlock();
        wake_.notify_one();
        return true;
    }

    // Hands on every run; the failure of the first run that failed, if any.
    std::optional<render::RenderResult> finish(const PieceSink& sink) {
        std::unique_lock lock(mutex_);
        while (!failed_ && next_ < done_.size()) {
            handOn(lock, sink, true);
        }
        return failure_;
    }

private:
    struct Job {
        std::size_t index;
        std::size_t firstItem;
        xmlconv::XmlDocPtr doc;
    };

    // Gives the sink the runs that are done in order (outside the lock); waits for the next one
    // when wait is set and none is done.
    void handOn(std::unique_lock<std::mutex>& lock, const PieceSink& sink, bool wait) {
        if (next_ >= done_.size()) {
            return;
        }
        if (wait && !done_[next_]) {
            handed_.wait(lock, [&] { return failed_ || done_[next_].has_value(); });
        }
        while (!failed_ && next_ < done_.size() && done_[next_]) {
            std::string piece = std::move(*done_[next_]);
            done_[next_].reset();
            ++next_;
            lock.unlock();
            sink(piece);
            lock.lock();
        }
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return closing_ || !pending_.empty(); });
            if (pending_.empty()) {
                return;
            }
            Job job = std::move(pending_.front());
            pending_.pop_front();
            const bool skip = failed_;
            lock.unlock();
            if (skip) {
                continue;
            }
            render::RenderResult page;
            try {
                page = render::renderDocument(
                    *job.doc, request_.stylesheetPath, request_.limits,
                    withParams(request_.params, {{"report-part", "items"},
                                                 {"first-item", std::to_string(job.firstItem)}}),
                    render::ResultForm::Nodes);
            } catch (const std::bad_alloc&) {
                page = render::RenderResult{};
                page.errors = "Out of memory while laying out the report\n";
            } catch (...) {
                // A worker thread must not end by an exception: the failure stops the page.
                page = render::RenderResult{};
                page.errors = failureInFlight().message;
            }
            job.doc.reset();
            lock.lock();
            if (!page.ok) {
                if (!failed_) {
                    failed_ = true;
                    failure_ = std::move(page);
                }
            } else {
                done_[job.index] = std::move(page.html);
            }
            lock.unlock();
            handed_.notify_all();
        }
    }

    const PageRequest& request_;
    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable wake_;    // a job is queued, or the pipeline closes
    std::condition_variable handed_;  // a run is done, or one failed
    std::deque<Job> pending_;
    std::vector<std::optional<std::string>> done_;  // by run; emptied once handed on
    std::size_t next_ = 0;                          // the next run to hand on
    bool failed_ = false;
    bool closing_ = false;
    std::optional<render::RenderResult> failure_;
    std::vector<std::thread> threads_;
};

// The frame's parameters. Told whether the report holds measurement groups, the frame puts the
// table above the items (or leaves it out) at once, and the items flow as each run is done;
// unsure, it holds the table back until every run has said whether it has rows.
render::StylesheetParams frameParams(const RunPlan& plan) {
    render::StylesheetParams params{{"report-part", "frame"}};
    if (plan.measurementGroups != Presence::Unsure) {
        params.emplace_back("has-measurement-groups",
                            plan.measurementGroups == Presence::Some ? "yes" : "no");
    }
    return params;
}

// The report in parts; nullopt when the stylesheet gave its frame without the marker (the
// caller then makes it whole; nothing was handed on).
std::optional<PageOutcome> makeInParts(xmlconv::ReportBuilder& builder, const RunPlan& plan,
                                       const PageRequest& request, const PieceSink& sink) {
    std::optional<PageOutcome> failure;
    const xmlconv::XmlDocPtr frame = buildWithin(
        request, builder,
        [&] {
            return builder.frame([](std::string_view relationship) {
                return frameKeepsWhole(relationship.data(), relationship.size());
            });
        },
        failure);
    if (!frame) {
        return *failure;
    }
    std::optional<xmlconv::PartsFileWriter> file;
    if (!request.xmlPath.empty()) {
        file.emplace(request.xmlPath);
        file->begin(frame.get());
    }
    const render::RenderResult page =
        render::renderDocument(*frame, request.stylesheetPath, request.limits,
                               withParams(request.params, frameParams(plan)),
                               render::ResultForm::Document);
    if (!page.ok) {
        return transformFailure(page);
    }
    if (!PageAssembly::framesItems(page.html)) {
        return std::nullopt;
    }
    PageAssembly assembly(page.html, plan.runs.size(), sink);
    const PieceSink toAssembly = [&assembly](std::string_view part) { assembly.add(part); };
    const int workers = request.workers > 0 ? request.workers : usableCores();
    std::optional<render::RenderResult> transformFailed;
    {
        RunPipeline pipeline(request, std::max(workers, 1));
        for (const ItemRun& run : plan.runs) {
            if (request.proceed && !request.proceed()) {
                PageOutcome stopped;
                stopped.stopped = true;
                return stopped;
            }
            xmlconv::XmlDocPtr items = buildWithin(
                request, builder, [&] { return builder.contentItems(run.first, run.count); },
                failure);
            if (!items) {
                return *failure;
            }
            if (file) {
                file->add(items.get());
            }
            if (!pipeline.add(std::move(items), run.first + 1, toAssembly)) {
                break;
            }
        }
        transformFailed = pipeline.finish(toAssembly);
    }
    if (transformFailed) {
        return transformFailure(*transformFailed);
    }
    if (file && !file->finish()) {
        return conversionFailure("Failed to save DOM to file: " + request.xmlPath + "\n");
    }
    assembly.finish();
    PageOutcome outcome;
    outcome.ok = true;
    outcome.inParts = true;
    return outcome;
}

PageOutcome makePageOrThrow(DCMHandle* list, const PageRequest& request, const PieceSink& sink) {
    // Planned before the builder takes the elements out of the list.
    const RunPlan plan = planRuns(list, request.firstRunItems, request.runItems);
    const bool parts =
        plan.contentItems >= request.partsFrom && !plan.mustBeWhole && plan.runs.size() > 1;
    xmlconv::BuildOptions options;
    options.indentation =
        !request.xmlPath.empty() || !render::stripsAllWhiteSpace(request.stylesheetPath);
    options.incomplete = request.incomplete;
    xmlconv::ReportBuilder builder(list, options);
    if (!builder.ok()) {
        return conversionFailure(builder.messages());
    }
    if (parts) {
        if (std::optional<PageOutcome> outcome = makeInParts(builder, plan, request, sink)) {
            return *outcome;
        }
    }
    return makeWhole(builder, request, sink);
}

}  // namespace

PageOutcome makePage(DCMHandle* list, const PageRequest& request, const PieceSink& sink) {
    try {
        return makePageOrThrow(list, request, sink);
    } catch (...) {
        return failureInFlight();
    }
}

namespace {

PageOutcome makePageOfReportOrThrow(ReportFile& file, const PageRequest& request,
                                    const PieceSink& sink) {
    if (!file.ok()) {
        PageOutcome outcome;
        outcome.conversionFailed = true;
        outcome.message = file.message();
        return outcome;
    }
    if (!file.incomplete()) {
        return makePage(file.list(), request, sink);
    }
    PageRequest marked = request;
    marked.incomplete = file.incomplete();
    PageOutcome outcome = makePage(file.list(), marked, sink);
    if (outcome.ok) {
        outcome.incomplete = true;
        outcome.message = file.message();
    }
    return outcome;
}

}  // namespace

PageOutcome makePageOfFile(const std::string& dicomPath, const PageRequest& request,
                           const PieceSink& sink) {
    try {
        ReportFile file(dicomPath);
        return makePageOfReportOrThrow(file, request, sink);
    } catch (...) {
        return failureInFlight();
    }
}

PageOutcome makePageOfReport(ReportFile& file, const PageRequest& request, const PieceSink& sink) {
    try {
        return makePageOfReportOrThrow(file, request, sink);
    } catch (...) {
        return failureInFlight();
    }
}

}  // namespace tarvex::pages
