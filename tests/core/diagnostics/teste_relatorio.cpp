// The diagnostic report: its layout against a golden text (machine values masked), its
// checksum line recomputed here, a run stopped between examinations, the integrity
// examination on a database damaged on purpose, and kemst diagnostico.
#include "core/maintenance/apoio_manutencao.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "diagnostics/diagnostico.h"
#include "core/diagnostics/sistema_simulado.h"
#include "storage/texto1252.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace kemst;
using namespace kemst::diag;
using kemst::teste::SistemaSimulado;

namespace {

// CRC-32 bit by bit, register preset to all ones, no final inversion.
quint32 crcIndependente(const QByteArray &d)
{
    // The mask 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is XORed in only on those shifts, without a branch. Each byte takes eight such
    // shifts.
    quint32 c = 0xFFFFFFFFu;
    for (char b : d) {
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    // Returning the register as it stands means an empty input gives back the preset 0xFFFFFFFF,
    // as the checksum test expects.
    return c;
}

// The bytes before the last line, and the last line.
QPair<QByteArray, QByteArray> partes(const QByteArray &arquivo)
{
    // The search starts at size - 3, so the CR LF that ends the last line is skipped and the one
    // before it is found. For "AB\r\n123\r\n" (9 bytes) it starts at 6, finds position 2, and
    // returns "AB\r\n" and "123".
    const qsizetype fim = arquivo.lastIndexOf("\r\n", arquivo.size() - 3);
    // The body keeps its own trailing CR LF because the checksum covers it; chopped(2) drops the
    // last line's CR LF.
    return {arquivo.left(fim + 2), arquivo.mid(fim + 2).chopped(2)};
}

// Fixture that gives each test a database and a fully filled simulated system, so every run of the
// report sees the same machine and regional values.
class Relatorio : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        // The database file and its folder are registered in the simulated system below, so the
        // examinations that look for them find them present.
        s.instalacaoBoa(QStringLiteral("/opt/kemst/firebird"), QStringLiteral("/usr/lib/sim"));
        s.arquivosExistentes << CaminhoBanco;
        s.pastasExistentes << QFileInfo(CaminhoBanco).absolutePath();
        s.listaProcessos = {QStringLiteral("/usr/lib/systemd/systemd"), QStringLiteral("/opt/kemst/ProjetoKemSt")};
        s.listaJanelas = {QStringLiteral("KEM-ST  3.0.0"), QStringLiteral("Diagnóstico do Sistema")};
        InfoMaquina &m = s.infoMaquina;
        // The spaces around the maker stay in the fixture, so the golden text records how the
        // report writes such a value.
        m.fabricante = QStringLiteral(" GenuineIntel ");
        m.nomeCpu = QStringLiteral("Intel(R) Core(TM) i5");
        m.frequencia = QStringLiteral("2400");
        m.familia = QStringLiteral("6");
        m.modelo = QStringLiteral("142");
        m.processadores = QStringLiteral("4");
        m.cpu64 = QStringLiteral("true");
        m.fdivOk = QStringLiteral("true");
        // Total virtual memory is 8 GiB (8589934592 bytes), free physical memory 1 GiB and free
        // virtual memory 6 GiB.
        m.memoriaVirtualTotal = qint64(8) * 1024 * 1024 * 1024;
        m.memoriaFisicaLivre = qint64(1024) * 1024 * 1024;
        m.memoriaVirtualLivre = qint64(6) * 1024 * 1024 * 1024;
        m.cargaMemoria = QStringLiteral("75");
        m.computador = QStringLiteral("ESCRITORIO");
        m.usuario = QStringLiteral("contador");
        m.nomeSistema = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        m.impressoras = {QStringLiteral("Fiscal")};
        InfoRegional &r = s.infoRegional;
        // Resetting first means any regional field not assigned below has its default value, not
        // one left in the simulated system.
        r = InfoRegional{};
        r.idIdioma = QStringLiteral("0416");
        r.nomeIdioma = QStringLiteral("português (Brasil)");
        r.nomePais = QStringLiteral("Brasil");
        r.sinalPositivo = QStringLiteral("+");
        r.sinalNegativo = QStringLiteral("-");
        r.sistemaMedidas = QStringLiteral("0");
        r.simboloDecimal = r.decimalMoeda = QStringLiteral(",");
        r.simboloAgrupamento = r.agrupamentoMoedaSimbolo = QStringLiteral(".");
        r.agrupamento = r.agrupamentoMoeda = QStringLiteral("3;0");
        r.casasDecimais = r.casasMoeda = QStringLiteral("2");
        r.zerosEsquerda = QStringLiteral("1");
        r.modoNegativo = QStringLiteral("1");
        r.digitos = QStringLiteral("0123456789");
        r.simboloMoeda = QStringLiteral("R$");
        r.modoMoedaPositivo = QStringLiteral("2");
        r.modoMoedaNegativo = QStringLiteral("9");
        r.separadorData = QStringLiteral("/");
        r.separadorHora = QStringLiteral(":");
        r.dataAbreviada = QStringLiteral("dd/MM/yyyy");
        r.dataExtenso = QStringLiteral("dddd, d' de 'MMMM' de 'yyyy");
        r.formatoHora = QStringLiteral("HH:mm:ss");
        r.tipoHora = r.horaZeros = r.diaZeros = r.mesZeros = QStringLiteral("1");
        r.simboloAm = QStringLiteral("AM");
        r.simboloPm = QStringLiteral("PM");
    }

