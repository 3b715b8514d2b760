#include "storage/auxiliares.h"

#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "versao.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace kemst {

namespace {

TArrayOfDadosUF g_estados;

Interacao *ou(Interacao *i) { return i ? i : interacaoPadrao(); }

ChaveDeclaracao chaveDe(int uf, const QString &cgcte, int ano, int mes) { return {uf, cgcte, mes, ano}; }

} // namespace

bool EhNumero(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return re.match(texto).hasMatch();
}

QString PreencherZeros(const QString &texto, const QString &lado, int largura)
{
    // shortest decimal form of the number (007 → 7); anything else → 0
    QString t = texto.trimmed();
    QString r;
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?\\d+$"));
    if (inteiro.match(t).hasMatch()) {
        bool neg = t.startsWith(u'-');
        if (t.startsWith(u'-') || t.startsWith(u'+'))
            t.remove(0, 1);
        while (t.size() > 1 && t.front() == u'0')
            t.remove(0, 1);
        r = (neg && t != u"0") ? u'-' + t : t;
    } else if (EhNumero(t)) {
        QString n = t;
        n.replace(u',', u'.');
        bool ok = false;
        const double d = n.toDouble(&ok);
        r = ok ? QString::number(d, 'g', 15) : QStringLiteral("0");
    } else {
        r = QStringLiteral("0");
    }
    while (r.size() < largura)
        r = lado == u"D" ? r + u'0' : u'0' + r;
    return r;
}

QString PreencherEspacos(const QString &texto, const QString &lado, int largura)
{
    QString r = texto;
    while (r.size() < largura)
        r = lado == u"D" ? r + u' ' : u' ' + r;
    return r;
}

QString LimparCNPJ(const QString &texto)
{
    QString t = texto;
    t.remove(u'.').remove(u'-').remove(u'/');
    return PreencherZeros(t, QStringLiteral("E"), 14);
}

QString FormatarCNPJ(const QString &texto)
{
    const QString t = PreencherZeros(texto, QStringLiteral("E"), 14);
    return t.mid(0, 2) + u'.' + t.mid(2, 3) + u'.' + t.mid(5, 3) + u'/' + t.mid(8, 4) + u'-' + t.mid(12, 2);
}

QString FormatarCPF(const QString &texto)
{
    QString t = texto;
    t.remove(u'.').remove(u'-');
    t = PreencherZeros(t, QStringLiteral("E"), 11);
    return t.mid(0, 3) + u'.' + t.mid(3, 3) + u'.' + t.mid(6, 3) + u'-' + t.mid(9, 2);
}

QString FormatarCGCTE(const QString &texto, bool comBarra)
{
    QString t = texto.trimmed();
    t.remove(u'/');
    t = PreencherZeros(t, QStringLiteral("E"), 10);
    return comBarra ? t.left(3) + u'/' + t.mid(3, 7) : t.left(10);
}

QString AjustarData8(const QString &texto) { return PreencherZeros(texto.trimmed(), QStringLiteral("E"), 8); }

QString DataParaTexto(const QDate &data)
{
    if (!data.isValid() || data == QDate(1899, 12, 30))
        return QString();
    int ano = data.year();
    QString a = QString::number(ano);
    if (ano >= 1 && ano <= 9)
        a = QStringLiteral("20") + PreencherZeros(a, QStringLiteral("E"), 2);
    else if (ano >= 10 && ano <= 999)
        a = a.rightJustified(4, u'0'); // the stored text always has eight characters
    return PreencherZeros(QString::number(data.day()), QStringLiteral("E"), 2)
           + PreencherZeros(QString::number(data.month()), QStringLiteral("E"), 2) + a;
}

QString CarimboDataHora(const QDateTime &agora)
{
    if (!agora.isValid())
        return QStringLiteral("_0");
    const QDate d = agora.date();
    const QTime h = agora.time();
    auto z2 = [](int v) { return PreencherZeros(QString::number(v), QStringLiteral("E"), 2); };
    return u'_' + z2(d.day()) + u'-' + z2(d.month()) + u'-' + QString::number(d.year()) + u'_' + z2(h.hour()) + u'-'
           + z2(h.minute()) + u'-' + z2(h.second()) + u'-' + PreencherZeros(QString::number(h.msec()), QStringLiteral("E"), 4);
}

