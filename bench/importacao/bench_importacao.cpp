// Figures of the own-system import and the generation, in one run:
//   (a) layout + content check in MB/s beside reading and splitting the file into lines;
//   (b) import write + validation in declarations/s beside a bare prepared-insert loop of
//       the same rows in one transaction;
//   (c) peak memory of the import (a child process) against the file's size;
//   (d) generation of 1 000 transmission files in files/s.
// Usage: bench_importacao [declarations=10000]
#include "storage/auxiliares.h"
#include "import/conversao_registros.h"
#include "storage/dmkemst.h"
#include "transmission/geracao_arquivos.h"
#include "import/importacao_sistema_proprio.h"
#include "storage/interacao.h"
#include "validation/regras_validacao.h"
#include "storage/texto1252.h"
#include "import/verificacao_arquivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace kemst;

namespace {

// pos is a 1-based column. The function overwrites v.size() characters from there, so trocar(l,
// 14, ie) with a 14-character ie replaces columns 14 to 27 (indices 13 to 26).
QString trocar(QString l, int pos, const QString &v)
{
    l.replace(pos - 1, v.size(), v);
    return l;
}
// Pads with zeros to width w and never truncates: n(7, 2) gives "07", and n(123, 2) stays "123".
QString n(qint64 v, int w) { return QString::number(v).rightJustified(w, u'0'); }

// The base is "224" plus k in six digits, so k must stay below 1 000 000 to keep it nine digits
// long. The check digit is 11 minus the mod-11 sum under the weights, and 10 or 11 become 0. For k
// = 0 the base is 224000000, the sum is 2·2 + 2·9 + 4·8 = 54, 54 % 11 = 10, and the digit is 1,
// giving "2240000001".
QString ieRS(int k)
{
    const QString base = QStringLiteral("224") + n(k, 6);
    static const int pesos[] = {2, 9, 8, 7, 6, 5, 4, 3, 2};
    int s = 0;
    for (int i = 0; i < 9; ++i)
        s += (base[i].unicode() - u'0') * pesos[i];
    int d = 11 - s % 11;
    if (d >= 10)
        d = 0;
    return base + QString::number(d);
}

// The first line of the model file is the A0 template. Each declaration is written as one A0 line
// followed by three A1, two A2, two A3 and one A4 line, each ending in CRLF. The whole text is
// then encoded in Windows-1252.
QByteArray gerarArquivo(int total)
{
    QFile f(QStringLiteral(KEMST_BENCH_MODELO));
    f.open(QIODevice::ReadOnly);
    const QString modelo = importacao::dividirLinhas(f.readAll()).front();
    QString t;
    for (int k = 0; k < total; ++k) {
        // The IE is padded to 14 columns and reused unchanged in the A1 and A2 lines, so those
        // lines carry the same key as their A0.
        const QString ie = ieRS(k).leftJustified(14);
        QString a0 = trocar(modelo, 14, ie);
        QString vencimentos;
        // Six due dates, 20170210 to 20170710, with amounts 10000 to 10005 written in 15 digits.
        for (int v = 0; v < 6; ++v)
            vencimentos += QStringLiteral("2017") + n(v + 2, 2) + QStringLiteral("10") + n(10000 + v, 15);
        a0 = trocar(a0, 30, vencimentos);
        // These totals must match the annex lines written below: 3 × 1000 for A1 and 2 × 500 for
        // A2.
        a0 = trocar(a0, 275, n(3 * 1000, 15)); // three A1 lines of 10,00
        a0 = trocar(a0, 290, n(2 * 500, 15));  // two A2 lines of 5,00
        // Read in six-digit groups this is 3, 2, 2, the numbers of A1, A2 and A3 lines each
        // declaration gets.
        a0 = trocar(a0, 833, QStringLiteral("000003000002000002"));
        // 700 and 150 are the same two amounts the A4 line carries.
        a0 = trocar(a0, 1002, n(700, 15) + n(150, 15));
        t += a0 + QStringLiteral("\r\n");
        for (int j = 0; j < 3; ++j)
            t += QStringLiteral("A1") + n(j + 1, 13) + QStringLiteral("1  ") + ie + QStringLiteral("20170105") + n(1000, 15)
                 + QStringLiteral("\r\n");
        for (int j = 0; j < 2; ++j)
            t += QStringLiteral("A2") + n(j + 1, 13) + QStringLiteral("1  ") + ie + QStringLiteral("20170106") + n(500, 15)
                 + QStringLiteral("\r\n");
        for (int j = 0; j < 2; ++j)
            t += QStringLiteral("A3") + (j ? QStringLiteral("4680001479    ") : QStringLiteral("2243658792    ")) + n(100000, 15)
                 + n(18000, 15) + QStringLiteral("\r\n");
        t += QStringLiteral("A4") + QStringLiteral("20170210") + n(700, 15) + QStringLiteral("20170210") + n(150, 15)
             + QStringLiteral("\r\n");
    }
    return paraWin1252(t);
}

// A fresh copy of the delivered database in its own program folder.
std::unique_ptr<TDMKEMST> novoBanco(const QString &home)
{
    // The environment and the settings path are set before TDMKEMST is constructed, and they keep
    // pointing at this home until the next call.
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

// Peak resident size of this process image. Not getrusage's ru_maxrss: Linux carries that
// across fork and exec, so a child started by this benchmark would report the parent's peak.
long rssKb()
{
    // Parses a line such as "VmHWM:   12345 kB" to 12345. It returns -1 if the file cannot be
    // opened or the line is absent.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// This is the child mode. The baseline is taken after the database is opened, so the growth covers
// only the import. It prints "before peak declarations" on one line, the line the parent parses,
// and exits 0 only if the import went through.
int filhoMemoria(const QString &arquivo, const QString &home)
{
    auto dm = novoBanco(home);
    const long antes = rssKb();
    InteracaoRoteirizada i;
    ProgressoNulo p;
    RegrasDoSistema regras(*dm);
    const auto r = importacao::importarArquivo(arquivo, *dm, regras, i, p);
    std::printf("%ld %ld %d\n", antes, rssKb(), r.guias);
    return r.importado() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    // These two variables are set only when empty. Since the child started below inherits this
    // process's environment, it uses the parent's engine and lock folder rather than its own.
    if (qEnvironmentVariableIsEmpty("FIREBIRD"))
        qputenv("FIREBIRD", KEMST_BENCH_BIN "/firebird");
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(raiz.path() + QStringLiteral("/lock")));
    qputenv("KEMST_PLUGINS", KEMST_BENCH_BIN);
    qputenv("KEMST_SEM_ABERTURA", "1");
    // The child mode is recognised by exactly three arguments, the first being "memoria".
    if (argc == 4 && QByteArray(argv[1]) == "memoria")
        return filhoMemoria(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    const int total = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString arquivo = raiz.path() + QStringLiteral("/entrada.txt");
    {
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(gerarArquivo(total));
    }
    const double mb = QFileInfo(arquivo).size() / 1e6;
    std::printf("file: %d declarations, %.2f MB\n", total, mb);

    // dm1 is also the database that the import in (b) writes to.
    auto dm1 = novoBanco(raiz.path() + QStringLiteral("/b1")); // also loads the table of states
    // (a)
    QElapsedTimer t;
    importacao::RegistrosArquivo registros;
    t.start();
    importacao::lerRegistros(arquivo, registros);
    const double tLer = t.nsecsElapsed() / 1e9;
    t.restart();
    // tCheck covers both the layout check and the content check, on the records already read. The
    // interaction is scripted, so no question blocks the run.
    const auto layout = importacao::verificarLayout(registros);
    InteracaoRoteirizada i;
    const auto conteudo = importacao::verificarConteudo(registros, &i);
    const double tCheck = t.nsecsElapsed() / 1e9;
    if (!conteudo.mensagens.isEmpty())
        std::printf("first message: %s\n", qPrintable(conteudo.mensagens.front()));
    std::printf("(a) read+split %.3f s = %.1f MB/s; layout+content check %.3f s = %.1f MB/s (%.2fx; %lld messages)\n", tLer,
                mb / tLer, tCheck, mb / tCheck, tCheck / tLer,
                qint64(layout.mensagens.size() + conteudo.mensagens.size()));

    // (b) the import (checks included, then without them) and the bare loop
    double tImport = 0;
    {
        auto &dm = dm1;
        InteracaoRoteirizada ii;
        ProgressoNulo p;
        t.restart();
        RegrasDoSistema regras(*dm);
        // importarArquivo reads and checks the file again. That is why the write-plus-validation
        // figure subtracts the (a) times from tImport.
        const auto r = importacao::importarArquivo(arquivo, *dm, regras, ii, p);
        tImport = t.nsecsElapsed() / 1e9;
        std::printf("(b) import: %d declarations in %.2f s (checks %.2f s); write + validation %.2f s = %.0f declarations/s\n",
                    r.guias, tImport, tLer + tCheck, tImport - tLer - tCheck, r.guias / (tImport - tLer - tCheck));
    }
    {
        // A second, fresh database. The lines are taken from the records already read in (a), and
        // this happens before the timer restarts.
        auto dm = novoBanco(raiz.path() + QStringLiteral("/b2"));
        QStringList linhas;
        registros.paraCada([&](const importacao::RegistrosArquivo::Registro &r) { linhas << r.texto(); });
        t.restart();
        ChaveDeclaracao c;
        for (const QString &l : linhas) {
            const QStringView tipo = QStringView(l).left(2);
            // Lines are dispatched by their two-character type. Each A0 sets the key c that the
            // annex lines after it reuse, so annex lines must follow their own A0. Any other type
            // is skipped.
            if (tipo == u"A0") {
                const auto g = importacao::lerA0(l);
                c = g.guia.chave;
                // Every A0 carries the same declarant from the template, so only the first one
                // inserts it and the rest update it.
                dm->declExists(g.declarante.cpf) ? dm->declUpdate(g.declarante) : dm->declInsert(g.declarante);
                Contribuinte ct;
                ct.uffav = ct.uf = c.guf;
                ct.cgcte = c.gcgcte;
                ct.cnpj = g.guia.cnpjContribuinte;
                dm->contInsert(ct);
                dm->kemstInsert(g.guia);
                for (const auto &v : importacao::lerVencimentos(l, c))
                    dm->vencInsert(v);
            } else if (tipo == u"A1" || tipo == u"A2") {
                dm->anxInsert(tipo == u"A1" ? 1 : 2, importacao::lerAnexo12(l, c));
            } else if (tipo == u"A3") {
                dm->anx3Insert(importacao::lerAnexo3(l, c));
            } else if (tipo == u"A4") {
                dm->anxEC87Insert(importacao::lerAnexoEC87(l, c));
            }
        }
        // One commit covers every row of the loop.
        dm->commit();
        const double tBare = t.nsecsElapsed() / 1e9;
        std::printf("(b) bare prepared-insert loop: %.2f s = %.0f declarations/s; import write+validation / bare = %.2fx\n",
                    tBare, total / tBare, (tImport - tLer - tCheck) / tBare);

        // (d) 1 000 transmission files from this database
        dm->conexao().executar(QStringLiteral("UPDATE KEMST SET INCONSISTENTE = 'N'"));
        dm->commit();
        FiltroGuias f;
        f.soConsistentes = true;
        // At most the first 1000 consistent entries; fewer if the file held fewer declarations.
        QVector<EntradaGuia> e = listarGuias(*dm, f).mid(0, 1000);
        InteracaoRoteirizada ii;
        ProgressoNulo p;
        GeracaoArquivos g(*dm, ii, p);
        // the generation figure measures the writing, not the rules
        g.liberada = [](TDMKEMST &, const ChaveDeclaracao &, Interacao *) { return true; };
        g.iniciar = [](const QString &, QString *) { return true; };
        const QString destino = raiz.path() + QStringLiteral("/destino");
        QDir().mkpath(destino);
        t.restart();
        const auto r = g.gerar(e, destino);
        const double tGer = t.nsecsElapsed() / 1e9;
        std::printf("(d) generation: %d files in %.2f s = %.1f files/s\n",
                    int(r.arquivos.size()), tGer, r.arquivos.size() / tGer);
    }

    // (c) peak memory of an import in a child process
    QProcess filho;
    // The same program runs again in child mode, with its own home folder /c, so the child's VmHWM
    // reflects only its own run.
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("memoria"), arquivo, raiz.path() + QStringLiteral("/c")});
    filho.waitForFinished(-1);
    const QList<QByteArray> v = filho.readAllStandardOutput().trimmed().split(' ');
    // If the child failed or printed something else, the (c) line is simply left out.
    if (v.size() == 3) {
        // The values are in kB, so 51200 / 1024 gives 50.0.
        const double antes = v[0].toDouble() / 1024, pico = v[1].toDouble() / 1024;
        std::printf("(c) import of %s declarations: peak RSS %.1f MB (%.1f MB before the import): growth %.1f MB = %.2fx the file, peak = %.2fx\n",
                    v[2].constData(), pico, antes, pico - antes, (pico - antes) / mb, pico / mb);
    }
    return 0;
}
