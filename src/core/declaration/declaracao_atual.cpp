#include "declaration/declaracao_atual.h"

#include "comum/falha_entrada.h"

#include <tuple>

#include "declaration/calculos.h"
#include "declaration/datas.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

namespace kemst {

namespace {

const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

QString doisDigitos(int v) { return QString::number(v).rightJustified(2, u'0'); }

} // namespace

QString DeclaracaoAtual::periodoCalc() const { return PERIODOCALC(dados.chave); }

QString DeclaracaoAtual::ufCalc() const { return UFCALC(dados.chave); }

bool DeclaracaoAtual::carregar(const ChaveDeclaracao &chave)
{
    auto d = m_dm.kemstSelect(chave);
    if (!d)
        return false;
    dados = *d;
    emEdicao = false;
    if (auto c = m_dm.contSelect(chave.guf, chave.gcgcte))
        contribuinte = *c;
    else
        contribuinte = Contribuinte{};
    escolherDeclarante(dados.cpfDeclarante);
    return true;
}

void DeclaracaoAtual::carregarCreditoAnterior()
{
    const auto credito = CreditoDoPeriodoAnterior(m_dm, dados.chave);
    if (!credito || *credito == dados.crAnterior)
        return;
    dados.crAnterior = *credito;
    // a changed amount, as if typed: the totals follow it
    CalcularTotais(dados, true);
}

std::optional<Falha<CampoEditor>> DeclaracaoAtual::verificarTextos() const
{
    for (const auto &[texto, nome, campo] : {std::tuple{&dados.local, QStringLiteral("Local"), CampoEditor::Local},
                                             std::tuple{&dados.observacao, QStringLiteral("36. Informações Complementares"),
                                                        CampoEditor::Observacao}}) {
        // the complementary information is the one text of several lines
        const QString c = caractereNaoGravavel(*texto, campo == CampoEditor::Observacao);
        if (!c.isEmpty())
            return falhaAtencao(mensagemNaoGravavel(nome, c), campo);
    }
    return std::nullopt;
}

void DeclaracaoAtual::abrirParaEdicao()
{
    emEdicao = true;
    m_ipiConfirmado = false;
    if (dados.sistemaProprio == S)
        calcularTotais();
    atualizarRecolherFcp();
}

bool DeclaracaoAtual::escolherDeclarante(qint64 cpf)
{
    if (auto d = m_dm.declSelect(cpf)) {
        declarante = *d;
        return true;
    }
    return false;
}

void DeclaracaoAtual::gravar()
{
    dados.cpfDeclarante = declarante.cpf;
    dados.cnpjContribuinte = contribuinte.cnpj;
    m_dm.kemstUpdate(dados);
    m_dm.avisarListas(ListaDeclaracoes);
}

void DeclaracaoAtual::calcularTotais() { CalcularTotais(dados, emEdicao); }

void DeclaracaoAtual::regraTotalEC87(bool aoSairDoCampo) { RegraTotalEC87(dados, emEdicao, aoSairDoCampo); }

void DeclaracaoAtual::somarAnexo1()
{
    SomarAnexo1(m_dm, dados);
    calcularTotais();
}

void DeclaracaoAtual::somarAnexo2()
{
    SomarAnexo2(m_dm, dados);
    calcularTotais();
}

void DeclaracaoAtual::somarAnexoEC87() { dados.totIcmsAmpara = SomarAnexoEC87(m_dm, dados.chave).fcp; }

void DeclaracaoAtual::atualizarRecolherFcp() { recolherFcp = SomarVencimentosFCP(m_dm, dados.chave); }

bool DeclaracaoAtual::marcarSemMovimento(Interacao &i)
{
    const Declaracao &d = dados;
    const Dinheiro campos[] = {d.produtos, d.ipi,      d.despesas,  d.baseProp, d.icmsProp, d.baseSubst, d.retido,
                               d.devolucao, d.ressarcim, d.autuacoes, d.devido, d.repasse,  d.repasseOut};
    bool algumValor = false;
    for (const Dinheiro &v : campos)
        algumValor = algumValor || !v.zero();
    const bool temVencimentos = !m_dm.vencSelect(d.chave).isEmpty();
    if (!temVencimentos && !algumValor && d.distribuidor != S && d.transferencia != S) {
        dados.semMovimento = S;
        return true;
    }
    if (!i.perguntaNao(QStringLiteral("Confirmação"),
                    QStringLiteral("Você confirma que esta é uma KEM-ST sem movimento?     \rTodos os valores desta KEM-ST, "
                                   "incluíndo seus Anexos, serão zerados.     ")))
        return false;
    for (Dinheiro *v : {&dados.produtos, &dados.ipi, &dados.despesas, &dados.baseProp, &dados.icmsProp, &dados.baseSubst,
                        &dados.retido, &dados.devolucao, &dados.ressarcim, &dados.autuacoes, &dados.devido, &dados.repasse,
                        &dados.recolher, &dados.repasseOut})
        *v = Dinheiro();
    distribuidor(false);
    transferenciaNao(i, false);
    dados.semMovimento = S;
    m_dm.vencDelete(dados.chave);
    m_dm.anxDelete(1, dados.chave);
    m_dm.anxDelete(2, dados.chave);
    calcularTotais();
    return true;
}

void DeclaracaoAtual::desmarcarSemMovimento() { dados.semMovimento = N; }

bool DeclaracaoAtual::transferenciaNao(Interacao &i, bool naPaginaComplemento)
{
    if (dados.transferencia != S) {
        dados.transferencia = N;
        return false;
    }
    if (!m_dm.anx3Select(dados.chave).isEmpty()) {
        if (naPaginaComplemento
            && !i.perguntaNao(QStringLiteral("Confirmação"),
                           QStringLiteral("Existem lançamentos gravados no Anexo III.     \rDeseja excluí-los?")))
            return true;
        m_dm.anx3Delete(dados.chave);
    }
    dados.transferencia = N;
    return false;
}

void DeclaracaoAtual::transferenciaSim() { dados.transferencia = S; }

void DeclaracaoAtual::distribuidor(bool sim) { dados.distribuidor = sim ? S : N; }

std::optional<Falha<CampoEditor>> DeclaracaoAtual::sairDoCampoData(const QString &digitada) const
{
    const QString t = dataDigitadaParaTexto(digitada);
    if (t.isEmpty())
        return std::nullopt;
    bool okD = false, okM = false, okA = false;
    const int dia = t.mid(0, 2).toInt(&okD);
    const int mes = t.mid(2, 2).toInt(&okM);
    const int ano = t.mid(4, 4).toInt(&okA);
    if (!okD || !okM || !okA)
        return std::nullopt;
    const int gmes = dados.chave.gmes;
    const int gano = dados.chave.gano;
    if (ano < gano || (ano == gano && mes < gmes))
        return falhaAtencao(QStringLiteral("Data anterior ao período da guia. Verifique e tente novamente. \r\rData entrada: ")
                                + doisDigitos(dia) + u'/' + doisDigitos(mes) + u'/' + QString::number(ano) + u'\r'
                                + QStringLiteral("Período da Guia: ") + QString::number(gmes) + u'/' + QString::number(gano),
                            CampoEditor::Data);
    if (ano > gano + 6 || (ano == gano + 6 && mes > gmes))
        return falhaAtencao(QStringLiteral("A Data da declaração superou o limite permitido.\r\rData limite: ") + doisDigitos(gmes)
                                + u'/' + QString::number(gano + 6),
                            CampoEditor::Data);
    return std::nullopt;
}

std::optional<Falha<CampoEditor>> DeclaracaoAtual::sairDoCampoIpi(Interacao &i)
{
    if (dados.ipi <= dados.produtos || m_ipiConfirmado)
        return std::nullopt;
    if (i.pergunta(QStringLiteral("Confirmação"),
                   QStringLiteral("Você confirma que o Valor do IPI é superior ao Valor dos Produtos?"))) {
        m_ipiConfirmado = true;
        return std::nullopt;
    }
    return falhaSoCursor(CampoEditor::Ipi);
}

} // namespace kemst