// ---------------------------------------------------------------- states

void carregarEstados(const TArrayOfDadosUF &estados) { g_estados = estados; }
const TArrayOfDadosUF &TabelaEstados() { return g_estados; }

QString SiglaDaUF(const QString &codigo)
{
    for (const DadosUF &e : g_estados)
        if (e.codigo == codigo)
            return e.sigla;
    return g_estados.isEmpty() ? QString() : g_estados.first().sigla;
}

QString SiglaDaUF(int codigo) { return SiglaDaUF(QString::number(codigo)); }

int CodigoDaUF(const QString &sigla)
{
    for (const DadosUF &e : g_estados)
        if (e.sigla == sigla)
            return e.codigo.toInt();
    return -1;
}

bool UFValida(const QString &codigo)
{
    for (const DadosUF &e : g_estados)
        if (e.codigo == codigo)
            return true;
    return false;
}

bool UFValida(int codigo) { return UFValida(QString::number(codigo)); }

// ---------------------------------------------------------------- versions

Versao VersaoPrograma() { return {KEMST_VERSAO_MAIOR, KEMST_VERSAO_MENOR, KEMST_VERSAO_RELEASE, KEMST_VERSAO_BUILD}; }

Versao VersaoArquivo(const QString &arquivo)
{
    // Linux files carry no version resource; a shared library's soname suffix
    // (libfbclient.so.3.0.11) or our programs' "--version" answer stands in for it.
    Versao v{0, 0, 0, 0};
    const QFileInfo fi(arquivo);
    if (!fi.exists())
        return v;
    const QString nome = QFileInfo(fi.canonicalFilePath()).fileName();
    const auto m = QRegularExpression(QStringLiteral("\\.so\\.(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?$")).match(nome);
    if (m.hasMatch()) {
        for (int k = 0; k < 4; ++k)
            v[k] = quint16(m.captured(k + 1).toUInt());
        return v;
    }
    if (fi.isExecutable() && !fi.isDir() && (nome == u"ProjetoKemSt" || nome == u"pRenovo" || nome == u"kemst")) {
        QProcess p;
        p.start(fi.absoluteFilePath(), {QStringLiteral("--version")});
        if (p.waitForFinished(3000)) {
            const auto mv = QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)"))
                                .match(QString::fromUtf8(p.readAllStandardOutput()));
            if (mv.hasMatch())
                for (int k = 0; k < 4; ++k)
                    v[k] = quint16(mv.captured(k + 1).toUInt());
        }
    }
    return v;
}

QString textoVersao(const Versao &v, int partes)
{
    QStringList l;
    for (int k = 0; k < partes && k < 4; ++k)
        l << QString::number(v[k]);
    return l.join(u'.');
}

// ---------------------------------------------------------------- choice lists

