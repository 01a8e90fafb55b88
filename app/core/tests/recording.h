// A report view that records the pages it was asked to show.
#pragma once

#include <string>
#include <vector>

#include "appcore/report_view.h"
#include "testsupport/recording_sink.h"

namespace tarvex::testing {

class RecordingView final : public app::IReportView {
public:
    void navigate(const std::string& path) override { pages.push_back(path); }
    std::vector<std::string> pages;
};

}  // namespace tarvex::testing
