// Filter options of the declaration commands (listar, validar, gerar, exportar).
#include "cli/comandos_filtro.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include "storage/auxiliares.h"

namespace kemst::cli {

// Binds each option to its member, and CLI11 fills those members when it parses. With situacoes
// set, it also adds --cnpj and the three sim/nao/todas choices; when they are not registered,
// those members keep "todas".
void OpcoesFiltro::registrar(CLI::App *cmd, bool situacoes)
{
    cmd->add_option("--uf", uf, "UF favorecida (sigla)");
    cmd->add_option("--ie", ie, "Inscrição estadual");
    cmd->add_option("--periodo", periodo, "Período MM/AAAA");
    cmd->add_option("--ano", ano, "Ano");
    cmd->add_option("--mes-de", mesDe, "Mês inicial");
    cmd->add_option("--mes-ate", mesAte, "Mês final");
    if (situacoes) {
        cmd->add_option("--cnpj", cnpj, "CNPJ do contribuinte");
        // the choices are shown as the option's type (the validator's own text is English)
        const auto escolha = [](CLI::Option *o) {
            // IsMember refuses any other word at parse time. The empty description removes the
            // validator's own text from the help, and type_name shows the three choices instead.
            o->check(CLI::IsMember({"sim", "nao", "todas"}).description(""))->type_name("{sim,nao,todas}");
        };
        escolha(cmd->add_option("--retificadas", retificadas, "KEM-ST retificadas: sim, nao ou todas"));
        escolha(cmd->add_option("--geradas", geradas, "KEM-ST com arquivo gerado: sim, nao ou todas"));
        escolha(cmd->add_option("--sem-movimento", semMovimento, "KEM-ST sem movimento: sim, nao ou todas"));
    }
}

namespace {
// Turns one tri-state option into the two boxes of the filter. "sim" gives sim=true and nao=false,
// "nao" gives the reverse, and "todas" (or any other word) sets both.
void caixas(const std::string &v, bool &sim, bool &nao)
{
    sim = v != "nao";
    nao = v != "sim";
}
} // namespace

// Stops at the first wrong option, leaving f partly filled. Absent options (empty text or zero)
// leave the matching FiltroGuias member as the filter has it. --periodo is applied after --ano,
// --mes-de and --mes-ate, so it overrides all three.
bool OpcoesFiltro::montar(FiltroGuias &f) const
{
    if (!uf.empty()) {
        // The sigla is upper-cased first, so "sp" and "SP" give the same code.
        const int c = CodigoDaUF(QString::fromStdString(uf).toUpper());
        if (!UFValida(c)) {
            escreverErro(QStringLiteral("UF inválida: ") + QString::fromStdString(uf));
            return false;
        }
        f.uf = c;
    }
    if (!ie.empty())
        f.inscricao = QString::fromStdString(ie);
    if (!cnpj.empty()) {
        bool ok = false;
        // The cleaned text must parse whole as a 64-bit integer, or the filter is refused.
        const qint64 n = LimparCNPJ(QString::fromStdString(cnpj)).toLongLong(&ok);
        if (!ok) {
            escreverErro(QStringLiteral("CNPJ inválido: ") + QString::fromStdString(cnpj));
            return false;
        }
        f.cnpj = n;
    }
    // Zero counts as absent, so "--ano 0" filters nothing.
    if (ano)
        f.ano = ano;
    if (mesDe)
        f.mesInicial = mesDe;
    if (mesAte)
        f.mesFinal = mesAte;
    if (!periodo.empty()) {
        const QStringList p = QString::fromStdString(periodo).split(u'/');
        bool okM = false, okA = false;
        // "03/2024" gives m=3 and a=2024. "3-2024" splits into one part and fails, and "13/2024"
        // fails on the month. The year is not range-checked.
        const int m = p.size() == 2 ? p[0].toInt(&okM) : 0;
        const int a = p.size() == 2 ? p[1].toInt(&okA) : 0;
        if (!okM || !okA || m < 1 || m > 12) {
            escreverErro(QStringLiteral("Período inválido (use MM/AAAA): ") + QString::fromStdString(periodo));
            return false;
        }
        f.ano = a;
        f.mesInicial = m;
        f.mesFinal = m;
    }
    caixas(retificadas, f.retificadasSim, f.retificadasNao);
    caixas(geradas, f.geradasSim, f.geradasNao);
    caixas(semMovimento, f.semMovimentoSim, f.semMovimentoNao);
    return true;
}

// A dataGerada of exactly eight characters, read as DDMMAAAA, becomes "DD/MM/AAAA"; any other
// length gives null. Each mark is true only for the exact text "S".
QJsonObject entradaJson(const EntradaGuia &e)
{
    const QString d = e.dataGerada;
    const QJsonValue gerada = d.size() == 8 ? QJsonValue(d.left(2) + u'/' + d.mid(2, 2) + u'/' + d.mid(4)) : QJsonValue();
    return QJsonObject{{QStringLiteral("chave"), chaveJson(e.chave)},
                       {QStringLiteral("cnpj"), e.cnpj},
                       {QStringLiteral("dataGerada"), gerada},
                       {QStringLiteral("retificada"), e.retificacao == u"S"},
                       {QStringLiteral("semMovimento"), e.semMovimento == u"S"},
                       {QStringLiteral("inconsistente"), e.inconsistente == u"S"},
                       {QStringLiteral("sistemaProprio"), e.sistemaProprio == u"S"}};
}

// Builds one row of the listing. The negative field widths left-align and pad each value so the
// columns line up under the header that listar prints.
QString linhaDaLista(const EntradaGuia &e)
{
    const QString d = e.dataGerada;
    // The same DDMMAAAA split as entradaJson, with "-" in place of null when the length is not
    // eight.
    const QString gerada = d.size() == 8 ? d.left(2) + u'/' + d.mid(2, 2) + u'/' + d.mid(4) : QStringLiteral("-");
    auto sn = [](const QString &f) { return f == u"S" ? QStringLiteral("Sim") : QStringLiteral("Não"); };
    // The month is padded to two characters by PreencherZeros, and the year follows the slash
    // unpadded.
    return QStringLiteral("%1/%2  %3 %4 %5 %6 %7 %8 %9")
        .arg(PreencherZeros(QString::number(e.chave.gmes), QStringLiteral("E"), 2))
        .arg(e.chave.gano)
        .arg(e.sigla, -2)
        .arg(e.chave.gcgcte, -18)
        .arg(gerada, -10)
        .arg(sn(e.retificacao), -10)
        .arg(sn(e.semMovimento), -8)
        .arg(sn(e.inconsistente), -13)
        .arg(sn(e.sistemaProprio));
}

} // namespace kemst::cli