    // Builds a run over the fixture's simulated system and connection. pausaMs is set to zero so a
    // test never waits between steps.
    std::unique_ptr<Diagnostico> novo()
    {
        auto d = std::make_unique<Diagnostico>(s, &dm());
        d->pausaMs = 0;
        return d;
    }

    QByteArray lerArquivo(const QString &a)
    {
        QFile f(a);
        // EXPECT rather than ASSERT because the helper returns a value. On failure the test goes
        // on with the empty bytes that readAll gives.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << a.toStdString();
        return f.readAll();
    }

    // Turns the report into text that is the same on every machine. The home path becomes <HOME>,
    // the run time, program, file version and run folder become label plus <...>, and the checksum
    // becomes <CRC>. The lines are then joined with LF for the UTF-8 fixture.
    QString mascarar(const QByteArray &bytes)
    {
        QString t = deWin1252(bytes);
        t.replace(home(), QStringLiteral("<HOME>"));
        QStringList l = t.split(QStringLiteral("\r\n"));
        EXPECT_TRUE(l.last().isEmpty());   // the last line ends with CR LF too
        l.removeLast();
        for (QString &x : l)
            for (const char *rotulo : {"--- Executado em: ", "--- Programa          : ", "--- Versão do arquivo : ",
                                       "--- Pasta de execução : "})
                if (x.startsWith(QString::fromUtf8(rotulo)))
                    x = QString::fromUtf8(rotulo) + QStringLiteral("<...>");
        // the first-run folders are the user's own folder, which differs per machine
        for (QString &x : l)
            if (x.endsWith(QStringLiteral(" : ") + QDir::homePath()))
                x = x.left(x.size() - QDir::homePath().size()) + QStringLiteral("<PASTA DO USUARIO>");
        // With the empty element gone, the last line is the checksum, which changes whenever any
        // masked value changes. It is masked so the comparison does not depend on it.
        l.last() = QStringLiteral("<CRC>");
        return l.join(u'\n') + u'\n';
    }

    SistemaSimulado s;
};

} // namespace

// The report checksum and the local copy must agree on a known input, so the local copy can be
// used to check report files in the later tests.
TEST(ChecksumRelatorio, ValorConhecidoEComplemento)
{
    // the usual CRC-32 of "123456789" is CBF43926; without the final inversion its complement
    EXPECT_EQ(checksumRelatorio(QByteArrayLiteral("123456789")), ~0xCBF43926u);
    // No bytes are processed, so the preset comes back unchanged.
    EXPECT_EQ(checksumRelatorio({}), 0xFFFFFFFFu);
    EXPECT_EQ(crcIndependente(QByteArrayLiteral("123456789")), ~0xCBF43926u);
}

