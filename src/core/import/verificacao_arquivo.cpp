#include "import/verificacao_arquivo.h"

#include "storage/auxiliares.h"
#include "comum/identificadores.h"
#include "storage/interacao.h"
#include "layouts/layout_kst03.h"
#include "storage/texto1252.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <new>

namespace kemst::importacao {

using namespace registro;

QStringList dividirLinhas(const QByteArray &bytes)
{
    // split the bytes and decode line by line: the whole file never exists twice as text
    QStringList linhas;
    const qsizetype n = bytes.size();
    const char *p = bytes.constData();
    qsizetype inicio = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const char c = p[k];
        if (c == '\r' || c == '\n') {
            linhas.append(deWin1252(QByteArray::fromRawData(p + inicio, k - inicio)));
            if (c == '\r' && k + 1 < n && p[k + 1] == '\n')
                ++k;
            inicio = k + 1;
        }
    }
    if (inicio < n)
        linhas.append(deWin1252(QByteArray::fromRawData(p + inicio, n - inicio)));
    return linhas;
}

namespace {

bool ehRegistro(const char *p, qsizetype n) { return n >= 2 && p[0] == 'A' && p[1] >= '0' && p[1] <= '4'; }

} // namespace

RegistrosArquivo::RegistrosArquivo(QByteArray bytes) : bytes_(std::move(bytes))
{
    const qsizetype n = bytes_.size();
    const char *p = bytes_.constData();
    qsizetype inicio = 0;
    auto linha = [&](qsizetype fim) {
        ++total_;
        if (ehRegistro(p + inicio, fim - inicio))
            ++registros_;
    };
    for (qsizetype k = 0; k < n; ++k) {
        const char c = p[k];
        if (c == '\r' || c == '\n') {
            linha(k);
            if (c == '\r' && k + 1 < n && p[k + 1] == '\n')
                ++k;
            inicio = k + 1;
        }
    }
    if (inicio < n)
        linha(n);
}

namespace {

QByteArray linhasTerminadas(const QStringList &linhas)
{
    QByteArray b;
    for (const QString &l : linhas)
        b += paraWin1252(l) + '\n';
    return b;
}

} // namespace

RegistrosArquivo::RegistrosArquivo(const QStringList &linhas) : RegistrosArquivo(linhasTerminadas(linhas)) {}

QString RegistrosArquivo::Registro::texto() const { return deWin1252(bytes.toByteArray()); }

bool RegistrosArquivo::proximo(qsizetype &pos, qsizetype &linha, Registro &r) const
{
    const qsizetype n = bytes_.size();
    const char *p = bytes_.constData();
    while (pos < n) {
        const qsizetype inicio = pos;
        qsizetype fim = inicio;
        while (fim < n && p[fim] != '\r' && p[fim] != '\n')
            ++fim;
        pos = fim;
        if (pos < n) {
            if (p[pos] == '\r' && pos + 1 < n && p[pos + 1] == '\n')
                ++pos;
            ++pos;
        }
        ++linha;
        if (ehRegistro(p + inicio, fim - inicio)) {
            r.bytes = QByteArrayView(p + inicio, fim - inicio);
            r.numero = linha;
            return true;
        }
    }
    return false;
}

bool RegistrosArquivo::primeiraComeca(const char *prefixo) const
{
    bool comeca = false;
    qsizetype pos = 0, linha = 0;
    Registro r;
    if (proximo(pos, linha, r))
        comeca = r.numero == 1 && r.bytes.startsWith(prefixo);
    return comeca;
}

