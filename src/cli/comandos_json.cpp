/*
 * Collects the JSON document that --json promises for the single command a process runs, and
 * writes it to standard output at the end. The --json flag callback added by opcaoJson turns on
 * one shared Documento and records the command name. From then on mensagemJson and perguntaJson
 * append to its message list, and commands fill resultadoJson. concluirJson then wraps all of it
 * with format 1 and the exit status, prints it and resets the state. linhaRecusadaJson writes a
 * document of the same shape without reading that state, for a command line refused before any
 * command ran.
 */
#include "cli/comandos_json.h"

#include "cli/terminal.h"

#include "maintenance/copia_seguranca.h"
#include "storage/auxiliares.h"

#include <QJsonDocument>

namespace kemst::cli {

namespace {

// One command runs per process; the document is that command's.
struct Documento {
    // Set only by the --json callback; mensagemJson, perguntaJson and concluirJson return at once
    // while it is false, so without --json no message is kept and nothing is written.
    bool ativo = false;
    QString comando;
    QJsonObject resultado;
    QJsonArray mensagens;
};

// A function-local static, built on first use and shared by every function here; limparJson
// replaces it with a default-constructed one.
Documento &documento()
{
    static Documento d;
    return d;
}

// The fflush pushes the whole document out before the function returns, so a script reading the
// pipe has it complete even if nothing else is written afterwards.
void gravar(const QJsonObject &o)
{
    std::FILE *f = saidaPadrao();
    // toJson gives UTF-8 bytes, written as they are, with no conversion to the terminal's
    // encoding.
    const QByteArray b = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
    std::fflush(f);
}

} // namespace

QString tabelaCodigosSaida()
{
    return QStringLiteral("Códigos de saída:\n"
                          "  0        concluído sem problemas\n"
                          "  1        falhou, ou não havia o que fazer (o motivo vai para a saída de erros)\n"
                          "  2        concluído com achados: arquivo recusado pelas verificações, KEM-ST inconsistentes,\n"
                          "           KEM-ST deixadas de fora ou registros não importados\n"
                          "  3        erro no banco de dados (não abriu, ou recusou o trabalho)\n"
                          "  4        o arquivo não é uma Cópia de Segurança (ou cópia de banco danificado) da KEM-ST 3\n"
                          "  5        banco de dados danificado\n"
                          "  6        banco de dados em uso por outro programa, ou outra manutenção em andamento\n"
                          "  7        diagnóstico com problemas encontrados\n"
                          "  8        nada foi feito: não confirmado (pergunta respondida Não, sem --sim; com --json\n"
                          "           nenhuma pergunta é feita), nada informado (senha-banco) ou desativado nas\n"
                          "           opções (copia-saida)\n"
                          "  100-119  linha de comando recusada (comando, opção ou valor inválido)\n"
                          "  129 130 143  interrompido por SIGHUP, SIGINT ou SIGTERM\n"
                          "Com --json o resultado é um documento JSON na saída padrão; seus formatos são os esquemas JSON de\n"
                          "share/doc/kemst/json da instalação (docs/json no código-fonte).");
}

void opcaoJson(CLI::App *cmd)
{
    // The name is copied into the lambda, so the callback does not need cmd when it runs later,
    // during parsing.
    const QString nome = QString::fromStdString(cmd->get_name());
    // The callback runs while CLI11 processes the flag, which happens before the subcommand's own
    // callback; that is why emJson() is already true when the command starts.
    cmd->add_flag_callback(
        "--json",
        [nome] {
            Documento &d = documento();
            d.ativo = true;
            d.comando = nome;
        },
        "Escreve o resultado como um documento JSON na saída padrão (sem perguntas, a não ser com --sim)");
}

bool emJson() { return documento().ativo; }

QJsonObject &resultadoJson() { return documento().resultado; }

void mensagemJson(const QString &tipo, const QString &titulo, const QString &texto)
{
    Documento &d = documento();
    if (!d.ativo)
        return;
    // Only the text goes through paraTerminal, so it matches what the terminal showed; the title
    // is kept as given.
    d.mensagens.append(QJsonObject{
        {QStringLiteral("tipo"), tipo}, {QStringLiteral("titulo"), titulo}, {QStringLiteral("texto"), paraTerminal(texto)}});
}

void perguntaJson(const QString &titulo, const QString &texto, bool resposta)
{
    Documento &d = documento();
    if (!d.ativo)
        return;
    // The answer is stored as the words "Sim" or "Não", not as a JSON boolean.
    d.mensagens.append(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("pergunta")},
                                   {QStringLiteral("titulo"), titulo},
                                   {QStringLiteral("texto"), paraTerminal(texto)},
                                   {QStringLiteral("resposta"), resposta ? QStringLiteral("Sim") : QStringLiteral("Não")}});
}

