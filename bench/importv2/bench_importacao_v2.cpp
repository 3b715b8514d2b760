// Figures of the take-over of version-2 data, in one run:
//   (a) the whole import (three steps, validation included) of N declarations with 6 due
//       dates and 5 annex lines each, with the time of each step;
//   (b) a bare loop that reads the same tables with the same library (shapelib) and inserts
//       the same rows with prepared statements in one transaction, and the ratio; (b') the
//       same loop on a database with forced writes off, as the import runs;
//   (c) peak memory of the import (a child process) against the tables' size;
//   (d) the price of one commit with forced writes here, and the state the import leaves
//       the database in (forced writes back on, no preventive copy beside it).
// The tables are written by the fixtures' own script (python3).
// Usage: bench_importacao_v2 [declarations=10000]
#include "storage/auxiliares.h"
#include "storage/dinheiro.h"
#include "storage/dmkemst.h"
#include "import/importacao_v2.h"
#include "storage/interacao.h"
#include "validation/regras_validacao.h"
#include "storage/servicos_banco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <shapefil.h>

using namespace kemst;

namespace {

std::unique_ptr<TDMKEMST> novoBanco(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/Dados"));
    QFile::copy(QStringLiteral(KEMST_BENCH_BIN "/banco/KEMST.fdb"), home + QStringLiteral("/Dados/KEMST.fdb"));
    QFile(home + QStringLiteral("/Dados/KEMST.fdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("KEMST_HOME", QFile::encodeName(home));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/config"));
    auto dm = std::make_unique<TDMKEMST>();
    carregarEstados(dm->estados());
    dm->commit();
    return dm;
}

// Peak resident size of this process image (see bench_importacao for why not ru_maxrss).
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The time at which each status line of the run appeared.
class Cronometro : public Progresso {
public:
    Cronometro() { t.start(); }
    void linha(const QString &texto) override { marcas.push_back({texto, t.nsecsElapsed() / 1e9}); }
    void passo(qint64, qint64) override {}
    QElapsedTimer t;
    QVector<QPair<QString, double>> marcas;
};

// The import in a process of its own: its time, the time of each step and its peak memory.
int filhoImportacao(const QString &pasta, const QString &home)
{
    auto dm = novoBanco(home);
    const long antes = rssKb();
    InteracaoRoteirizada i;
    Cronometro p;
    RegrasDoSistema regras(*dm);
    const auto r = importacao::v2::importarV2(pasta, {}, *dm, regras, i, p);
    const double t = p.t.nsecsElapsed() / 1e9;
    // the database as the import leaves it: forced writes back on, no preventive copy left
    const auto fw = dm->conexao().consultarUm(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
    const bool forcada = fw && fw->inteiro(0) != 0;
    const bool copiaFicou = QFile::exists(CaminhoBanco + QStringLiteral(".old"));
    std::printf("%.3f %ld %ld %d %d %d %d %d %d %d %d\n", t, antes, rssKb(), r.guiasIncluidas, r.vencimentos, r.linhasAnexo,
                r.guiasValidadas, r.guiasInconsistentes, r.semFalhas() ? 1 : 0, forcada ? 1 : 0, copiaFicou ? 1 : 0);
    for (int k = 0; k + 1 < p.marcas.size(); ++k)
        std::printf("%s\t%.2f\n", qPrintable(p.marcas[k].first), p.marcas[k + 1].second - p.marcas[k].second);
    return r.semFalhas() ? 0 : 1;
}

// What one commit of a one-row write costs on this disk (the database writes through).
double custoCommit(TDMKEMST &dm, int vezes)
{
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < vezes; ++k) {
        dm.conexao().executar(QStringLiteral("UPDATE DECLARANTE SET NOME = NOME WHERE CPF = 52998224725"));
        dm.commit();
    }
    return t.nsecsElapsed() / 1e6 / vezes;
}

// ---- the bare loop: shapelib's own reads, the data module's prepared inserts, one commit
struct Dbf {
    explicit Dbf(const QString &caminho) : h(DBFOpen(QFile::encodeName(caminho).constData(), "rb")) {}
    ~Dbf() { DBFClose(h); }
    QString s(int r, const char *campo) const
    {
        return QString::fromLatin1(DBFReadStringAttribute(h, r, DBFGetFieldIndex(h, campo)));
    }
    Dinheiro m(int r, const char *campo) const { return Dinheiro::deDecimal(s(r, campo)).value_or(Dinheiro()); }
    int n(int r, const char *campo) const { return DBFReadIntegerAttribute(h, r, DBFGetFieldIndex(h, campo)); }
    QString d(int r, const char *campo) const
    {
        const QString t = s(r, campo);
        return t.size() == 8 ? t.mid(6, 2) + t.mid(4, 2) + t.left(4) : QString();
    }
    int registros() const { return DBFGetRecordCount(h); }
    DBFHandle h;
};

int lacoSimples(TDMKEMST &dm, const QString &pasta)
{
    int linhas = 0;
    {
        Dbf t(pasta + QStringLiteral("/Declaran.dbf"));
        for (int r = 0; r < t.registros(); ++r) {
            Declarante d;
            d.cpf = t.s(r, "CPF").toLongLong();
            d.nome = t.s(r, "NOME");
            d.cargo = t.s(r, "CARGO");
            d.dddFone = t.s(r, "DDDFONE").toLongLong();
            d.nroFone = t.s(r, "NROFONE").toLongLong();
            d.email = t.s(r, "EMAIL");
            dm.declInsert(d);
            ++linhas;
        }
    }
    {
        Dbf t(pasta + QStringLiteral("/Substit.dbf"));
        for (int r = 0; r < t.registros(); ++r) {
            Contribuinte c;
            c.uffav = CodigoDaUF(t.s(r, "UFFAV"));
            c.cgcte = t.s(r, "CGCTE");
            c.cnpj = t.s(r, "CGCMF").toLongLong();
            c.nome = t.s(r, "NOME");
            c.endereco = t.s(r, "ENDERECO");
            c.municipio = t.s(r, "MUNICIP");
            c.uf = CodigoDaUF(t.s(r, "UF"));
            c.cep = t.s(r, "CEP").toLongLong();
            c.dddFone = t.s(r, "DDDFONE").toLongLong();
            c.nroFone = t.s(r, "NROFONE").toLongLong();
            dm.contInsert(c);
            ++linhas;
        }
    }
    {
        Dbf t(pasta + QStringLiteral("/Kemst.dbf"));
        static const char *const valores[] = {"PRODUTOS", "IPI", "DESPESAS", "BASEPROP", "ICMSPROP", "BASESUBST",
                                              "RETIDO", "DEVOLUCAO", "RESSARCIM", "CRANTERIOR", "CRSEGUINTE", "RECOLHER",
                                              "AUTUACOES", "REPASSE", "DEVIDO", "REPASSERET"};
        Dinheiro Declaracao::*const colunas[] = {&Declaracao::produtos, &Declaracao::ipi, &Declaracao::despesas,
                                                 &Declaracao::baseProp, &Declaracao::icmsProp, &Declaracao::baseSubst,
                                                 &Declaracao::retido, &Declaracao::devolucao, &Declaracao::ressarcim,
                                                 &Declaracao::crAnterior, &Declaracao::crSeguinte, &Declaracao::recolher,
                                                 &Declaracao::autuacoes, &Declaracao::repasse, &Declaracao::devido,
                                                 &Declaracao::repasseOut};
        for (int r = 0; r < t.registros(); ++r) {
            Declaracao d;
            d.chave = {CodigoDaUF(t.s(r, "GUF")), t.s(r, "SUBSCGCTE"), t.n(r, "MES"), t.n(r, "ANO")};
            d.observacao = t.s(r, "OBS");
            d.local = t.s(r, "LOCAL");
            d.data = t.d(r, "DATA");
            d.cpfDeclarante = t.s(r, "DECLCPF").toLongLong();
            d.cnpjContribuinte = t.s(r, "SUBSCGCMF").toLongLong();
            for (int k = 0; k < 16; ++k)
                d.*colunas[k] = t.m(r, valores[k]);
            d.retificacao = t.s(r, "RETIFICA") == u"T" ? QStringLiteral("S") : QStringLiteral("N");
            d.semMovimento = t.s(r, "SEMMOVIM") == u"T" ? QStringLiteral("S") : QStringLiteral("N");
            d.transferencia = t.n(r, "TRANSFERIU") == 1 ? QStringLiteral("S") : QStringLiteral("N");
            d.distribuidor = t.n(r, "DISTRIBUID") == 2 ? QStringLiteral("S") : QStringLiteral("N");
            dm.kemstInsert(d);
            ++linhas;
            for (int k = 1; k <= 6; ++k) {
                const QByteArray v = "VLPARC" + QByteArray::number(k), dv = "DTVENC" + QByteArray::number(k);
                const Dinheiro valor = t.m(r, v.constData());
                if (valor > Dinheiro()) {
                    dm.vencInsert({d.chave, t.d(r, dv.constData()), valor, Dinheiro()});
                    ++linhas;
                }
            }
        }
    }
    for (int anexo = 1; anexo <= 2; ++anexo) {
        Dbf t(pasta + QStringLiteral("/Anexo%1.dbf").arg(anexo));
        for (int r = 0; r < t.registros(); ++r) {
            LinhaAnexo12 l;
            l.chave = {CodigoDaUF(t.s(r, "GUF")), t.s(r, "SUBSCGCTE"), t.n(r, "MES"), t.n(r, "ANO")};
            l.numero = QString::number(t.n(r, "NUMERO"));
            l.serie = t.s(r, "SERIE");
            l.cgcte = t.s(r, "CGCTE");
            l.dataEmissao = t.d(r, "DTEMIS");
            l.valor = t.m(r, "VALOR");
            dm.anxInsert(anexo, l);
            ++linhas;
        }
    }
    {
        Dbf t(pasta + QStringLiteral("/Anexo3.dbf"));
        for (int r = 0; r < t.registros(); ++r) {
            dm.anx3Insert({{CodigoDaUF(t.s(r, "GUF")), t.s(r, "SUBSCGCTE"), t.n(r, "MES"), t.n(r, "ANO")},
                           t.s(r, "DESTCGCTE"), t.m(r, "VLBASECAL"), t.m(r, "VLICMS")});
            ++linhas;
        }
    }
    dm.commit();
    return linhas;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("FIREBIRD"))
        qputenv("FIREBIRD", KEMST_BENCH_BIN "/firebird");
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(raiz.path() + QStringLiteral("/lock")));
    qputenv("KEMST_PLUGINS", KEMST_BENCH_BIN);
    qputenv("KEMST_SEM_ABERTURA", "1");
    if (argc == 4 && QByteArray(argv[1]) == "importar")
        return filhoImportacao(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    const int total = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString pasta = raiz.path() + QStringLiteral("/Dbfs");
    if (QProcess::execute(QStringLiteral("python3"), {QStringLiteral(KEMST_BENCH_GERADOR), QStringLiteral("--massa"),
                                                      QString::number(total), pasta}) != 0) {
        std::fprintf(stderr, "python3 could not write the tables\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files))
        bytes += f.size();
    const double mb = bytes / 1e6;
    std::printf("tables: %d declarations, 6 due dates and 5 annex lines each; %.2f MB in all\n", total, mb);

    // (a) and (c): the import in a child process
    QProcess filho;
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("importar"), pasta, raiz.path() + QStringLiteral("/a")});
    filho.waitForFinished(-1);
    const QList<QByteArray> saida = filho.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> v = saida.value(0).split(' ');
    if (v.size() != 11) {
        std::fprintf(stderr, "the import's process failed: %s\n", filho.readAllStandardError().constData());
        return 1;
    }
    const double tImport = v[0].toDouble();
    std::printf("(a) import: %s declarations, %s due dates, %s annex lines, %s validated (%s inconsistent) in %.2f s "
                "= %.1f declarations/s%s\n",
                v[3].constData(), v[4].constData(), v[5].constData(), v[6].constData(), v[7].constData(), tImport,
                v[3].toDouble() / tImport, v[8] == "1" ? "" : " (WITH FAILURES)");
    for (int k = 1; k < saida.size(); ++k) {
        const QList<QByteArray> c = saida[k].split('\t');
        std::printf("      %-45s %8s s\n", c.value(0).constData(), c.value(1).constData());
    }
    const double antes = v[1].toDouble() / 1024, pico = v[2].toDouble() / 1024;
    std::printf("(c) peak RSS %.1f MB (%.1f MB before the import): growth %.1f MB = %.2fx the tables, peak = %.2fx\n", pico,
                antes, pico - antes, (pico - antes) / mb, pico / mb);

    // (b) the bare loop, then the price of one commit here
    {
        auto dm = novoBanco(raiz.path() + QStringLiteral("/b"));
        QElapsedTimer t;
        t.start();
        const int linhas = lacoSimples(*dm, pasta);
        const double tBare = t.nsecsElapsed() / 1e9;
        std::printf("(b) bare read + prepared-insert loop, one transaction: %d rows in %.2f s; import / bare = %.2fx\n", linhas,
                    tBare, tImport / tBare);
        // the same loop on a database whose forced writes are off, as the import runs
        auto semForcar = novoBanco(raiz.path() + QStringLiteral("/b2"));
        semForcar->commit();
        semForcar->desconectar();
        servicos::gravacaoForcada(CaminhoBanco, false);
        t.start();
        lacoSimples(*semForcar, pasta);
        const double tBare2 = t.nsecsElapsed() / 1e9;
        std::printf("(b') the same bare loop with forced writes off: %.2f s; import / bare = %.2fx\n", tBare2, tImport / tBare2);
        const double ms = custoCommit(*dm, 100);
        std::printf("(d) one commit of a one-row write with forced writes: %.1f ms here; the import commits %d times (one per "
                    "declaration row, three per validation, one per other step), with forced writes off during the run; "
                    "after it forced writes are %s and the preventive copy is %s\n",
                    ms, 4 * total + 4, v[9] == "1" ? "on" : "OFF", v[10] == "1" ? "STILL THERE" : "gone");
    }
    return 0;
}