bool lerRegistros(const QString &caminho, RegistrosArquivo &r, QString *erro)
{
    const QFileInfo info(caminho);
    if (!info.isFile()) {
        if (erro)
            *erro = QStringLiteral("O caminho indicado não é um arquivo comum (pasta, dispositivo ou canal): ") + caminho;
        return false;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    r = RegistrosArquivo(std::move(bytes));
    return true;
}

QString mensagemExcedentes(qint64 excedentes)
{
    return QStringLiteral("Mais ") + QString::number(excedentes)
           + QStringLiteral(" mensagem(ns) não mostrada(s). Corrija as anteriores e verifique o arquivo novamente.");
}

QString entreAspas(QStringView texto)
{
    QString t = texto.toString();
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

namespace {

QString prefixo(qint64 linha) { return QStringLiteral("Linha ") + QString::number(linha) + QStringLiteral(": "); }

QStringView tipoDe(const QString &linha) { return QStringView(linha).left(2); }

// Keeps the first LimiteMensagens messages of a check and counts the others.
class Limitador {
public:
    explicit Limitador(QStringList &m) : m_(m) {}
    // called after each record: what went past the limit is only counted
    void aparar()
    {
        if (m_.size() > LimiteMensagens) {
            excedentes_ += m_.size() - LimiteMensagens;
            m_.erase(m_.begin() + LimiteMensagens, m_.end());
        }
    }
    bool cheio() const { return m_.size() >= LimiteMensagens; }
    void contar() { ++excedentes_; }
    void fechar()
    {
        aparar();
        if (excedentes_ > 0)
            m_ << mensagemExcedentes(excedentes_);
    }

private:
    QStringList &m_;
    qint64 excedentes_ = 0;
};

// ------------------------------------------------------------------ layout check

// An exact sum of centavos however many lines a declaration has: the value is kept as
// alto × 10^15 + baixo, 0 <= baixo < 10^15 (each amount of a record has 15 digits at most).
class SomaExata {
public:
    static constexpr qint64 Base = 1000000000000000LL;

    void somar(qint64 v)
    {
        // |v| < 10^16 (a field of 15 characters): baixo stays far from the 64-bit limits
        baixo_ += v % Base;
        alto_ += v / Base;
        while (baixo_ >= Base) {
            baixo_ -= Base;
            ++alto_;
        }
        while (baixo_ < 0) {
            baixo_ += Base;
            --alto_;
        }
    }
    // The sum when it fits a 64-bit integer with room to spare.
    std::optional<qint64> valor() const
    {
        if (alto_ < -1000 || alto_ > 1000)
            return std::nullopt;
        return alto_ * Base + baixo_;
    }
    // "1.234.567,89" of the exact value, however large.
    QString formatado() const
    {
        if (auto v = valor())
            return Dinheiro::deCentavos(*v).formatado();
        // only reached by sums far outside any amount: write the digits by hand
        qint64 alto = alto_, baixo = baixo_;
        QString sinal;
        if (alto < 0) {
            sinal = QStringLiteral("-");
            // -(alto × B + baixo) = (-alto - 1) × B + (B - baixo)
            alto = -alto - 1;
            baixo = Base - baixo;
            if (baixo == Base) {
                baixo = 0;
                ++alto;
            }
        }
        QString digitos = QString::number(alto) + QString::number(baixo).rightJustified(15, u'0');
        const QString centavos = digitos.right(2);
        QString inteiro = digitos.left(digitos.size() - 2);
        for (qsizetype k = inteiro.size() - 3; k > 0; k -= 3)
            inteiro.insert(k, u'.');
        return sinal + inteiro + u',' + centavos;
    }
    // Differs from a by more than one centavo.
    bool difere(qint64 a) const
    {
        const auto v = valor();
        if (!v)
            return true;
        const qint64 d = *v - a; // |a| < 10^16 and |*v| < 1.1 × 10^18
        return d > 1 || d < -1;
    }

private:
    qint64 alto_ = 0;
    qint64 baixo_ = 0;
};

struct ValImport { // one declaration of the file, as the layout check adds it up
    QString uf;
    qint64 linha = 0;
    qint64 qtdA1 = 0, qtdA2 = 0, qtdA3 = 0;
    qint64 nA1 = 0, nA2 = 0, nA3 = 0, nA4 = 0;
    qint64 devolucao = 0, ressarcim = 0, totDevEc = 0, totAmpara = 0; // centavos
    SomaExata somaA1, somaA2, somaA4Icms, somaA4Fcp;
};

struct FalhaConversao {
    QString mensagem;
};

qint64 numeroDe(const QString &linha, qint64 numeroLinha, const Layout &l, Alvo a)
{
    const Campo &c = *campoDe(l, a);
    const QStringView t = lerCampo(linha, c);
    if (auto v = lerInteiro(t))
        return *v;
    throw FalhaConversao{QStringLiteral("Erro ao ler o arquivo de importação. ") + prefixo(numeroLinha) + QStringLiteral("o texto ")
                         + entreAspas(t) + QStringLiteral(" das posições ") + QString::number(c.posicao) + QStringLiteral(" a ")
                         + QString::number(c.posicao + c.largura - 1) + QStringLiteral(" do registro ")
                         + QString::fromUtf16(l.tipo) + QStringLiteral(" não é um número válido.")};
}

QString reais(qint64 centavos) { return Dinheiro::deCentavos(centavos).formatado(); }

void compararDeclaracao(QStringList &m, const ValImport &v)
{
    const QString p = prefixo(v.linha);
    if (v.somaA1.difere(v.devolucao))
        m << p + QStringLiteral("Valor do campo ICMS de devoluções de Mercadorias no Registro A0 difere da soma dos Valores "
                                "do ICMS-ST de devolução dos Registros A1. Valor no Registro A0: R$ ")
                 + reais(v.devolucao) + QStringLiteral(". Valor do somatório dos Registros A1: R$ ") + v.somaA1.formatado() + u'.';
    if (v.somaA2.difere(v.ressarcim))
        m << p + QStringLiteral("Valor do campo ICMS de ressarcimentos no Registro A0 difere da soma dos Valores do ICMS-ST "
                                "de ressarcimento dos Registros A2. Valor no Registro A0: R$ ")
                 + reais(v.ressarcim) + QStringLiteral(". Valor do somatório dos Registros A2: R$ ") + v.somaA2.formatado() + u'.';
    if (v.somaA4Icms.difere(v.totDevEc))
        m << p + QStringLiteral("Valor do campo Total do ICMS Devido à UF de Destino no Registro A0 difere da soma dos "
                                "Valores do ICMS dos Registros A4. Valor no Registro A0: R$ ")
                 + reais(v.totDevEc) + QStringLiteral(". Valor do somatório dos Registros A4: R$ ") + v.somaA4Icms.formatado()
                 + u'.';
    if (v.somaA4Fcp.difere(v.totAmpara))
        m << p + QStringLiteral("Valor do campo Total ICMS FCP no Registro A0 difere da soma dos Valores ICMS FCP dos "
                                "Registros A4. Valor no Registro A0: R$ ")
                 + reais(v.totAmpara) + QStringLiteral(". Valor do somatório dos Registros A4: R$ ") + v.somaA4Fcp.formatado()
                 + u'.';
    if (v.qtdA1 != v.nA1)
        m << p + QStringLiteral("Quantidade de Total de Linhas do Anexo I do Registro A0 difere do total de linhas de "
                                "Anexo I, Registros A1.");
    if (v.qtdA2 != v.nA2)
        m << p + QStringLiteral("Quantidade de Total de Linhas do Anexo II do Registro A0 difere do total de linhas de "
                                "Anexo II, Registros A2.");
    if (v.qtdA3 != v.nA3)
        m << p + QStringLiteral("Quantidade de Total de Linhas do Anexo III do Registro A0 difere do total de linhas de "
                                "Anexo III, Registros A3.");
    if (v.uf == u"QX" && v.nA4 > 1)
        m << p + QStringLiteral("Para o estado do QX a Quantidade de Total de Linhas do Anexo EC 87/15 deve ser igual a 1.");
}

} // namespace

ResultadoLayout verificarLayout(const QStringList &linhas) { return verificarLayout(RegistrosArquivo(linhas)); }

ResultadoLayout verificarLayout(const RegistrosArquivo &arquivo)
{
    ResultadoLayout r;
    Limitador limite(r.mensagens);
    const RegistrosArquivo &a = arquivo;
    if (!a.primeiraComeca("A0KST03"))
        r.mensagens << QStringLiteral("Linha 1: Identificação inválida, o arquivo deve iniciar com A0KST03. Verifique o "
                                      "Layout do Arquivo da KEM-ST Versão 3.");
    // lengths: one byte is one character, nothing needs decoding
    struct Tamanho {
        qsizetype curto, longo;
        const char16_t *texto;
    };
    static const Tamanho tamanhos[] = {
        {TamanhoA0Curto, TamanhoA0, u"A0 deveria conter 865 ou 1031 caracteres, mas contém "},
        {55, 55, u"A1 deveria conter 55 caracteres, mas contém "},
        {55, 55, u"A2 deveria conter 55 caracteres, mas contém "},
        {46, 46, u"A3 deveria conter 46 caracteres, mas contém "},
        {48, 48, u"A4 deveria conter 48 caracteres, mas contém "},
    };
    a.paraCada([&](const RegistrosArquivo::Registro &reg) {
        const Tamanho &t = tamanhos[reg.tipo() - '0'];
        const qsizetype n = reg.bytes.size();
        if (n == t.curto || n == t.longo)
            return;
        if (limite.cheio())
            limite.contar(); // past the limit the message is not even made
        else
            r.mensagens << prefixo(reg.numero) + QString::fromUtf16(t.texto) + QString::number(n);
    });
    if (!r.mensagens.isEmpty()) {
        limite.fechar();
        return r;
    }

    // Counts and sums, declaration by declaration. Every figure is read before any
    // message is made: one that is not a number stops the check.
    QVector<ValImport> declaracoes;
    try {
        a.paraCada([&](const RegistrosArquivo::Registro &reg) {
            const QString l = reg.texto();
            const QStringView t = tipoDe(l);
            const qint64 nl = reg.numero;
            if (t == u"A0") {
                ValImport v;
                v.linha = nl;
                v.uf = lerCampo(l, *campoDe(layoutA0(), Alvo::SiglaUF)).toString();
                v.devolucao = numeroDe(l, nl, layoutA0(), Alvo::Devolucao);
                v.ressarcim = numeroDe(l, nl, layoutA0(), Alvo::Ressarcim);
                if (l.size() == TamanhoA0) {
                    v.totDevEc = numeroDe(l, nl, layoutA0(), Alvo::TotIcmsDevEc);
                    v.totAmpara = numeroDe(l, nl, layoutA0(), Alvo::TotIcmsAmpara);
                }
                v.qtdA1 = numeroDe(l, nl, layoutA0(), Alvo::QtdAnexo1);
                v.qtdA2 = numeroDe(l, nl, layoutA0(), Alvo::QtdAnexo2);
                v.qtdA3 = numeroDe(l, nl, layoutA0(), Alvo::QtdAnexo3);
                declaracoes.push_back(v);
            } else if (declaracoes.isEmpty()) {
                return; // cannot happen once line 1 is an "A0"
            } else if (t == u"A1") {
                declaracoes.back().nA1++;
                declaracoes.back().somaA1.somar(numeroDe(l, nl, layoutA1(), Alvo::ValorLinha));
            } else if (t == u"A2") {
                declaracoes.back().nA2++;
                declaracoes.back().somaA2.somar(numeroDe(l, nl, layoutA2(), Alvo::ValorLinha));
            } else if (t == u"A3") {
                declaracoes.back().nA3++;
            } else if (t == u"A4") {
                declaracoes.back().nA4++;
                declaracoes.back().somaA4Icms.somar(numeroDe(l, nl, layoutA4(), Alvo::ValIcmsPartilha));
                declaracoes.back().somaA4Fcp.somar(numeroDe(l, nl, layoutA4(), Alvo::ValIcmsAmpara));
            }
        });
    } catch (const FalhaConversao &f) {
        r.falhaConversao = f.mensagem;
        return r;
    }
    for (const ValImport &v : declaracoes) {
        compararDeclaracao(r.mensagens, v);
        limite.aparar();
    }
    limite.fechar();
    return r;
}

// ------------------------------------------------------------------ field check

void verificarCampo(QStringList &m, qint64 linha, QStringView valor, const QString &nome, Verificacao verificacao)
{
    switch (verificacao) {
    case Verificacao::Nenhuma:
        return;
    case Verificacao::B:
        if (valor.size() != 1 || (valor[0].toUpper() != u'S' && valor[0].toUpper() != u'N'))
            m << prefixo(linha) + QStringLiteral("Campo possui caractere inválido, deve ser preenchido com S ou N. Campo: ") + nome;
        return;
    case Verificacao::D: {
        if (valor.trimmed().isEmpty() || valor == u"00000000")
            return;
        if (!lerInteiro(valor)) {
            m << prefixo(linha) + QStringLiteral("Campo numérico de data com dados alfa-numéricos - ") + entreAspas(valor)
                     + QStringLiteral(". Campo: ") + nome;
            return;
        }
        // eight digits: a sign or a blank would be stored inside the date text
        bool digitos = valor.size() == 8;
        for (QChar c : valor)
            digitos = digitos && c >= u'0' && c <= u'9';
        const int dia = digitos ? valor.mid(6, 2).toInt() : 0;
        const int mes = digitos ? valor.mid(4, 2).toInt() : 0;
        const int ano = digitos ? valor.mid(0, 4).toInt() : 0;
        if (!(digitos && ano >= 1 && QDate(ano, mes, dia).isValid()))
            m << prefixo(linha) + QStringLiteral("Situação: Campo de data inválido - ") + entreAspas(valor)
                     + QStringLiteral(". Campo: ") + nome;
        return;
    }
    default:
        break;
    }
    // numeric fields
    const std::optional<qint64> lido = lerInteiro(valor);
    const auto alfa = [&] { return prefixo(linha) + QStringLiteral("Campo numérico com dados alfa-numéricos. Campo: ") + nome; };
    if (!lido || valor.contains(u' '))
        m << alfa();
    if (valor.contains(u'-')) {
        m << prefixo(linha) + QStringLiteral("Campo numérico não pode possuir valor negativo. Campo: ") + nome;
        return;
    }
    switch (verificacao) {
    case Verificacao::NMaiorQueZero:
        if (!lido)
            m << alfa();
        else if (*lido <= 0)
            m << prefixo(linha) + QStringLiteral("O valor do campo deve ser maior do que zero. Campo: ") + nome;
        break;
    case Verificacao::NCpf:
        if (!lido)
            m << alfa();
        else if (!ValidaCPF(PreencherZeros(QString::number(*lido), QStringLiteral("E"), 11)))
            m << prefixo(linha) + QStringLiteral("CPF inválido. Campo: ") + nome;
        break;
    case Verificacao::NCnpj:
        if (!lido)
            m << alfa();
        else if (!ValidaCNPJ(PreencherZeros(QString::number(*lido), QStringLiteral("E"), 14)))
            m << prefixo(linha) + QStringLiteral("CNPJ inválido. Campo: ") + nome;
        break;
    default:
        break;
    }
}

void verificarTexto(QStringList &m, qint64 linha, QStringView valor, const QString &nome)
{
    for (QChar c : valor) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F) {
            m << prefixo(linha) + QStringLiteral("Campo possui caractere de controle (byte 0x")
                     + QStringLiteral("%1").arg(uint(u), 2, 16, QChar(u'0')).toUpper()
                     + QStringLiteral("), que não pode ser gravado. Campo: ") + nome;
            return;
        }
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) {
            m << prefixo(linha) + QStringLiteral("Campo possui caractere inválido, inexistente na página de código "
                                                 "Windows-1252 (byte 0x")
                     + QString::number(u, 16).toUpper() + QStringLiteral("). Campo: ") + nome;
            return;
        }
    }
}

