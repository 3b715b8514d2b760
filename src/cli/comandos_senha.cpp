// kemst senha-banco: sets the password of the database user on the server. The password
// is read from standard input (without echo on a terminal), never from the command line,
// where other users of the machine could read it; it is stored enciphered and never
// written out.
#include "cli/comandos.h"
#include "cli/comandos_json.h"

#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "storage/mensagens_banco.h"
#include "storage/senha_banco.h"
#include "cli/terminal.h"

#include <QByteArray>

#include <cstdio>
#include <memory>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace kemst::cli {

namespace {

// One line of standard input without its line end; the echo is off while a terminal types it.
QString lerSenha(bool *lida)
{
    *lida = false;
#ifdef Q_OS_UNIX
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::fputs("Senha do Banco de Dados: ", saidaErro());
        std::fflush(saidaErro());
        if (tcgetattr(STDIN_FILENO, &antes) == 0) {
            termios sem = antes;
            sem.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
        }
    }
#endif
    QByteArray linha;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n')
        linha.append(char(c));
    *lida = c != EOF || !linha.isEmpty();
#ifdef Q_OS_UNIX
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::fputc('\n', saidaErro());
    }
#endif
    if (linha.endsWith('\r'))
        linha.chop(1);
    const QString senha = QString::fromUtf8(linha);
    linha.fill('\0');
    return senha;
}

void registrarSenha(CLI::App &app, Contexto &ctx)
{
    auto testar = std::make_shared<bool>(false); // per registration: never the previous run's
    auto *cmd = app.add_subcommand("senha-banco", "Grava a senha do Banco de Dados no servidor, lida da entrada padrão "
                                                  "(nunca da linha de comando)");
    cmd->add_flag("--testar", *testar, "Conecta ao Banco de Dados com a nova senha antes de gravá-la");
    cmd->callback([&ctx, testar] {
        bool lida = false;
        const QString senha = lerSenha(&lida);
        if (!lida || senha.isEmpty()) {
            escreverErro(QStringLiteral("Nenhuma senha foi informada na entrada padrão; nada foi alterado."));
            ctx.codigoSaida = SaidaNaoConfirmado;
            return;
        }
        if (*testar) {
            // a data module of its own: the one of the context would connect with the old password
            TDMKEMST dm(&ctx.interacao());
            try {
                testarConexaoComSenha(CaminhoBanco, senha);
            } catch (const banco::ErroBanco &e) {
                escreverErro(textoErroBanco(e, CaminhoBanco));
                escreverErro(QStringLiteral("A senha não foi gravada."));
                ctx.codigoSaida = 3;
                return;
            }
            escrever(QStringLiteral("Conexão estabelecida com sucesso: ") + CaminhoBanco);
        }
        gravarSenhaBanco(senha);
        if (senhaBancoGravada() != senha) {
            escreverErro(QStringLiteral("Não foi possível gravar a senha nas configurações."));
            ctx.codigoSaida = 1;
            return;
        }
        escrever(QStringLiteral("Senha do Banco de Dados gravada."));
    });
}

} // namespace

void registrarComandosSenha(CLI::App &app, Contexto &ctx) { registrarSenha(app, ctx); }

} // namespace kemst::cli
