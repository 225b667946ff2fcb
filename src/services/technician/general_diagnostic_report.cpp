#include "services/technician/general_diagnostic_report.h"

#include <algorithm>

namespace vyn {

int GeneralDiagnosticReport::count(GeneralDiagnosticStatus status) const {
    return static_cast<int>(std::count_if(steps_.begin(), steps_.end(),
                                          [status](const auto &step) { return step.status == status; }));
}

GeneralDiagnosticStatus GeneralDiagnosticReport::overallStatus() const {
    using enum GeneralDiagnosticStatus;
    if (count(critical) + count(failed) > 0)
        return critical;
    if (count(attention) + count(unavailable) > 0)
        return attention;
    return healthy;
}

} // namespace vyn
