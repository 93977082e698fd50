// Text helpers of the JUnit report: CDATA sections that never hold a line
// break, attribute escaping, and the classname/name split of a case name.
#pragma once

#include <string>
#include <string_view>

#include "runner/base/case_descriptor.hpp"

namespace golden {

// `text` as one or more CDATA sections joined by &#xA; for each line feed;
// `]]>` and `<?` are split across sections so no section ends early.
std::string to_cdata(std::string_view text);

// Captured bytes as text that XML 1.0 can hold: ill-formed UTF-8, the C0
// controls other than tab, line feed and carriage return (a colour escape,
// say) and the non-characters U+FFFE and U+FFFF become U+FFFD, since no CDATA
// section or reference can carry them.
std::string xml_character_data(std::string_view bytes);

// `text` made safe inside a double-quoted XML attribute on a single line:
// & < > " become entity references, line feed, carriage return and tab
// become character references (&#xA; &#xD; &#x9;), the other control
// characters that XML 1.0 forbids, U+FFFE, U+FFFF and ill-formed UTF-8
// become U+FFFD.
// Letters, digits and underscores pass unchanged.
std::string xml_attribute_escape(std::string_view text);

struct ClassAndName {
    std::string classname;
    std::string name;
};

// The classname word for a unit case whose name has no "::" scope.
inline constexpr std::string_view top_level_class_name = "root";
// The classname for a documentation case whose name does not hold exactly one
// " - " (the name is then kept whole).
inline constexpr std::string_view unsplit_documentation_class_name = "documentation";

// The JUnit classname and name of a case, by its kind:
//   integration    "integration" and the whole name
//   unit           the name's "::" scopes but the last, and the last scope;
//                  top_level_class_name when there is no "::"
//   documentation  the trimmed parts before and after " - "
//   unknown        "unknown" and the whole name
ClassAndName split_class_name(const CaseDescriptor& desc);

}  // namespace golden
