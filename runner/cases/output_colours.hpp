// OutputColours: escape sequences with which a case may colour text that it
// writes, so that the text matches the report its output appears in. The run
// decides them once, with the report's colours, and hands them to each case
// it runs: the report terminal's own sequences when the report is coloured
// with them, all empty otherwise (and outside a case).
#pragma once

#include <string>

namespace golden {

struct OutputColours {
    std::string red;
    std::string green;
    std::string yellow;
    std::string cyan;
    std::string reset;

    // Whether colouring is on; when off, every sequence is empty.
    bool on() const { return !reset.empty(); }
};

// The colours of the case running on the calling thread.
OutputColours output_colours();

// Gives the calling thread the colours of the case it runs, for as long as
// the scope lives.
class CaseColoursScope {
public:
    explicit CaseColoursScope(const OutputColours& colours);
    ~CaseColoursScope();
    CaseColoursScope(const CaseColoursScope&) = delete;
    CaseColoursScope& operator=(const CaseColoursScope&) = delete;

private:
    const OutputColours* previous_;
};

}  // namespace golden
