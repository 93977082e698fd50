// OutputColours: escape sequences with which a case may colour text that it
// writes, so that the text matches the report its output appears in. run_suite
// sets them before any case starts: the report terminal's own sequences when
// the report is coloured, all empty otherwise (and outside a run).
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

// The colours of the present run; safe to call from any thread.
OutputColours output_colours();

// Called by run_suite before it starts any case.
void set_output_colours(OutputColours colours);

}  // namespace golden
