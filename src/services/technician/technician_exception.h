#pragma once

#include <QString>

#include <stdexcept>

namespace vyn {

// A failed technician operation, with one Portuguese sentence for the user, which is also its text form and
// its what(). Each service throws its own kind, so a caller can tell them apart or catch them all here.
class TechnicianException : public std::runtime_error {
public:
    explicit TechnicianException(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }
    const QString &textForm() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace vyn
