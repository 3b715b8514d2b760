#include "import/lugar_mensagem.h"

#include "layouts/layout_kst03.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace kemst::importacao {

using registro::Alvo;

namespace {

QString nomeDe(const registro::Layout &l, Alvo a)
{
    const registro::Campo *c = registro::campoDe(l, a);
    return c && c->nome ? QString::fromUtf16(c->nome) : QString();
}

const registro::Layout *layoutDoTipo(QStringView tipo)
{
    if (tipo == u"A0")
        return &registro::layoutA0();
    if (tipo == u"A1")
        return &registro::layoutA1();
    if (tipo == u"A2")
        return &registro::layoutA2();
    if (tipo == u"A3")
        return &registro::layoutA3();
    if (tipo == u"A4")
        return &registro::layoutA4();
    return nullptr;
}

// The name of the field that covers the positions of a record.
QString campoNasPosicoes(QStringView tipo, int de, int ate)
{
    if (const registro::Layout *l = layoutDoTipo(tipo))
        for (const registro::Campo &c : l->campos)
            if (c.posicao == de && c.posicao + c.largura - 1 == ate)
                return c.nome ? QString::fromUtf16(c.nome) : QString();
    return {};
}

// The number of a field made of its width in digits (a period written as the layout asks).
std::optional<int> soDigitos(QStringView v, int largura)
{
    if (v.size() != largura || !std::all_of(v.begin(), v.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
        return std::nullopt;
    return v.toInt();
}

} // namespace

std::optional<qint64> linhaDaMensagem(const QString &mensagem)
{
    static const QRegularExpression re(QStringLiteral("^(?:Erro ao ler o arquivo de importação\\. )?Linha (\\d+): "));
    const auto m = re.match(mensagem);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString campoDaMensagem(const QString &mensagem)
{
    const registro::Layout &a0 = registro::layoutA0();
    // the field checks end with the field's name
    const qsizetype campo = mensagem.lastIndexOf(QStringLiteral(". Campo: "));
    if (campo >= 0 && mensagem.startsWith(QStringLiteral("Linha ")))
        return mensagem.mid(campo + 9);
    struct Frase {
        const char16_t *trecho;
        Alvo alvo;
    };
    static const Frase frases[] = {
        {u": A UF ", Alvo::SiglaUF},
        {u": A Inscrição Estadual ", Alvo::Gcgcte},
        {u": O campo Mês do Período de Referência ", Alvo::Gmes},
        {u": O campo Ano do Período de Referência ", Alvo::Gano},
        {u": Valor do campo ICMS de devoluções de Mercadorias no Registro A0 ", Alvo::Devolucao},
        {u": Valor do campo ICMS de ressarcimentos no Registro A0 ", Alvo::Ressarcim},
        {u": Valor do campo Total do ICMS Devido à UF de Destino no Registro A0 ", Alvo::TotIcmsDevEc},
        {u": Valor do campo Total ICMS FCP no Registro A0 ", Alvo::TotIcmsAmpara},
    };
    for (const Frase &f : frases)
        if (mensagem.contains(QString::fromUtf16(f.trecho)))
            return nomeDe(a0, f.alvo);
    static const QRegularExpression posicoes(QStringLiteral("das posições (\\d+) a (\\d+) do registro (A[0-4]) "));
    const auto m = posicoes.match(mensagem);
    if (m.hasMatch())
        return campoNasPosicoes(m.captured(3), m.captured(1).toInt(), m.captured(2).toInt());
    return {};
}

QVector<LugarMensagem> localizarMensagens(const RegistrosArquivo &arquivo, const QStringList &mensagens)
{
    QVector<LugarMensagem> lugares(mensagens.size());
    QHash<qint64, QVector<qsizetype>> porLinha;
    for (qsizetype k = 0; k < mensagens.size(); ++k) {
        lugares[k].linha = linhaDaMensagem(mensagens[k]);
        lugares[k].campo = campoDaMensagem(mensagens[k]);
        if (lugares[k].linha)
            porLinha[*lugares[k].linha] << k;
    }
    if (porLinha.isEmpty())
        return lugares;

    const registro::Layout &a0 = registro::layoutA0();
    const registro::Campo &uf = *registro::campoDe(a0, Alvo::SiglaUF);
    const registro::Campo &ie = *registro::campoDe(a0, Alvo::Gcgcte);
    const registro::Campo &mes = *registro::campoDe(a0, Alvo::Gmes);
    const registro::Campo &ano = *registro::campoDe(a0, Alvo::Gano);
    std::optional<ChaveNoArquivo> atual;
    qsizetype achadas = 0;
    arquivo.paraCada([&](const RegistrosArquivo::Registro &r) {
        if (achadas == porLinha.size())
            return;
        const bool declaracao = r.tipo() == '0';
        const auto it = porLinha.constFind(r.numero);
        if (!declaracao && it == porLinha.constEnd())
            return;
        const QString texto = r.texto();
        if (declaracao) {
            ChaveNoArquivo c;
            c.linha = r.numero;
            c.uf = registro::lerCampo(texto, uf).toString();
            c.inscricao = registro::lerCampo(texto, ie).trimmed().toString();
            c.mes = soDigitos(registro::lerCampo(texto, mes), mes.largura);
            c.ano = soDigitos(registro::lerCampo(texto, ano), ano.largura);
            atual = c;
        }
        if (it == porLinha.constEnd())
            return;
        ++achadas;
        for (qsizetype k : *it) {
            lugares[k].registro = texto.left(2);
            lugares[k].chave = atual;
        }
    });
    return lugares;
}

} // namespace kemst::importacao
