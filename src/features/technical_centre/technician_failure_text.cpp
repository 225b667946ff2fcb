/*
 * Rethrows the captured exception and maps it to display text. Technician, time-out and file
 * system errors give their text form, a format error gives its message, and any other standard
 * exception gives its what() read as UTF-8. Anything else gives a fixed fallback.
 */
#include "features/technical_centre/technician_failure_text.h"

#include "domain/errors.h"
#include "services/technician/technician_exception.h"

namespace vyn {

QString technicianFailureText(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TechnicianException &error) {
        return error.textForm();
    } catch (const TimeoutException &error) {
        return error.textForm();
    } catch (const FileSystemError &error) {
        return error.textForm();
    } catch (const FormatError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Falha desconhecida.");
    }
}

} // namespace vyn
