#include "features/technical_centre/technician_failure_text.h"

#include "domain/errors.h"
#include "services/technician/driver_diagnostics_service.h"
#include "services/technician/system_integrity_report.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_toolkit_service.h"

#include <gtest/gtest.h>

#include <functional>

namespace vyn {
namespace {

template <typename Error> std::exception_ptr thrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(TechnicianFailureText, EachServiceFailureReadsAsItsSentence) {
    const QString sentence = QStringLiteral("O Windows não retornou o inventário técnico.");
    const std::function<void()> throwers[] = {
        [&] { throw TechnicalMachineException(sentence); },
        [&] { throw TechnicianToolkitException(sentence); },
        [&] { throw DriverDiagnosticsException(sentence); },
        [&] { throw SystemIntegrityException(sentence); },
    };
    for (const std::function<void()> &throwIt : throwers) {
        try {
            throwIt();
            ADD_FAILURE() << "nothing thrown";
        } catch (const TechnicianException &failure) {
            EXPECT_EQ(failure.message(), sentence);
            EXPECT_EQ(failure.textForm(), sentence);
            EXPECT_EQ(QString::fromUtf8(failure.what()), sentence);
            EXPECT_EQ(technicianFailureText(std::current_exception()), sentence);
        }
    }
}

TEST(TechnicianFailureText, OtherFailuresKeepTheirOwnForm) {
    const struct {
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {thrown(TimeoutException(QStringLiteral("Tempo esgotado."))),
         QStringLiteral("TimeoutException: Tempo esgotado.")},
        {thrown(FileSystemError(QStringLiteral("Sem acesso."), QStringLiteral("C:\\t"))),
         QStringLiteral("FileSystemException: Sem acesso., path = 'C:\\t'")},
        {thrown(FormatError(QStringLiteral("Resposta inválida."))), QStringLiteral("Resposta inválida.")},
        {thrown(std::runtime_error("sem rede")), QStringLiteral("sem rede")},
        {thrown(42), QStringLiteral("Falha desconhecida.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(technicianFailureText(c.failure), c.text);
}

} // namespace
} // namespace vyn
