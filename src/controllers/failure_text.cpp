#include "controllers/failure_text.h"

#include "domain/errors.h"
#include "lua/lua_errors.h"
#include "platform/process_tree.h"

namespace vyn {

namespace {

QString typedOrMessage(FailureTextForm form, const char *typeName, const QString &message) {
    return form == FailureTextForm::typed ? QLatin1String(typeName) + QStringLiteral(": ") + message : message;
}

} // namespace

QString failureText(const std::exception_ptr &failure, FailureTextForm form) {
    const bool typed = form == FailureTextForm::typed;
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError &e) {
        if (typed)
            return e.textForm();
        return e.path().isEmpty() ? e.message() : e.message() + QStringLiteral(" Caminho: ") + e.path();
    } catch (const platform::ProcessStartError &e) {
        return typedOrMessage(form, "ProcessException", e.message());
    } catch (const TimeoutException &e) {
        return typed ? e.textForm() : e.message();
    } catch (const FormatError &e) {
        return typedOrMessage(form, "FormatException", e.message());
    } catch (const lua::LuaException &e) {
        return typed ? e.textForm() : e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Falha desconhecida.");
}

} // namespace vyn