// ------------------------------------------------------------------ content check

namespace {

struct ParadaConteudo {
    QString texto;
};

void verificarCampos(QStringList &m, qint64 nl, const QString &l, const Layout &layout, bool extensao)
{
    const bool longo = l.size() == TamanhoA0; // only the "A0" layout has fields read from long records
    for (const Campo &c : layout.campos) {
        if (!c.nome)
            continue;
        // the name is only copied when a message uses it
        const QString nome = QString::fromRawData(reinterpret_cast<const QChar *>(c.nome),
                                                  qsizetype(std::char_traits<char16_t>::length(c.nome)));
        const QStringView v = lerCampo(l, c);
        if (c.tipo == Tipo::Texto) {
            // every text is stored: a byte without a character cannot be
            verificarTexto(m, nl, v, nome);
            continue;
        }
        if (c.verificacoes[0] == Verificacao::Nenhuma || (c.opcoes & Cabecalho))
            continue;
        // the due dates' Ampara amounts are read from every 1031-character record
        if ((c.opcoes & Extensao) && !extensao && !((c.opcoes & LidoNoLongo) && longo))
            continue;
        for (Verificacao x : c.verificacoes)
            verificarCampo(m, nl, v, nome, x);
    }
}

void verificarPeriodo(QStringList &m, qint64 nl, const QString &l)
{
    for (Alvo a : {Alvo::Gmes, Alvo::Gano}) {
        const Campo &c = *campoDe(layoutA0(), a);
        verificarCampo(m, nl, lerCampo(l, c), QString::fromUtf16(c.nome), c.verificacoes[0]);
    }
}

qint64 inteiroOuParada(QStringView t)
{
    if (auto v = lerInteiro(t))
        return *v;
    throw ParadaConteudo{entreAspas(t) + QStringLiteral(" não é um valor inteiro válido")};
}

void verificarA0(QStringList &m, qint64 nl, const QString &l)
{
    const Layout &a0 = layoutA0();
    verificarPeriodo(m, nl, l);
    const QStringView uf = lerCampo(l, *campoDe(a0, Alvo::SiglaUF));
    const QString ufTexto = uf.toString();
    if (!UFValida(CodigoDaUF(ufTexto)))
        m << prefixo(nl) + QStringLiteral("A UF ") + ufTexto + QStringLiteral(" não é uma Unidade Federativa válida.");
    QString ie = lerCampo(l, *campoDe(a0, Alvo::Gcgcte)).toString();
    while (ie.endsWith(u' '))
        ie.chop(1);
    if (!ValidaInscricaoEstadual(ie, ufTexto))
        m << prefixo(nl) + QStringLiteral("A Inscrição Estadual ") + ie + QStringLiteral(" não é válida para Unidade Federativa ")
                 + ufTexto + u'.';
    const qint64 mes = inteiroOuParada(lerCampo(l, *campoDe(a0, Alvo::Gmes)));
    const qint64 ano = inteiroOuParada(lerCampo(l, *campoDe(a0, Alvo::Gano)));
    if (mes < 1 || mes > 12)
        m << prefixo(nl) + QStringLiteral("O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12.");
    if (ano > 2060)
        m << prefixo(nl) + QStringLiteral("O campo Ano do Período de Referência não é um ano válido.");
    else if (ano < 1999)
        m << prefixo(nl) + QStringLiteral("O campo Ano do Período de Referência deve ser maior do que 1999.");
    const bool extensao = l.size() == TamanhoA0 && l[PosicaoFlagEc87 - 1] != u' ';
    verificarCampos(m, nl, l, a0, extensao);
}

} // namespace

