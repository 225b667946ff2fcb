#pragma once

#include <QString>

#include <exception>

namespace vyn {

// The text form a technician screen shows for a failure: the message alone for the technician services' own
// failures, "TimeoutException: " and the message for the runner's time-out, the file system's text form, the
// platform's description of a start failure.
QString technicianFailureText(const std::exception_ptr &failure);

} // namespace vyn
