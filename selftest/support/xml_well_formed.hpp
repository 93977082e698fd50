// A strict check that a document is well-formed XML 1.0 in UTF-8, for the
// tests of the JUnit report: one that compiles into every build, the Windows
// build included, where no XML library can be linked and no Linux program
// started. It checks the document's form only (no schema, no namespaces) and
// answers the first fault it finds. A document type declaration is refused as
// unsupported: the documents checked here never have one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace golden::selftest {

struct XmlFault {
    std::size_t offset = 0;  // the byte of the document where the fault is
    std::string reason;
};

// Nothing when `document` is well-formed; otherwise where and why it is not.
[[nodiscard]] std::optional<XmlFault> find_xml_fault(std::string_view document);

}  // namespace golden::selftest
