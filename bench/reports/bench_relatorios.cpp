// The printed declaration. Prints, in one run, each figure beside its baseline, with the
// target and whether it is met:
//  (a) layout + PDF of a declaration with many Annex I lines, beside a bare loop that
//      draws the same lines with QPdfWriter (same fonts, page size and lines per page);
//      the time until the preview shows its first page;
//  (b) peak memory of writing the PDF of one declaration of ~30 and of ~300 pages, each in
//      a child process: pages laid out and written one at a time (what the programs do)
//      beside the whole document laid out first;
//  (c) "kemst relatorio declaracoes" for 1 000 declarations (the whole process) beside a
//      bare QPdfWriter loop drawing the same page items into 1 000 files.
// Run: bench_relatorios [linhas] [declaracoes]
#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "reports/cabecalho_relatorio.h"
#include "reports/exportacao_relatorio.h"
#include "reports/relatorio_declaracao.h"
#include "storage/dmkemst.h"
#include "gui/reports/visualizador_relatorio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace kemst;

namespace {

DadosRelatorioDeclaracao dados(int linhas)
{
    DadosRelatorioDeclaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    k.produtos = Dinheiro::deCentavos(123456);
    d.declaracao = k;
    d.contribuinte = {35, d.chave.gcgcte, 11222333000181, QStringLiteral("Comercial Andrade Ltda"),
                      QStringLiteral("Rua das Flores, 10"), QStringLiteral("Campinas"), 35, {}, 19, 32345678};
    d.declarante.cpf = 52998224725;
    d.declarante.nome = QStringLiteral("Maria Souza");
    for (int i = 0; i < linhas; ++i)
        d.anexo1 << LinhaAnexo12{d.chave, QString::number(100001 + i), QStringLiteral("1"), QStringLiteral("2243658792"),
                                 QStringLiteral("01052016"), Dinheiro::deCentavos(123456 + i)};
    return d;
}

// The same lines drawn straight with QPdfWriter: 5 texts a line, 66 lines a page.
void lacoSimples(const DadosRelatorioDeclaracao &d, const QString &arquivo)
{
    QPdfWriter pdf(arquivo);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter p(&pdf);
    p.scale(10, 10);
    p.setFont(fonteRelatorio(FonteItem{8, false}));
    int naPagina = 0;
    double y = 100;
    for (const LinhaAnexo12 &l : d.anexo1) {
        if (naPagina == 66) {
            pdf.newPage();
            naPagina = 0;
            y = 100;
        }
        p.drawText(QRectF(28, y, 90, 11), Qt::AlignLeft | Qt::AlignVCenter, l.numero);
        p.drawText(QRectF(123, y, 50, 11), Qt::AlignLeft | Qt::AlignVCenter, l.serie);
        p.drawText(QRectF(178, y, 120, 11), Qt::AlignLeft | Qt::AlignVCenter, l.cgcte);
        p.drawText(QRectF(303, y, 100, 11), Qt::AlignHCenter | Qt::AlignVCenter, dataRelatorio(l.dataEmissao));
        p.drawText(QRectF(408, y, 158, 11), Qt::AlignRight | Qt::AlignVCenter, l.valor.formatado());
        y += 11;
        ++naPagina;
    }
}

// Laid-out pages drawn with nothing of ours in between: one QPdfWriter per file, the
// items of each page drawn in order with plain QPainter calls.
void lacoSimplesPaginas(const QVector<Pagina> &paginas, const QString &arquivo)
{
    QPdfWriter pdf(arquivo);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter p(&pdf);
    p.scale(10, 10);
    FonteItem fonte{-1, false};
    for (int n = 0; n < paginas.size(); ++n) {
        if (n > 0)
            pdf.newPage();
        for (const ItemPagina &i : paginas[n].itens) {
            switch (i.tipo) {
            case ItemPagina::Texto:
                if (!(i.fonte == fonte))
                    p.setFont(fonteRelatorio(fonte = i.fonte));
                p.drawText(i.area, int(i.alinhamento), i.texto);
                break;
            case ItemPagina::Linha:
                p.setPen(QPen(Qt::black, i.espessura));
                p.drawLine(i.area.topLeft(), i.area.bottomRight());
                break;
            case ItemPagina::Elipse:
                p.setPen(QPen(Qt::black, i.espessura));
                p.drawEllipse(i.area);
                break;
            case ItemPagina::Imagem:
                p.drawImage(i.area, i.imagem);
                break;
            }
        }
    }
}

double segundos(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

const char *meta(bool atingida) { return atingida ? "atingida" : "NÃO atingida"; }

// CPU seconds of this process (every thread), and of its finished children.
double cpuProprio()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double cpuFilhos()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Peak resident size of this process image (not getrusage's ru_maxrss, which Linux
// carries across fork and exec).
long picoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Child: the PDF of a declaration with `linhas` Annex I lines, page by page or laid out
// whole first. Prints the peak before writing, the peak after it and the pages.
int filhoMemoria(int linhas, bool inteiro, const QString &arquivo)
{
    carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
    const DadosRelatorioDeclaracao d = dados(linhas);
    auto secoes = secoesDeclaracao(d, QDateTime::currentDateTime());
    // fonts and metrics loaded before the first figure
    larguraTexto(QStringLiteral("0"), FonteItem{});
    const long antes = picoKb();
    if (inteiro)
        gravarPdf(montarDocumento(std::move(secoes)), arquivo);
    else
        gravarPdf(std::move(secoes), arquivo);
    const long depois = picoKb();
    // counted once the figures are taken
    const auto paginas = montarDocumento(secoesDeclaracao(d, QDateTime::currentDateTime())).paginas.size();
    std::printf("%ld %ld %lld\n", antes, depois, static_cast<long long>(paginas));
    return 0;
}

struct Memoria {
    double antesMb = 0, crescimentoMb = 0;
    int paginas = 0;
    bool ok = false;
};

Memoria medirMemoria(int linhas, bool inteiro, const QString &arquivo)
{
    QProcess filho;
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("memoria"), QString::number(linhas), inteiro ? QStringLiteral("inteiro") : QStringLiteral("pagina"),
                 arquivo});
    filho.waitForFinished(-1);
    const QList<QByteArray> v = filho.readAllStandardOutput().trimmed().split(' ');
    Memoria m;
    if (filho.exitCode() == 0 && v.size() == 3) {
        m.antesMb = v[0].toDouble() / 1024;
        m.crescimentoMb = (v[1].toDouble() - v[0].toDouble()) / 1024;
        m.paginas = v[2].toInt();
        m.ok = true;
    }
    return m;
}

// ---- (c) 1 000 declarations in a database of their own

constexpr qint64 Cpf = 52998224725, Cnpj = 11222333000181;

QString ie(int k) { return QStringLiteral("9000000000%1").arg(k, 2, 10, QLatin1Char('0')); }

// Ten taxpayers with `quantas` / 10 declarations each, one due date and two Annex I lines
// each.
QVector<ChaveDeclaracao> preencher(TDMKEMST &dm, int quantas)
{
    QVector<ChaveDeclaracao> chaves;
    Declarante d;
    d.cpf = Cpf;
    d.nome = QStringLiteral("Maria Silva");
    d.cargo = QStringLiteral("Contadora");
    d.dddFone = 11;
    d.nroFone = 33334444;
    d.email = QStringLiteral("maria@exemplo.com.br");
    dm.declInsert(d);
    const int contribuintes = 10, porContribuinte = (quantas + contribuintes - 1) / contribuintes;
    for (int t = 0; t < contribuintes; ++t) {
        Contribuinte c;
        c.uffav = CodigoUFQX;
        c.cgcte = ie(t);
        c.cnpj = Cnpj;
        c.nome = QStringLiteral("Comercial %1 Ltda").arg(t);
        c.endereco = QStringLiteral("Rua A, 1");
        c.municipio = QStringLiteral("Cidade");
        c.uf = CodigoUFQX;
        dm.contInsert(c);
        for (int p = 0; p < porContribuinte && chaves.size() < quantas; ++p) {
            Declaracao g;
            g.chave = {CodigoUFQX, ie(t), p % 12 + 1, 2016 + p / 12};
            g.local = QStringLiteral("Cidade");
            g.data = QStringLiteral("15") + QString::number(g.chave.gmes).rightJustified(2, u'0') + QString::number(g.chave.gano);
            g.cpfDeclarante = Cpf;
            g.cnpjContribuinte = Cnpj;
            g.produtos = Dinheiro::deReais(1000);
            g.baseSubst = Dinheiro::deReais(1000);
            g.retido = Dinheiro::deReais(100);
            g.observacao = QStringLiteral("Declaração de teste do relatório.");
            CalcularTotais(g, true);
            dm.kemstInsert(g);
            dm.vencInsert({g.chave, QStringLiteral("10") + QString::number(g.chave.gmes % 12 + 1).rightJustified(2, u'0')
                                        + QString::number(g.chave.gano + (g.chave.gmes == 12)),
                           g.recolher, Dinheiro()});
            for (int a = 0; a < 2; ++a)
                dm.anxInsert(1, {g.chave, QString::number(5001 + a), QStringLiteral("1"), QStringLiteral("2243658792"),
                                 QStringLiteral("01") + QString::number(g.chave.gmes).rightJustified(2, u'0')
                                     + QString::number(g.chave.gano),
                                 Dinheiro::deCentavos(12345 + a)});
            chaves << g.chave;
        }
    }
    dm.commit();
    return chaves;
}

int contarPdf(const QString &pasta) { return int(QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files).size()); }

