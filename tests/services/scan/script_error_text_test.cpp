#include "services/scan/script_error_text.h"

#include "support/powershell_errors.h"

#include <gtest/gtest.h>

using vyn::scriptErrorText;

namespace {

struct ErrorCase {
    const char *name;
    QString standardError;
    QString words;
};

QString sample(const char *name) {
    return QString::fromUtf8(vyn::test::powerShellErrorSample(name));
}

// An <Objs> document of the given records.
QString clixml(const QString &records) {
    return QStringLiteral("#< CLIXML\r\n<Objs Version=\"1.1.0.1\" "
                          "xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">") +
           records + QStringLiteral("</Objs>");
}

} // namespace

TEST(ScriptErrorText, YieldsTheErrorsOwnWordsFromEveryFormPowerShellWrites) {
    const QList<ErrorCase> cases = {
        {"PowerShell 7, encoded command", sample("encoded-command"), vyn::test::powerShellSampleWords()},
        {"PowerShell 7, script file", sample("file"), vyn::test::powerShellSampleWords()},
        {"Windows PowerShell 5.1, encoded command", sample("windows-powershell"), vyn::test::powerShellSampleWords()},
        // PowerShell 7's one-line view of a non-terminating error.
        {"one-line view",
         clixml(QStringLiteral("<S S=\"Error\">_x001B_[31;1mWrite-Error: _x001B_[31;1merro um_x001B_[0m_x000A_</S>")),
         QStringLiteral("erro um")},
        // Windows PowerShell's refused administrator prompt, in its own language.
        {"Windows PowerShell in Portuguese",
         clixml(QStringLiteral(
             "<S S=\"Error\">Start-Process : Este comando não pode ser executado devido ao erro: A operação foi "
             "cancelada pelo usuário._x000D__x000A_</S><S S=\"Error\">No linha:1 caractere:1_x000D__x000A_</S>"
             "<S S=\"Error\">+ Start-Process -FilePath $path -Verb RunAs_x000D__x000A_</S>"
             "<S S=\"Error\">+ ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~_x000D__x000A_</S>"
             "<S S=\"Error\">    + CategoryInfo          : InvalidOperation: (:) [Start-Process], "
             "InvalidOperationException_x000D__x000A_</S>")),
         QStringLiteral("Este comando não pode ser executado devido ao erro: A operação foi cancelada pelo usuário.")},
        // A message of its own with a colon, XML entities and an escaped "_x".
        {"entities and a literal escape",
         clixml(QStringLiteral("<S S=\"Error\">Consulta falhou: a &lt;classe&gt; &amp; _x005F_x0041_ sumiu_x000A_</S>")),
         QStringLiteral("Consulta falhou: a <classe> & _x0041_ sumiu")},
        // What came before the block stays, its progress lines dropped.
        {"plain text around the block",
         QStringLiteral("VYN_PROGRESS:10:Lendo\r\nAviso do sistema\r\n") +
             clixml(QStringLiteral("<S S=\"Error\">Falhou_x000A_</S>")),
         QStringLiteral("Aviso do sistema\nFalhou")},
        // A block cut by the output cap gives the records before the cut.
        {"block cut short",
         clixml(QStringLiteral("<S S=\"Error\">Primeiro erro_x000A_</S><S S=\"Error\">Segu")).chopped(7) +
             QStringLiteral("\n[VYN_OUTPUT_TRUNCATED]"),
         QStringLiteral("Primeiro erro")},
        {"plain text", QStringLiteral("  Get-CimInstance : Acesso negado.  \n"), QStringLiteral("Acesso negado.")},
        // Warnings, progress and verbose records only: nothing to tell.
        {"no error record",
         QStringLiteral("VYN_PROGRESS:96:Cruzando\n") +
             clixml(QStringLiteral("<S S=\"warning\">aviso</S><S S=\"verbose\">detalhe</S><Obj S=\"progress\" "
                                   "RefId=\"0\"><MS><I64 N=\"SourceId\">0</I64></MS></Obj>")),
         QString()},
        {"nothing", QString(), QString()},
    };
    for (const ErrorCase &c : cases) {
        const QString words = scriptErrorText(c.standardError);
        EXPECT_EQ(words, c.words) << c.name;
        if (!c.words.isEmpty()) {
            EXPECT_TRUE(vyn::test::carriesOnlyTheWords(words, c.words)) << c.name;
        }
    }
}