namespace {

// The key of a declaration (state, registration, period) with the line of its first
// "A0": a second "A0" with the same key would replace the first declaration, annex lines
// and all, in the same write.
class ChavesRepetidas {
public:
    void verificar(QStringList &m, qint64 nl, const QString &l)
    {
        const Layout &a0 = layoutA0();
        const QString uf = lerCampo(l, *campoDe(a0, Alvo::SiglaUF)).toString();
        const int codigo = CodigoDaUF(uf);
        const auto mes = lerInteiro(lerCampo(l, *campoDe(a0, Alvo::Gmes)));
        const auto ano = lerInteiro(lerCampo(l, *campoDe(a0, Alvo::Gano)));
        if (!UFValida(codigo) || !mes || !ano)
            return; // already refused by the field checks
        const QString ie = lerCampo(l, *campoDe(a0, Alvo::Gcgcte)).trimmed().toString();
        const QString chave = QString::number(codigo) + u'|' + ie + u'|' + QString::number(*mes) + u'|' + QString::number(*ano);
        const auto it = primeiras_.constFind(chave);
        if (it == primeiras_.cend()) {
            primeiras_.insert(chave, nl);
            return;
        }
        m << prefixo(nl) + QStringLiteral("A KEM-ST da UF ") + uf + QStringLiteral(", Inscrição Estadual ") + ie
                 + QStringLiteral(" e período ") + PreencherZeros(QString::number(*mes), QStringLiteral("E"), 2) + u'/'
                 + QString::number(*ano) + QStringLiteral(" já consta na linha ") + QString::number(*it)
                 + QStringLiteral(" deste arquivo. Cada KEM-ST só pode aparecer uma vez no arquivo.");
    }

private:
    QHash<QString, qint64> primeiras_;
};

} // namespace