void medirDeclaracoes(int quantas)
{
    const QString bin = QStringLiteral(KEMST_BENCH_BIN);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-bench-relatorios-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString banco = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), banco);
    QFile(banco).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // the pages of every declaration, laid out before the bare loop's clock starts
    QVector<QVector<Pagina>> documentos;
    {
        TDMKEMST dm;
        carregarEstados(dm.estados());
        const QDateTime agora = QDateTime::currentDateTime();
        for (const ChaveDeclaracao &k : preencher(dm, quantas))
            documentos << montarDocumento(secoesDeclaracao(lerDadosDeclaracao(dm, k), agora)).paginas;
        dm.commit();
    }
    qsizetype paginas = 0;
    for (const auto &d : documentos)
        paginas += d.size();

    const QString pastaSimples = home.path() + QStringLiteral("/simples");
    const QString pastaKemst = home.path() + QStringLiteral("/kemst");
    QDir().mkpath(pastaSimples);
    QDir().mkpath(pastaKemst);

    const double cpu0 = cpuProprio();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < documentos.size(); ++i)
        lacoSimplesPaginas(documentos[i], pastaSimples + QStringLiteral("/%1.pdf").arg(i));
    const double simples = segundos(t);
    const double cpuSimples = cpuProprio() - cpu0;

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double cpuFilhos0 = cpuFilhos();
    t.restart();
    p.start(bin + QStringLiteral("/kemst"),
            {QStringLiteral("relatorio"), QStringLiteral("declaracoes"), QStringLiteral("--destino"), pastaKemst});
    p.waitForFinished(-1);
    const double kemst = segundos(t);
    const double cpuKemst = cpuFilhos() - cpuFilhos0;

    std::printf("(c) kemst relatorio declaracoes, %d declarações (%lld páginas)\n", quantas, static_cast<long long>(paginas));
    std::printf("    processo inteiro: %.2f s, CPU %.2f s (%d arquivos, saída %d)\n", kemst, cpuKemst, contarPdf(pastaKemst),
                p.exitCode());
    std::printf("    laço simples com QPdfWriter (mesmos itens, %d arquivos): %.2f s, CPU %.2f s\n", contarPdf(pastaSimples),
                simples, cpuSimples);
    const bool completo = p.exitCode() == 0 && contarPdf(pastaKemst) == quantas;
    std::printf("    razão no relógio: %.2f× (meta ≤ 1,5×: %s); em CPU: %.2f× (meta ≤ 1,5×: %s)\n", kemst / simples,
                meta(kemst / simples <= 1.5 && completo), cpuKemst / cpuSimples, meta(cpuKemst / cpuSimples <= 1.5 && completo));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "memoria") == 0)
        return filhoMemoria(std::atoi(argv[2]), qstrcmp(argv[3], "inteiro") == 0, QString::fromLocal8Bit(argv[4]));
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int declaracoes = argc > 2 ? std::atoi(argv[2]) : 1000;
    carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
    QTemporaryDir dir;
    const DadosRelatorioDeclaracao d = dados(n);
    const QDateTime agora = QDateTime::currentDateTime();

    // (a) time until the preview shows its first page
    QElapsedTimer t;
    t.start();
    {
        TfrmVisualizador v(secoesDeclaracao(d, agora));
        v.show();
        while (v.quantidadePaginas() == 0)
            QApplication::processEvents();
        v.repaint();
        const double primeira = segundos(t);
        std::printf("(a) preview: primeira página em %.3f s (%d página(s) prontas nesse momento)\n", primeira,
                    v.quantidadePaginas());
        v.concluirLayout();
        std::printf("    preview: %d páginas dispostas em %.3f s\n", v.quantidadePaginas(), segundos(t));
    }

    t.restart();
    lacoSimples(d, dir.filePath(QStringLiteral("simples.pdf")));
    const double simples = segundos(t);

    t.restart();
    const qsizetype paginas = montarDocumento(secoesDeclaracao(d, agora)).paginas.size();
    const double layout = segundos(t);
    t.restart();
    gravarPdf(secoesDeclaracao(d, agora), dir.filePath(QStringLiteral("relatorio.pdf")));
    const double total = segundos(t);

    std::printf("    %d linhas do Anexo I, %lld páginas\n", n, static_cast<long long>(paginas));
    std::printf("    layout + PDF, página a página: %.3f s (o layout sozinho: %.3f s)\n", total, layout);
    std::printf("    laço simples com QPdfWriter: %.3f s\n", simples);
    std::printf("    razão: %.2f× (meta ≤ 2×: %s)\n", total / simples, meta(total / simples <= 2));

    // (b) peak memory of one document's PDF, small and ten times larger
    const int pequeno = 2000, grande = 20000; // about 30 and 300 pages
    const Memoria p30 = medirMemoria(pequeno, false, dir.filePath(QStringLiteral("m1.pdf")));
    const Memoria p300 = medirMemoria(grande, false, dir.filePath(QStringLiteral("m2.pdf")));
    const Memoria i30 = medirMemoria(pequeno, true, dir.filePath(QStringLiteral("m3.pdf")));
    const Memoria i300 = medirMemoria(grande, true, dir.filePath(QStringLiteral("m4.pdf")));
    std::printf("(b) PDF de uma declaração: crescimento do pico de memória ao gravar (antes: dados do relatório na memória)\n");
    std::printf("    página a página (como os programas gravam): %d páginas %.1f MB (antes %.1f MB); %d páginas %.1f MB "
                "(antes %.1f MB)\n",
                p30.paginas, p30.crescimentoMb, p30.antesMb, p300.paginas, p300.crescimentoMb, p300.antesMb);
    std::printf("    base, documento inteiro disposto antes: %d páginas %.1f MB; %d páginas %.1f MB\n", i30.paginas,
                i30.crescimentoMb, i300.paginas, i300.crescimentoMb);
    // flat: ten times the pages cost at most 1 MB more than the small document
    const bool plano = p30.ok && p300.ok && p300.crescimentoMb <= p30.crescimentoMb + 1.0;
    std::printf("    meta: plano no número de páginas (%d páginas ≤ %d páginas + 1 MB): %s\n", p300.paginas, p30.paginas,
                meta(plano));

    if (declaracoes > 0)
        medirDeclaracoes(declaracoes);
    return 0;
}