void concluirJson(int codigoSaida)
{
    Documento &d = documento();
    if (!d.ativo)
        return;
    // "formato" is fixed at 1; "resultado" is whatever the command left in resultadoJson, which is
    // an empty object if it set nothing.
    gravar(QJsonObject{{QStringLiteral("formato"), 1},
                       {QStringLiteral("comando"), d.comando},
                       {QStringLiteral("codigoSaida"), codigoSaida},
                       {QStringLiteral("resultado"), d.resultado},
                       {QStringLiteral("mensagens"), d.mensagens}});
    // Once cleared, ativo is false again, so a second concluirJson in the same process writes
    // nothing.
    limparJson();
}

void linhaRecusadaJson(const QString &comando, const QString &mensagem, int codigoSaida)
{
    // Written whether or not --json was seen. An empty command name becomes JSON null, and the one
    // message is an "erro" with an empty title whose text is not passed through paraTerminal.
    gravar(QJsonObject{{QStringLiteral("formato"), 1},
                       {QStringLiteral("comando"), comando.isEmpty() ? QJsonValue() : QJsonValue(comando)},
                       {QStringLiteral("codigoSaida"), codigoSaida},
                       {QStringLiteral("resultado"), QJsonObject()},
                       {QStringLiteral("mensagens"), QJsonArray{QJsonObject{{QStringLiteral("tipo"), QStringLiteral("erro")},
                                                                            {QStringLiteral("titulo"), QString()},
                                                                            {QStringLiteral("texto"), mensagem}}}}});
    limparJson();
}

void limparJson() { documento() = Documento{}; }

QJsonObject chaveJson(const ChaveDeclaracao &c)
{
    // The state code guf is given as its abbreviation; month and year stay numbers.
    return QJsonObject{{QStringLiteral("uf"), SiglaDaUF(c.guf)},
                       {QStringLiteral("inscricao"), c.gcgcte},
                       {QStringLiteral("mes"), c.gmes},
                       {QStringLiteral("ano"), c.gano}};
}

// An empty string becomes JSON null, for example "" → null and "x" → "x", so a missing text
// differs from a present one.
QJsonValue textoOuNulo(const QString &t) { return t.isEmpty() ? QJsonValue() : QJsonValue(t); }

QJsonArray achadosJson(const QVector<ErroGravado> &erros)
{
    QJsonArray a;
    // The complement is trimmed before the null test, so a complement of only spaces becomes null;
    // the description is trimmed but stays a string.
    for (const ErroGravado &e : erros)
        a.append(QJsonObject{{QStringLiteral("codigo"), e.codigo},
                             {QStringLiteral("descricao"), e.descricao.trimmed()},
                             {QStringLiteral("complemento"), textoOuNulo(e.msgAdicional.trimmed())}});
    return a;
}

QString situacaoManutencaoJson(ResultadoManutencao r)
{
    // Corrompido is published as "danificado"; the other names follow the enumerators.
    switch (r) {
    case ResultadoManutencao::Concluido: return QStringLiteral("concluido");
    case ResultadoManutencao::Cancelado: return QStringLiteral("cancelado");
    case ResultadoManutencao::Recusado: return QStringLiteral("recusado");
    case ResultadoManutencao::Corrompido: return QStringLiteral("danificado");
    case ResultadoManutencao::Falhou: return QStringLiteral("falhou");
    case ResultadoManutencao::EmUso: return QStringLiteral("emUso");
    }
    // Reached only for a value outside the listed enumerators, which is reported as a failure.
    return QStringLiteral("falhou");
}

} // namespace kemst::cli
