// Descriptors of cases declared with the case markers.
#include "runner/cases/case_markers.hpp"

#include <algorithm>

namespace golden {

CaseDescriptor describe_case(const CaseSite& site, std::string source_path, CaseKind kind) {
    CaseDescriptor descriptor;
    descriptor.name = std::string(site.name);
    descriptor.source_path = std::move(source_path);
    descriptor.start_line = site.line;
    descriptor.start_col = site.name_column;
    descriptor.end_line = site.line;
    descriptor.end_col = site.name_column + site.name.size();
    descriptor.kind = kind;
    if (site.bench_fn != nullptr) descriptor.case_fn = site.bench_fn;
    else descriptor.case_fn = site.case_fn;
    return descriptor;
}

std::vector<CaseDescriptor> marked_registry(std::span<const CaseSite> sites, const std::string& source_path,
                                            CaseKind kind) {
    std::vector<CaseDescriptor> registry;
    registry.reserve(sites.size());
    for (const CaseSite& site : sites) registry.push_back(describe_case(site, source_path, kind));
    std::sort(registry.begin(), registry.end(),
              [](const CaseDescriptor& a, const CaseDescriptor& b) { return a.name < b.name; });
    return registry;
}

namespace {

struct ProgramSite {
    CaseSite site;
    std::string_view source_path;
};

// Filled while the program's namespace-scope objects are initialised, in
// whatever order the files come; a function's own static is made on first
// use, so no marker can come before it.
std::vector<ProgramSite>& program_sites() {
    static std::vector<ProgramSite> sites;
    return sites;
}

}  // namespace

void register_program_site(const CaseSite& site, std::string_view source_path) {
    program_sites().push_back(ProgramSite{site, source_path});
}

std::vector<CaseDescriptor> program_registry(CaseKind kind) {
    std::vector<CaseDescriptor> registry;
    registry.reserve(program_sites().size());
    for (const ProgramSite& entry : program_sites()) {
        registry.push_back(describe_case(entry.site, std::string(entry.source_path), kind));
    }
    std::stable_sort(registry.begin(), registry.end(),
                     [](const CaseDescriptor& a, const CaseDescriptor& b) { return a.name < b.name; });
    return registry;
}

}  // namespace golden