bool ListarCGCTE(TDMKEMST &dm, ListaCGCTE &saida, Interacao *i)
{
    saida.ies = {QStringLiteral("Todos")};
    saida.cnpjs = {QStringLiteral("Todos")};
    try {
        for (const auto &[ie, cnpj] : dm.contCGCTE()) {
            saida.ies << ie;
            saida.cnpjs << FormatarCNPJ(QString::number(cnpj));
        }
        return true;
    } catch (const std::exception &e) {
        if (auto *x = ou(i))
            x->erro(QStringLiteral("ERRO"), QStringLiteral("Problema ao gerar lista de IE e CNPJ.     \r\r") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ListarIE(TDMKEMST &dm, QStringList &lista, Interacao *i)
{
    lista = {QStringLiteral("Todos")};
    try {
        for (const auto &p : dm.contCGCTE())
            lista << p.first;
        return true;
    } catch (const std::exception &e) {
        if (auto *x = ou(i))
            x->erro(QStringLiteral("ERRO"), QStringLiteral("Problema ao gerar lista de CGC/TE.     \r\r") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ListarUF(TDMKEMST &dm, QStringList &lista, Interacao *i)
{
    lista = {QStringLiteral("Todos")};
    try {
        for (int uf : dm.contUFFAV())
            lista << SiglaDaUF(uf);
        return true;
    } catch (const std::exception &e) {
        if (auto *x = ou(i))
            x->erro(QStringLiteral("ERRO"), QStringLiteral("Problema ao gerar a lista de UFs.     \r\r") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool ListarAnos(QStringList &lista, Interacao *, int anoAtual)
{
    lista = {QStringLiteral("Todos")};
    for (int a = anoAtual; a > 2014; --a)
        lista << QString::number(a);
    return true;
}

// ---------------------------------------------------------------- existence

bool ExisteDeclarante(TDMKEMST &dm, qint64 cpf) { return dm.declExists(cpf); }

bool ExisteContribuinte(TDMKEMST &dm, const QString &sigla, const QString &cgcte)
{
    return dm.contExists(CodigoDaUF(sigla), cgcte);
}

bool ExisteDeclaracao(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes)
{
    return dm.kemstExists(chaveDe(CodigoDaUF(sigla), cgcte, ano, mes));
}

static bool temLinhas(TDMKEMST &dm, const QString &tabela, const ChaveDeclaracao &c, const QString &extra = {},
                      const QVector<banco::Valor> &extras = {})
{
    QVector<banco::Valor> p{qint64(c.guf), c.gcgcte, qint64(c.gmes), qint64(c.gano)};
    p += extras;
    return dm.conexao()
        .consultarUm(QStringLiteral("SELECT FIRST 1 GUF FROM %1 WHERE GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ?%2")
                         .arg(tabela, extra),
                     p)
        .has_value();
}

bool TemAnexo1(TDMKEMST &dm, int codigo, int ano, const QString &cgcte, int mes)
{
    return temLinhas(dm, QStringLiteral("ANEXO1"), chaveDe(codigo, cgcte, ano, mes));
}

bool TemAnexo2(TDMKEMST &dm, int codigo, int ano, const QString &cgcte, int mes)
{
    return temLinhas(dm, QStringLiteral("ANEXO2"), chaveDe(codigo, cgcte, ano, mes));
}

bool ExisteLinhaAnexo1(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes, const QString &numero,
                       const QString &cgcteLinha)
{
    return temLinhas(dm, QStringLiteral("ANEXO1"), chaveDe(CodigoDaUF(sigla), cgcte, ano, mes),
                     QStringLiteral(" AND NUMERO = ? AND CGCTE = ?"), {numero, cgcteLinha});
}

bool ExisteLinhaAnexo2(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes, const QString &numero,
                       const QString &cgcteLinha)
{
    return temLinhas(dm, QStringLiteral("ANEXO2"), chaveDe(CodigoDaUF(sigla), cgcte, ano, mes),
                     QStringLiteral(" AND NUMERO = ? AND CGCTE = ?"), {numero, cgcteLinha});
}

bool ExisteLinhaAnexo3(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes, const QString &destcgcte)
{
    return dm.anx3Exists(chaveDe(CodigoDaUF(sigla), cgcte, ano, mes), destcgcte);
}

// ---------------------------------------------------------------- findings

void InserirErros(TDMKEMST &dm, const ChaveDeclaracao &chave, const TArrayOfCodErros &erros)
{
    for (const CodErro &e : erros)
        dm.errosInsert(chave, e.codigo, e.complemento);
}

bool GravarErros(TDMKEMST &dm, int uf, const QString &cgcte, int ano, int mes, const TArrayOfCodErros &erros, Interacao *i)
{
    InserirErros(dm, chaveDe(uf, cgcte, ano, mes), erros);
    try {
        dm.commit();
        return true;
    } catch (const std::exception &e) {
        if (auto *x = ou(i))
            x->erro(QStringLiteral("Atenção"),
                    QStringLiteral("Não foi possível completar a transação. Os dados da validação da KEM-ST não foram salvos.     \rErro: ")
                        + QString::fromUtf8(e.what()));
        return false;
    }
}

void ApagarErros(TDMKEMST &dm, int uf, const QString &cgcte, int ano, int mes) { dm.errosDelete(chaveDe(uf, cgcte, ano, mes)); }

Dinheiro SomarVencimentosFCP(TDMKEMST &dm, int uf, int ano, const QString &cgcte, int mes)
{
    return dm.vencSoma(chaveDe(uf, cgcte, ano, mes)).second;
}

} // namespace kemst