ResultadoConteudo verificarConteudo(const QStringList &linhas, Interacao *i, Progresso *p)
{
    return verificarConteudo(RegistrosArquivo(linhas), i, p);
}

ResultadoConteudo verificarConteudo(const RegistrosArquivo &arquivo, Interacao *i, Progresso *p)
{
    ResultadoConteudo r;
    Limitador limite(r.mensagens);
    const RegistrosArquivo &a = arquivo;
    ChavesRepetidas chaves;
    try {
        bool primeira = true;
        a.paraCada([&](const RegistrosArquivo::Registro &reg) {
            const QString l = reg.texto();
            const QStringView t = tipoDe(l);
            const qint64 nl = reg.numero;
            if (primeira && nl == 1 && t == u"A0")
                verificarPeriodo(r.mensagens, 1, l);
            primeira = false;
            if (t == u"A0") {
                verificarA0(r.mensagens, nl, l);
                chaves.verificar(r.mensagens, nl, l);
            } else if (t == u"A1")
                verificarCampos(r.mensagens, nl, l, layoutA1(), false);
            else if (t == u"A2")
                verificarCampos(r.mensagens, nl, l, layoutA2(), false);
            else if (t == u"A3")
                verificarCampos(r.mensagens, nl, l, layoutA3(), false);
            else if (t == u"A4")
                verificarCampos(r.mensagens, nl, l, layoutA4(), false);
            limite.aparar();
            if (p)
                p->eventos();
        });
    } catch (const ParadaConteudo &f) {
        r.interrompida = true;
        if (i)
            i->erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível completar a transação. (S4)\r\rErro: ") + f.texto
                                               + QStringLiteral("\r\rErro: ") + f.texto);
    } catch (const std::bad_alloc &) {
        r.interrompida = true;
        if (i)
            i->erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível completar a transação. (S1)\r\rPossível Causa: "
                                                           "Memória insuficiente para o processamento.\r\rErro: Out of memory"));
    }
    limite.fechar();
    return r;
}

} // namespace kemst::importacao
