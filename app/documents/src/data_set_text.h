// Text values of one data set in UTF-8, decoded by its Specific Character Set.
#pragma once

#include <string>
#include <string_view>

#include "dcm/dataset_view.h"
#include "dicomtext/charset.h"

namespace tarvex::documents {

class DataSetText {
public:
    explicit DataSetText(const dcm::DataSetView& set)
        : m_charset(dicomtext::Charset::fromValue(set.text(0x00080005))) {}

    std::string operator()(std::string_view value, dicomtext::TextKind kind) {
        std::string out;
        m_decoder.decode(m_charset, value.substr(0, value.find('\0')), kind, out);
        return out;
    }

private:
    dicomtext::Charset m_charset;
    dicomtext::TextDecoder m_decoder{dicomtext::Repertoire::Any};
};

}  // namespace tarvex::documents
