/*
 * Builds the message lines shown when the database connection fails at start-up: a common first
 * line, then the explanation for status codes 1 to 4.
 */
#include "gui/comum/textos_status.h"

namespace kemst {

QStringList textosStatusBanco(int status)
{
    QStringList l{QStringLiteral("Não foi  possível estabelecer conexão com o Banco de Dados. O seguinte problema foi detectado:")};
    // Status 1 reports a database manager not installed or badly configured, and 2 a failed
    // connection, with the diagnosis and repair hint. Status 3 reports a missing database manager
    // file and 4 a remote server not found. Any other value, zero included, leaves only the first
    // line.
    switch (status) {
    case 1:
        l << QStringLiteral("- O Firebird parece não estar instalado ou pode estar com problemas de")
          << QStringLiteral("configuração causados por uma instalação mal sucedida.")
          << QStringLiteral("É recomendado tentar uma Correção Automática do sistema.");
        break;
    case 2:
        l << QStringLiteral("- Não foi possível estabelecer um conexão com o Banco de Dados. Para")
          << QStringLiteral("verificar o problema clique em Diagnóstico do Sistema e para corrigir")
          << QStringLiteral("clique em Correção Automática.")
          << QStringLiteral("É recomendado tentar uma Correção Automática do sistema.");
        break;
    case 3:
        l << QStringLiteral("- Um arquivo do Gerenciador de Banco de Dados Firebird não foi encontrado.")
          << QStringLiteral("O sistema não pode iniciar corretamente.")
          << QStringLiteral("É recomendado tentar uma Correção Automática do sistema.");
        break;
    case 4:
        l << QStringLiteral("- Não foi possível encontrar o Servidor indicado nas cofigurações de acesso")
          << QStringLiteral("remoto. Verifique as configurações de Rede e verifique se o Servidor está")
          << QStringLiteral("configurado corretamente.");
        break;
    default: break;
    }
    return l;
}

} // namespace kemst
