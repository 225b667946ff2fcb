#include "controllers/failure_text.h"

#include "domain/errors.h"
#include "lua/lua_errors.h"
#include "platform/process_tree.h"

#include <gtest/gtest.h>


namespace vyn {
namespace {

template <typename Error>
std::exception_ptr thrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(FailureText, TheMessageFormNeverShowsATypeName) {
    const struct {
        std::exception_ptr failure;
        QString message;
        QString typed;
    } cases[] = {
        {thrown(FileSystemError(QStringLiteral("Pasta do usuário não encontrada."))),
         QStringLiteral("Pasta do usuário não encontrada."),
         QStringLiteral("FileSystemException: Pasta do usuário não encontrada.")},
        {thrown(FileSystemError(QStringLiteral("Não foi possível criar a pasta."), QStringLiteral("C:\\r"))),
         QStringLiteral("Não foi possível criar a pasta. Caminho: C:\\r"),
         QStringLiteral("FileSystemException: Não foi possível criar a pasta., path = 'C:\\r'")},
        {thrown(platform::ProcessStartError(QStringLiteral("Programa não encontrado."))),
         QStringLiteral("Programa não encontrado."), QStringLiteral("ProcessException: Programa não encontrado.")},
        {thrown(TimeoutException(QStringLiteral("Tempo esgotado."))), QStringLiteral("Tempo esgotado."),
         QStringLiteral("TimeoutException: Tempo esgotado.")},
        {thrown(FormatError(QStringLiteral("Resposta inválida."))), QStringLiteral("Resposta inválida."),
         QStringLiteral("FormatException: Resposta inválida.")},
        {thrown(lua::EvaluationException(QStringLiteral("falhou"))), QStringLiteral("falhou"),
         QStringLiteral("EvaluationException: falhou")},
        {thrown(std::runtime_error("sem rede")), QStringLiteral("sem rede"), QStringLiteral("sem rede")},
        {thrown(42), QStringLiteral("Falha desconhecida."), QStringLiteral("Falha desconhecida.")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(failureText(c.failure), c.message);
        EXPECT_EQ(failureText(c.failure, FailureTextForm::typed), c.typed);
    }
}

} // namespace
} // namespace vyn
