// What the document needs of the window that shows its pages. The Qt view implements it;
// tests record the calls.
#pragma once

#include <string>

namespace tarvex::app {

class IReportView {
public:
    virtual ~IReportView() = default;
    // Shows the file at path (an XML report whose stylesheet instruction the view applies,
    // or any other file as it is).
    virtual void navigate(const std::string& path) = 0;
};

}  // namespace tarvex::app
