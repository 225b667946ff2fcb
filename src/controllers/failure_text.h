#pragma once

#include <QString>

#include <exception>

namespace vyn {

// How a failure reads on a screen.
enum class FailureTextForm {
    // The Portuguese message alone ("Pasta do usuário não encontrada."), followed by " Caminho: " and the path
    // when the failure names one. The tools screens (dashboard, market, PC builder, cleanup, games) show
    // this form.
    message,
    // The error's type name, ": " and the message ("TimeoutException: …", "FileSystemException: …, path =
    // '…'"), as the technician screens show it.
    typed,
};

// The text of a thrown failure for the user; an unknown failure reads "Falha desconhecida.".
QString failureText(const std::exception_ptr &failure, FailureTextForm form = FailureTextForm::message);

} // namespace vyn
