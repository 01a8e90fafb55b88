// The measurements of a Structured Report as rows of a table: one row per NUM
// content item, in document order, with what a reader needs to use the number
// without the rest of the report.
//
// For each NUM item:
// - position: its place in the content tree, "1" being the document root
//   ("1.2.3" is the third child of the second child of the root);
// - concept path: the concept name meanings from the root down to the item,
//   joined by " > ";
// - concept name meaning, coding scheme and code value (the long or URN code
//   value when there is no short one);
// - the numeric value as written (its DS text), and the unit's meaning, code
//   value (UCUM in a conforming report) and scheme;
// - the meaning of a Numeric Value Qualifier, when there is one;
// - from the item's own children first, else from the children of its
//   measurement group (the nearest enclosing CONTAINER): Tracking Identifier,
//   Tracking Unique Identifier, Finding, Finding Site, Derivation and
//   Measurement Method (the meaning of a coded value, else the text or UID);
// - referenced images: the SOP Instance UID and frame numbers of the IMAGE
//   items the NUM is INFERRED FROM or SELECTED FROM (directly, through a
//   SCOORD's SELECTED FROM image, or through a by-reference item), else of
//   the group's IMAGE items and image regions; several references are
//   separated by ";", the frames of one reference by "\";
// - its Observation DateTime, when present.
// Texts are decoded to UTF-8 by the Specific Character Set in force.
//
// The table is CSV as RFC 4180 has it: UTF-8 without a byte order mark, a
// header row, CRLF after every row, cells that hold a comma, quote, CR or LF
// in double quotes with their quotes doubled. A cell that a spreadsheet would
// read as a formula (one that begins with "=", "+", "-", "@", a tab or a CR)
// gets a leading apostrophe, unless the whole cell is a decimal number
// (optional sign, digits with an optional point, optional exponent): "-2.5"
// and "+3" stay numbers, "=1+1" becomes "'=1+1" and "-x" becomes "'-x".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dcm/dataset_view.h"

namespace exportconv {

struct Measurement {
    std::string position;
    std::string conceptPath;
    std::string conceptMeaning;
    std::string conceptScheme;
    std::string conceptCode;
    std::string value;
    std::string unitMeaning;
    std::string unitCode;
    std::string unitScheme;
    std::string qualifier;
    std::string trackingIdentifier;
    std::string trackingUid;
    std::string finding;
    std::string findingSite;
    std::string derivation;
    std::string method;
    std::string referencedSopInstanceUid;
    std::string referencedFrame;
    std::string observationDateTime;
};

// Calls found once per NUM content item of the report data holds, in document
// order. A data set that is no report calls it never.
void forEachMeasurement(const dcm::DataSetView& data,
                        const std::function<void(const Measurement&)>& found);

// The header row of the table.
void appendMeasurementHeader(std::string& out);

// The rows of one file: its name as given, the SOP Instance UID and every
// measurement.
void appendMeasurementRows(std::string& out, std::string_view file, const dcm::DataSetView& data);

}  // namespace exportconv
