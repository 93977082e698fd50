// The known exception: the listing still includes the report.
#include "runner/report/report_formatter.hpp"
