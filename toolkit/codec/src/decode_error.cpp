// The one-line text of a decode problem, as the viewer and tarvex-convert show it after the
// status text. (Built by appends only: g++ 12 at -O3 warns falsely about "literal" + string.)
#include "dcm/codec/decode_error.h"

#include <cstdio>
#include <string>

namespace dcm {
namespace {

class Text {
public:
    Text& operator<<(const char* s) {
        out_ += s;
        return *this;
    }
    Text& operator<<(const std::string& s) {
        out_ += s;
        return *this;
    }
    Text& operator<<(uint64_t n) {
        out_ += std::to_string(n);
        return *this;
    }
    Text& tag(uint32_t tag) {
        char text[16];
        std::snprintf(text, sizeof text, "(%04X,%04X)", tag >> 16, tag & 0xFFFFu);
        out_ += text;
        return *this;
    }
    [[nodiscard]] std::string str() && { return std::move(out_); }

private:
    std::string out_;
};

void At(Text& t, const DecodeError& e) {
    t << "at byte " << e.offset;
    if (e.inflated) {
        t << " of the inflated data set";
    }
}

// "the end of the file", "the end of its item", ...
const char* EndOf(DecodeContainer c) {
    switch (c) {
        case DecodeContainer::File:
            return "the end of the file";
        case DecodeContainer::InflatedDataSet:
            return "the end of the inflated data set";
        case DecodeContainer::Item:
            return "the end of its item";
        case DecodeContainer::Sequence:
            return "the end of its sequence";
        case DecodeContainer::Data:
            break;
    }
    return "the end of the data";
}

// "the file ends", "the enclosing item ends", ...
const char* Ends(DecodeContainer c) {
    switch (c) {
        case DecodeContainer::File:
            return "the file ends";
        case DecodeContainer::InflatedDataSet:
            return "the inflated data set ends";
        case DecodeContainer::Item:
            return "the enclosing item ends";
        case DecodeContainer::Sequence:
            return "the enclosing sequence ends";
        case DecodeContainer::Data:
            break;
    }
    return "the data end";
}

void Step(Text& t, const DecodePathStep& s) {
    t.tag(s.tag);
    if (s.item != 0) {
        t << " item " << uint64_t{s.item};
    }
}

// " in (0040,A730) item 2 > (0040,A043) item 1" for the first `levels` steps; a long path keeps
// its three outermost and three innermost steps.
void PathSuffix(Text& t, const std::vector<DecodePathStep>& path, std::size_t levels) {
    constexpr std::size_t kEnds = 3;
    for (std::size_t i = 0; i < levels; ++i) {
        t << (i == 0 ? " in " : " > ");
        if (levels > 2 * kEnds + 1 && i == kEnds) {
            t << "... (" << uint64_t{levels - 2 * kEnds} << " levels)";
            i = levels - kEnds - 1;
            continue;
        }
        Step(t, path[i]);
    }
}

// " runs past the end of the file (30 bytes declared, 21 left)"
void RunsPast(Text& t, const DecodeError& e) {
    t << " runs past " << EndOf(e.container) << " (" << e.declared << " bytes declared, "
      << e.available << " left)";
}

}  // namespace

std::string DescribeDecodeError(const DecodeError& e) {
    const std::vector<DecodePathStep>& path = e.path;
    std::size_t levels = path.size();
    // The innermost step, when the problem names it itself ("item 3 of (0040,A730)").
    const bool innerItem = levels > 0 && path.back().item != 0;
    Text t;
    switch (e.problem) {
        case DecodeProblem::None:
            return {};
        case DecodeProblem::NoList:
            return "no element list to decode into";
        case DecodeProblem::CannotOpen:
            t << "cannot open the file (" << e.note << ")";
            return std::move(t).str();
        case DecodeProblem::TooShort:
            t << "the file is only " << e.available << " bytes long, too short to be a DICOM file";
            return std::move(t).str();
        case DecodeProblem::NoData:
            return "there are no data to decode";
        case DecodeProblem::NoDataSet:
            return "the file holds no data set";
        case DecodeProblem::UnknownTransferSyntax:
            t << "the transfer syntax \"" << e.note
              << "\" named in (0002,0010) is not one this reader knows";
            return std::move(t).str();
        case DecodeProblem::InflateCorrupt:
            t << "the deflated data set is corrupt after " << e.offset << " inflated bytes ("
              << e.note << ")";
            return std::move(t).str();
        case DecodeProblem::InflateTooLarge:
            t << "the deflated data set inflates to more than " << (e.declared >> 20) << " MiB";
            return std::move(t).str();
        case DecodeProblem::DeflateCut:
            t << "the deflated data set is cut off after " << e.offset << " inflated bytes";
            return std::move(t).str();
        case DecodeProblem::HeaderCut:
            if (e.hasTag) {
                t << "the header of ";
                t.tag(e.tag) << " ";
                At(t, e);
                t << " is cut off by " << EndOf(e.container);
            } else {
                t << Ends(e.container) << " inside an element header ";
                At(t, e);
            }
            t << " (" << e.available << " of " << e.declared << " bytes)";
            break;
        case DecodeProblem::ValuePastEnd:
            t << "value of ";
            t.tag(e.tag) << " ";
            At(t, e);
            RunsPast(t, e);
            break;
        case DecodeProblem::ItemPastEnd:
            if (innerItem) {
                t << "item " << uint64_t{path.back().item} << " of ";
                t.tag(path.back().tag);
                --levels;
            } else {
                t << "item";
            }
            t << " ";
            At(t, e);
            RunsPast(t, e);
            break;
        case DecodeProblem::SequencePastEnd:
            t << "sequence ";
            t.tag(e.tag) << " ";
            At(t, e);
            RunsPast(t, e);
            break;
        case DecodeProblem::Unterminated:
            t << Ends(e.container) << " ";
            At(t, e);
            t << " inside ";
            if (innerItem) {
                t << "item " << uint64_t{path.back().item} << " of ";
                t.tag(path.back().tag) << ", before its item delimitation";
                --levels;
            } else if (levels > 0) {
                t.tag(path.back().tag) << ", before its sequence delimitation";
                --levels;
            } else {
                t << "an undefined-length value, before its delimitation";
            }
            break;
        case DecodeProblem::FragmentsUnended:
            t << Ends(e.container) << " ";
            At(t, e);
            t << " inside the fragments of ";
            t.tag(e.tag) << ", before their sequence delimitation";
            if (levels > 0 && path.back().tag == e.tag) {
                --levels;
            }
            break;
        case DecodeProblem::UndefinedFragment:
            t << "a fragment of ";
            t.tag(e.tag) << " ";
            At(t, e);
            t << " has no defined length";
            if (levels > 0 && path.back().tag == e.tag) {
                --levels;
            }
            break;
        case DecodeProblem::NotAnItem:
            t.tag(e.tag) << " ";
            At(t, e);
            t << " is neither an item nor a delimiter";
            break;
        case DecodeProblem::TooDeep:
            t << "sequences nest deeper than " << e.declared << " levels ";
            At(t, e);
            levels = 0;
            break;
        case DecodeProblem::OutOfMemory:
            t << "not enough memory for ";
            if (e.hasTag) {
                t << "the value of ";
                t.tag(e.tag) << " ";
                At(t, e);
            } else {
                t << "reading";
            }
            t << " (" << e.declared << " bytes)";
            break;
        case DecodeProblem::ListRefused:
            t << "the element list refused ";
            t.tag(e.tag) << " ";
            At(t, e);
            break;
    }
    PathSuffix(t, path, levels);
    return std::move(t).str();
}

}  // namespace dcm