TEST_F(Relatorio, LeiauteIgualAoDeReferencia)
{
    auto d = novo();
    // The run must succeed and leave no write error before the file is compared with the bytes
    // held in memory.
    ASSERT_TRUE(d->executar());
    EXPECT_TRUE(d->erroGravacao().isEmpty());
    const QByteArray bytes = lerArquivo(arquivoRelatorio());
    EXPECT_EQ(bytes, d->relatorio().bytes());
    // Windows-1252 with CR LF
    EXPECT_TRUE(bytes.contains("--- Configura\xE7\xE3o do Sistema\r\n"));
    // 0xC3 leads the UTF-8 form of letters such as ç and ã, so its absence shows the accented text
    // was not written as UTF-8.
    EXPECT_FALSE(bytes.contains("\xC3"));
    const QString obtido = mascarar(bytes);
    const QString referencia = teste::pastaFixtures() + QStringLiteral("/diagnostics/DiagLOG_mascarado.txt");
    // With this variable set, the fixture is rewritten from this run before the comparison, which
    // then always passes.
    if (qEnvironmentVariableIsSet("KEMST_GRAVAR_REFERENCIA")) {
        QFile f(referencia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(obtido.toUtf8());
    }
    QFile f(referencia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << referencia.toStdString();
    // Comparing std::string values makes the test output show both texts when they differ.
    EXPECT_EQ(obtido.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

TEST_F(Relatorio, ChecksumConfereEDenunciaUmByteAlterado)
{
    ASSERT_TRUE(novo()->executar());
    const QByteArray bytes = lerArquivo(arquivoRelatorio());
    const auto [corpo, ultima] = partes(bytes);
    // The two bytes missing from the sum are the CR LF that partes chops off the last line.
    EXPECT_EQ(corpo.size() + ultima.size() + 2, bytes.size());
    // The last line is the decimal CRC of everything before it, including the CR LF that ends the
    // closing ruler.
    EXPECT_EQ(ultima, QByteArray::number(crcIndependente(corpo)));
    EXPECT_TRUE(corpo.endsWith("--- Fim do Registro\r\n--------------------------------------------------------------------------------\r\n"));
    // A low bit is flipped at the first byte, the middle byte and the third byte from the end. A
    // CRC catches every single-bit change, so each altered body must give a different value.
    for (qsizetype onde : {qsizetype(0), corpo.size() / 2, corpo.size() - 3}) {
        QByteArray alterado = corpo;
        alterado[onde] = char(alterado[onde] ^ 0x01);
        EXPECT_NE(QByteArray::number(crcIndependente(alterado)), ultima) << onde;
    }
}

TEST_F(Relatorio, SemProxyGravadoAsLinhasTerminamNosDoisPontos)
{
    // User and password are stored with real values and the four shown keys are stored empty, so
    // the section has something to leak and nothing to show.
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("User"), QStringLiteral("contador"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Pass"), QStringLiteral("SEGREDO"));
    for (const char *n : {"Ativo", "Servidor", "Porta", "Autenticacao"})
        CriarConfig(QStringLiteral("Proxy"), QString::fromLatin1(n), QString());
    auto d = novo();
    d->executar();
    const QStringList l = d->relatorio().linhas();
    // The section header is located by exact text, including its indent, and the four lines after
    // it are checked.
    const qsizetype i = l.indexOf(QStringLiteral("    * Proxy"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(l.mid(i + 1, 4), (QStringList{QStringLiteral("      + Ativo               : "),
                                            QStringLiteral("      + Servidor            : "),
                                            QStringLiteral("      + Porta               : "),
                                            QStringLiteral("      + Autenticação        : ")}));
    EXPECT_FALSE(d->relatorio().bytes().contains("SEGREDO"));
    // The line right after Autenticação is empty, so no user or password line follows.
    EXPECT_EQ(l.at(i + 5), QString());   // the user and the password are not written
}

TEST_F(Relatorio, PararDuranteAIntegridadePulaORestoEFechaORelatorio)
{
    auto d = novo();
    bool verificou = false;
    // The integrity check is replaced by one that records the call and then runs the real check.
    d->verificar = [&] {
        verificou = true;
        return VerificarBanco();
    };
    QStringList salvos;
    // The stop is requested as examination 4 starts, yet that examination still runs: the check is
    // called and its section appears, and five examinations finish.
    d->aoIniciarExame = [&](int exame) {
        if (exame == 4)
            d->parar();
    };
    // Each finished examination reads the file from disk, so a "s" means the section had already
    // been written when that examination ended.
    d->aoTerminarExame = [&](int exame, IconeExame) {
        // the file holds each section as soon as it ends
        salvos << (deWin1252(lerArquivo(d->arquivo)).contains(RelatorioDiagnostico::tituloSecao(exame))
                       ? QStringLiteral("s")
                       : QStringLiteral("n"));
    };
    EXPECT_FALSE(d->executar());
    EXPECT_TRUE(d->cancelado());
    EXPECT_TRUE(verificou);
    EXPECT_EQ(salvos, (QStringList{QStringLiteral("s"), QStringLiteral("s"), QStringLiteral("s"), QStringLiteral("s"),
                                   QStringLiteral("s")}));
    EXPECT_EQ(d->listas().size(), 5);
    EXPECT_EQ(s.consultas, 0);
    const QByteArray bytes = lerArquivo(d->arquivo);
    const QString texto = deWin1252(bytes);
    EXPECT_TRUE(texto.contains(QStringLiteral("--- Verificação Integridade dos Dados")));
    // The examination after the stop never runs, but the report still ends with the closing lines
    // and a valid checksum.
    EXPECT_FALSE(texto.contains(QStringLiteral("--- Verificação Hardware de Rede")));
    const auto [corpo, ultima] = partes(bytes);
    EXPECT_TRUE(corpo.endsWith("--- Fim do Registro\r\n--------------------------------------------------------------------------------\r\n"));
    EXPECT_EQ(ultima, QByteArray::number(crcIndependente(corpo)));
    EXPECT_TRUE(dm().conectado());   // reconnected after the integrity check

    // a new run starts over, and closing the wizard deletes the file
    auto outro = novo();
    EXPECT_TRUE(outro->executar());
    // A run object made after a stopped one runs all examinations.
    EXPECT_EQ(outro->listas().size(), NumeroExames);
    apagarRelatorio(outro->arquivo);
    EXPECT_FALSE(QFile::exists(outro->arquivo));
}

TEST_F(Relatorio, IntegridadeDeUmBancoDanificado)
{
    // A healthy database yields an empty error list, and the connection is back afterwards.
    EXPECT_EQ(exameIntegridade(&dm(), [] { return VerificarBanco(); }).codigos, TListErrors{});
    EXPECT_TRUE(dm().conectado());

    // Three thousand rows with a known prefix put a searchable string inside a data page.
    teste::inserirDeclarantes(dm(), 3000, QStringLiteral("DANIFICADO "));
    fecharDm();
    QFile f(CaminhoBanco);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray d = f.readAll();
    // The two bytes at offsets 16 and 17, combined little-endian, give the page length used below.
    // For example, 00 10 gives 4096.
    const int pagina = quint8(d[16]) | (quint8(d[17]) << 8);
    const qsizetype onde = d.indexOf(QByteArrayLiteral("DANIFICADO 01500"));
    ASSERT_GT(onde, 0);
    // Dividing and multiplying by the page length rounds down to the start of the page holding the
    // row, and a third of a page lands inside it. With 4096 and a match at 10000, the seek goes to
    // 8192 + 1365 = 9557.
    ASSERT_TRUE(f.seek(onde / pagina * pagina + pagina / 3));
    // Overwriting 300 bytes with 0xFF damages that page while the file keeps its size.
    f.write(QByteArray(300, '\xFF'));
    f.close();

    const ResultadoExame r = exameIntegridade(&dm(), [] { return VerificarBanco(); });
    EXPECT_EQ(r.codigos, TListErrors{eDBCurrupted});
    EXPECT_EQ(r.linhas, QStringList{QStringLiteral("    * Verificando integridade dos dados   : Banco de dados Corrompido.")});
    EXPECT_TRUE(dm().conectado());

    // a database file that is not there: the check cannot run
    fecharDm();
    // The path now names a missing file and no connection is passed, so the check cannot start.
    // The result still carries the corruption code, the reason Ausente and a second line naming
    // the path.
    CaminhoBanco = home() + QStringLiteral("/Dados/NAOEXISTE.fdb");
    const ResultadoExame x = exameIntegridade(nullptr, [] { return VerificarBanco(); });
    EXPECT_EQ(x.codigos, TListErrors{eDBCurrupted});
    EXPECT_EQ(x.impedimento, Impedimento::Ausente);
    ASSERT_EQ(x.linhas.size(), 2);
    EXPECT_EQ(x.linhas[0],
              QStringLiteral("    * Verificando integridade dos dados   : Não foi possível executar a verificação."));
    EXPECT_TRUE(x.linhas[1].contains(CaminhoBanco)) << x.linhas[1].toStdString();
}

TEST_F(Relatorio, KemstDiagnosticoGravaORelatorio)
{
    fecharDm();
    // the web page is asked of a port that refuses at once
    CriarConfig(QStringLiteral("Diagnostico"), QStringLiteral("Site"), QStringLiteral("http://127.0.0.1:9"));
    const QString saida = home() + QStringLiteral("/relatorio.txt");
    QProcessEnvironment env;
    // The child's configuration folder is set under the test home, so the command reads the
    // configuration written above.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    const teste::Saida r = teste::rodar(teste::pastaBin() + QStringLiteral("/kemst"),
                                        {QStringLiteral("diagnostico"), QStringLiteral("--saida"), saida}, env);
    // the site does not answer: the internet examination has a problem, but no advice
    EXPECT_TRUE(r.codigo == 0 || r.codigo == 7) << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(QStringLiteral("[OK] Verificando a Integridade do Banco de Dados"))) << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(QStringLiteral("Relatório: ") + saida)) << r.texto.toStdString();
    const QByteArray bytes = lerArquivo(saida);
    const auto [corpo, ultima] = partes(bytes);
    // The file written by the command carries the same checksum line as the ones written by the
    // run object.
    EXPECT_EQ(ultima, QByteArray::number(crcIndependente(corpo)));
    EXPECT_TRUE(deWin1252(corpo).contains(QStringLiteral("    * Consulta ao site da TESORIA        : Não conectou.")));
    EXPECT_TRUE(deWin1252(corpo).contains(QStringLiteral("--- Arquivo de Dados  : ") + home() + QStringLiteral("/Dados/KEMST.fdb")));
}
