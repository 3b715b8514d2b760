// Each examination's lines and codes from a table of simulated machine answers, the
// icon each one ends with, and the advice rules of the conclusion.
#include "apoio/ambiente_teste.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "diagnostics/exames_diagnostico.h"
#include "diagnostics/servidor_firebird.h"
#include "core/diagnostics/sistema_simulado.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <functional>

using namespace kemst;
using namespace kemst::diag;
using kemst::teste::SistemaSimulado;

namespace {

// Fixed paths shared by the Firebird cases: the programs' root, the system library folder, the
// systemd unit name and the guardian executable.
const QString Raiz = QStringLiteral("/opt/kemst/firebird");
const QString Sistema = QStringLiteral("/usr/lib/sim");
const QString Unidade = QStringLiteral("firebird3.0.service");
const QString Guardian = QStringLiteral("/usr/sbin/fbguard");

// Builds a code list from braces, so table rows can write lista({a, b}).
TListErrors lista(std::initializer_list<int> l) { return TListErrors(l); }

// Joins codes with commas, so {3, 7} becomes "3,7"; a failed comparison then prints the codes
// actually produced.
std::string texto(const TListErrors &l)
{
    QStringList t;
    for (int c : l)
        t << QString::number(c);
    return t.join(u',').toStdString();
}

} // namespace

TEST(ExameConfiguracao, CodigosDeMemoriaETela)
{
    // Each row gives the memory in MB and the screen fields as text. The "tudo" row fixes the
    // output order as eOSLowMemory, eScreenSize, eDisplayColor. The rows pin the edges: 128 MB
    // raises the memory code, but 129 MB does not, and 128 MB with major version 4 does not
    // either. A width of 799 fails even with a height of 900, while 800x600 passes. 8 bits per
    // pixel raises the colour code, and empty screen fields raise nothing.
    const struct {
        const char *caso;
        qint64 mb;
        const char *maior, *largura, *altura, *bits;
        TListErrors codigos;
    } casos[] = {
        {"normal", 4096, "6", "1366", "768", "24", {}},
        {"128 MB", 128, "6", "1366", "768", "24", lista({eOSLowMemory})},
        {"129 MB", 129, "6", "1366", "768", "24", {}},
        {"128 MB, sistema 4", 128, "4", "1366", "768", "24", {}},
        {"640x480", 4096, "6", "640", "480", "24", lista({eScreenSize})},
        {"800x600", 4096, "6", "800", "600", "24", {}},
        {"799 de largura", 4096, "6", "799", "900", "24", lista({eScreenSize})},
        {"256 cores", 4096, "6", "1024", "768", "8", lista({eDisplayColor})},
        {"tudo", 64, "10", "640", "480", "4", lista({eOSLowMemory, eScreenSize, eDisplayColor})},
        {"tela desconhecida", 4096, "6", "", "", "", {}},
    };
    for (const auto &c : casos) {
        SistemaSimulado s;
        // Converts the row's megabytes to bytes; c.mb is a qint64, so the product does not
        // overflow.
        s.infoMaquina.memoriaFisicaTotal = c.mb * 1024 * 1024;
        s.infoMaquina.versaoMaior = QString::fromLatin1(c.maior);
        s.infoMaquina.largura = QString::fromLatin1(c.largura);
        s.infoMaquina.altura = QString::fromLatin1(c.altura);
        s.infoMaquina.bitsPorPixel = QString::fromLatin1(c.bits);
        EXPECT_EQ(exameConfiguracao(s).codigos, c.codigos) << c.caso;
    }
}

TEST(ExameConfiguracao, MemoriaEImpressoras)
{
    SistemaSimulado s;
    // Three GiB plus 5 bytes is 3221225477 and must be shown as 3072 MB, so the megabyte figure
    // drops the remainder.
    s.infoMaquina.memoriaFisicaTotal = qint64(3) * 1024 * 1024 * 1024 + 5;
    // A negative free-memory value leaves the text after the label empty.
    s.infoMaquina.memoriaFisicaLivre = -1;
    s.infoMaquina.impressoras = QStringList{QStringLiteral("HP"), QStringLiteral("PDF")};
    const QStringList l = exameConfiguracao(s).linhas;
    EXPECT_TRUE(l.contains(QStringLiteral("      + TotalPhysicalMemory : 3221225477 [3072 MB]")));
    EXPECT_TRUE(l.contains(QStringLiteral("      + FreePhysicalMemory  : ")));
    // Printers come last, one per indented line after the label; with no printers, the label alone
    // stays the last line.
    EXPECT_EQ(l.mid(l.size() - 3), (QStringList{QStringLiteral("      + Printers            : "), QStringLiteral("        HP"),
                                                QStringLiteral("        PDF")}));
    s.infoMaquina.impressoras.clear();
    EXPECT_EQ(exameConfiguracao(s).linhas.last(), QStringLiteral("      + Printers            : "));
}

TEST(ExameRegional, SeparadorDeListaECasasDecimaisDoUsuario)
{
    struct Caso {
        QLocale local;
        const char *lista, *casas;
    };
    // Each locale's list separator and decimal places as regionalDe derives them; Japanese gives 0
    // places. The separator must also appear on the examination's own line.
    for (const Caso &c : {Caso{QLocale(QLocale::Portuguese, QLocale::Brazil), ";", "2"},
                          Caso{QLocale(QLocale::English, QLocale::UnitedStates), ",", "2"},
                          Caso{QLocale(QLocale::Japanese, QLocale::Japan), ",", "0"}}) {
        SCOPED_TRACE(c.local.name().toStdString());
        const InfoRegional r = regionalDe(c.local);
        EXPECT_EQ(r.separadorLista, QString::fromLatin1(c.lista));
        EXPECT_EQ(r.casasDecimais, QString::fromLatin1(c.casas));
        EXPECT_TRUE(exameRegional(r).linhas.contains(QStringLiteral("      + Separador de lista                : ")
                                                     + QString::fromLatin1(c.lista)));
    }
    // the examination describes the user's settings, not the formats the program sets
    // for itself at start
    const QLocale antes;
    // Swaps the default locale to pt-BR and restores it at once; a sistemaPadrao reading that
    // followed QLocale's default would then differ from QLocale::system().
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const InfoRegional doSistema = sistemaPadrao().regional();
    QLocale::setDefault(antes);
    EXPECT_EQ(doSistema.nomeIdioma, regionalDe(QLocale::system()).nomeIdioma);
    EXPECT_EQ(doSistema.simboloDecimal, QString(QLocale::system().decimalPoint()));
}

TEST(ExameRegional, CodigosPorValor)
{
    // pt-BR must give no codes, so each row below changes one field from it and expects only the
    // codes listed for that row.
    const InfoRegional base = regionalDe(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(exameRegional(base).codigos, TListErrors{});
    // Rows also cover accepted variants. A currency symbol with a trailing space passes, and so do
    // short dates written " dd/MM/aa " with surrounding spaces, "dd/MM/aaaa" and "dd/MM/yy";
    // "d/M/yyyy" fails. The en_US row fixes the order of six codes, with eICURRDIGITS absent.
    const struct {
        const char *caso;
        std::function<void(InfoRegional &)> mudar;
        TListErrors codigos;
    } casos[] = {
        {"idioma 0409", [](InfoRegional &r) { r.idIdioma = QStringLiteral("0409"); }, lista({eILANGUAGE})},
        {"idioma vazio", [](InfoRegional &r) { r.idIdioma.clear(); }, lista({eILANGUAGE})},
        {"imperial", [](InfoRegional &r) { r.sistemaMedidas = QStringLiteral("1"); }, lista({eIMEASURE})},
        {"R$ com espaço", [](InfoRegional &r) { r.simboloMoeda = QStringLiteral("R$ "); }, {}},
        {"US$", [](InfoRegional &r) { r.simboloMoeda = QStringLiteral("US$"); }, lista({eSCURRENCY})},
        {"decimal ponto", [](InfoRegional &r) { r.decimalMoeda = QStringLiteral("."); }, lista({eSMONDECIMALSEP})},
        {"milhar vírgula", [](InfoRegional &r) { r.agrupamentoMoedaSimbolo = QStringLiteral(","); }, lista({eSMONTHOUSANDSEP})},
        {"3 casas", [](InfoRegional &r) { r.casasMoeda = QStringLiteral("3"); }, lista({eICURRDIGITS})},
        {"d/M/yyyy", [](InfoRegional &r) { r.dataAbreviada = QStringLiteral("d/M/yyyy"); }, lista({eSSHORTDATE})},
        {"dd/MM/aa", [](InfoRegional &r) { r.dataAbreviada = QStringLiteral(" dd/MM/aa "); }, {}},
        {"dd/MM/aaaa", [](InfoRegional &r) { r.dataAbreviada = QStringLiteral("dd/MM/aaaa"); }, {}},
        {"dd/MM/yy", [](InfoRegional &r) { r.dataAbreviada = QStringLiteral("dd/MM/yy"); }, {}},
        {"en_US", [](InfoRegional &r) { r = regionalDe(QLocale(QLocale::English, QLocale::UnitedStates)); },
         lista({eILANGUAGE, eIMEASURE, eSCURRENCY, eSMONDECIMALSEP, eSMONTHOUSANDSEP, eSSHORTDATE})},
    };
    for (const auto &c : casos) {
        // Each row starts from a fresh copy of base, so no change carries into the next row.
        InfoRegional r = base;
        c.mudar(r);
        TListErrors codigos = exameRegional(r).codigos;
        EXPECT_EQ(codigos, c.codigos) << c.caso << ": " << texto(codigos);
    }
    // A bad short date closes the regional examination with the error icon, but a bad currency
    // symbol only with an alert. 1 is the regional list's position in conclusao's seven lists.
    TListErrors data = lista({eSSHORTDATE});
    EXPECT_EQ(fecharExame(1, data), IconeExame::Erro);
    TListErrors moeda = lista({eSCURRENCY});
    EXPECT_EQ(fecharExame(1, moeda), IconeExame::Alerta);
}

TEST(ExameRegional, LinhasDeFormatoDoBrasil)
{
    // For pt-BR, format modes are rendered as sample values such as -1,1 and R$ 1,1, and the
    // language identifier is 0416.
    const QStringList l = exameRegional(regionalDe(QLocale(QLocale::Portuguese, QLocale::Brazil))).linhas;
    EXPECT_TRUE(l.contains(QStringLiteral("      + Idendificador do idioma           : 0416")));
    EXPECT_TRUE(l.contains(QStringLiteral("      + Formato de número negativo        : -1,1")));
    EXPECT_TRUE(l.contains(QStringLiteral("      + Formato de moeda positivo         : R$ 1,1")));
    EXPECT_TRUE(l.contains(QStringLiteral("      + Sistema de medidas                : Métrico")));
    EXPECT_TRUE(l.contains(QStringLiteral("      + Formato de data abreviada         : dd/MM/yyyy")));

    // An InfoRegional with unrecognised or empty modes prints Não identificado; zerosEsquerda 0
    // prints Não and sistemaMedidas 1 prints Imperial.
    InfoRegional r;
    r.modoNegativo = QStringLiteral("7");
    r.modoMoedaPositivo = QStringLiteral("4");
    r.modoMoedaNegativo = QString();
    r.zerosEsquerda = QStringLiteral("0");
    r.sistemaMedidas = QStringLiteral("1");
    const QStringList d = exameRegional(r).linhas;
    EXPECT_TRUE(d.contains(QStringLiteral("      + Formato de número negativo         : Não identificado")));
    EXPECT_TRUE(d.contains(QStringLiteral("      + Formato de moeda positivo         : Não identificado")));
    EXPECT_TRUE(d.contains(QStringLiteral("      + Formato de moeda negativo         : Não identificado")));
    EXPECT_TRUE(d.contains(QStringLiteral("      + Exibir zeros à esquerda           : Não")));
    EXPECT_TRUE(d.contains(QStringLiteral("      + Sistema de medidas                : Imperial")));

    // every negative currency mode has its own text
    InfoRegional m = regionalDe(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QStringList vistos;
    // Modes 0 to 15 must each give exactly one line, and no two lines may be alike. Mode 1 puts
    // the sign before the symbol with no space; mode 14 wraps the amount in parentheses.
    for (int k = 0; k < 16; ++k) {
        m.modoMoedaNegativo = QString::number(k);
        const QStringList x = exameRegional(m).linhas.filter(QStringLiteral("Formato de moeda negativo"));
        ASSERT_EQ(x.size(), 1);
        EXPECT_FALSE(vistos.contains(x.first())) << k;
        vistos << x.first();
    }
    EXPECT_EQ(vistos.at(1), QStringLiteral("      + Formato de moeda negativo         : -R$1,1"));
    EXPECT_EQ(vistos.at(14), QStringLiteral("      + Formato de moeda negativo         : (R$ 1,1)"));
}

class ExameFirebird : public ::testing::Test {
protected:
    // The global CaminhoBanco is set before each test and cleared after it, so no value reaches
    // other tests.
    void SetUp() override { CaminhoBanco = QStringLiteral("/dados/KEMST.fdb"); }
    void TearDown() override { CaminhoBanco.clear(); }
};

TEST_F(ExameFirebird, CodigosPorInstalacao)
{
    // A local database is opened by the engine in the programs' own root: the system's
    // server and guardian, installed or not, running or not, change nothing.
    const QString motor = Raiz + QStringLiteral("/plugins/libEngine12.so");
    const char *naoUsado = "Não utilizado (Firebird embutido)";
    // Every row starts from instalacaoBoa, changes one thing, and checks the codes and the Server
    // status text; the guardian line must read as unused in every row. Without the FIREBIRD
    // variable, four codes follow in order. A deleted root folder alone gives only the folder
    // code. A missing engine gives the file and not-installed codes, and an engine that fails to
    // load reads as Parado. A missing client library, or one at version 1.5, gives its own code
    // while the server stays embedded.
    const struct {
        const char *caso;
        std::function<void(SistemaSimulado &)> preparar;
        const char *servidor;
        TListErrors codigos;
    } casos[] = {
        {"embutido sem servidor do sistema", [](SistemaSimulado &) {}, "Embutido no programa", {}},
        {"sem raiz", [](SistemaSimulado &s) { s.variaveis.remove(QStringLiteral("FIREBIRD")); }, "Não instalado",
         lista({eKeyNotFound, eServerFolderNotFound, eServerFileNotFound, eServerNotInstalled})},
        {"pasta da raiz apagada", [](SistemaSimulado &s) { s.pastasExistentes.clear(); }, "Embutido no programa",
         lista({eServerFolderNotFound})},
        {"motor ausente", [&](SistemaSimulado &s) { s.arquivosExistentes.remove(motor); }, "Não instalado",
         lista({eServerFileNotFound, eServerNotInstalled})},
        {"motor não carrega", [&](SistemaSimulado &s) { s.bibliotecasQueCarregam.clear(); }, "Parado",
         lista({eServerNotRunning})},
        {"motor não carrega, servidor do sistema rodando",
         [&](SistemaSimulado &s) {
             s.bibliotecasQueCarregam.clear();
             s.processosRodando << QStringLiteral("firebird");
         },
         "Parado", lista({eServerNotRunning})},
        {"serviço do sistema habilitado e parado",
         [](SistemaSimulado &s) {
             s.systemd = true;
             s.arquivosExistentes << Guardian;
             s.estados[Unidade] = ServicoParado;
             s.configs[Unidade] = {QStringLiteral("Firebird Database Server"), true, true, false};
         },
         "Embutido no programa",
         {}},
        {"serviço do sistema mascarado",
         [](SistemaSimulado &s) {
             s.systemd = true;
             s.arquivosExistentes << Guardian;
             s.estados[Unidade] = ServicoParado;
             s.configs[Unidade] = {QStringLiteral("Firebird Database Server"), false, false, false};
         },
         "Embutido no programa",
         {}},
        {"serviço do sistema rodando",
         [](SistemaSimulado &s) {
             s.systemd = true;
             s.arquivosExistentes << Guardian;
             s.processosRodando << QStringLiteral("fbguard") << QStringLiteral("firebird");
             s.estados[Unidade] = ServicoRodando;
             s.configs[Unidade] = {QStringLiteral("Firebird Database Server"), true, true, true};
         },
         "Embutido no programa",
         {}},
        {"cliente ausente",
         [](SistemaSimulado &s) { s.arquivosExistentes.remove(Sistema + QStringLiteral("/libfbclient.so.2")); },
         "Embutido no programa", lista({eFBFileNotFound})},
        {"cliente 1.5",
         [](SistemaSimulado &s) {
             s.versoes[Sistema + QStringLiteral("/libfbclient.so.2")] = Versao{1, 5, 6, 0};
         },
         "Embutido no programa", lista({eFBBadVersion})},
    };
    // A fresh machine for each row, so no row's changes reach the next.
    for (const auto &c : casos) {
        SistemaSimulado s;
        s.instalacaoBoa(Raiz, Sistema);
        c.preparar(s);
        const ResultadoExame r = exameFirebird(s);
        EXPECT_EQ(r.codigos, c.codigos) << c.caso << ": " << texto(r.codigos);
        // On failure the whole listing is printed, to show which line differed.
        EXPECT_TRUE(
            r.linhas.contains(QStringLiteral("    * Status do Firebird Guardian         : ") + QString::fromUtf8(naoUsado)))
            << c.caso << "\n"
            << r.linhas.join(u'\n').toStdString();
        EXPECT_TRUE(r.linhas.contains(QStringLiteral("    * Status do Firebird Server           : ") + QString::fromUtf8(c.servidor)))
            << c.caso << "\n" << r.linhas.join(u'\n').toStdString();
    }
}

TEST_F(ExameFirebird, LinhasDeUmaInstalacaoBoa)
{
    SistemaSimulado s;
    s.instalacaoBoa(Raiz, Sistema);
    s.arquivosExistentes << Sistema + QStringLiteral("/libgds.so");
    s.versoes[Sistema + QStringLiteral("/libgds.so")] = Versao{1, 2, 3, 4};
    const ResultadoExame r = exameFirebird(s);
    // Line order: registry key, folder, engine file, guardian, server, the engine's build text,
    // then the two client libraries' versions in four parts.
    EXPECT_EQ(r.linhas, (QStringList{
                            QStringLiteral("    * Chave de Registro                   : [OK]"),
                            QStringLiteral("    * Pasta de instalação do Firebird     : [OK]"),
                            QStringLiteral("    * Arquivo do Servidor do Firebird     : [OK]"),
                            QStringLiteral("    * Status do Firebird Guardian         : Não utilizado (Firebird embutido)"),
                            QStringLiteral("    * Status do Firebird Server           : Embutido no programa"),
                            QStringLiteral("    * Versão do Servidor do Firebird      : 3.0.11.33637"),
                            QStringLiteral("    * Versão do arquivo GDS32.dll         : 1.2.3.4"),
                            QStringLiteral("    * Versão do arquivo fbclient.dll      : 3.0.11.0"),
                        }));
    // an ordinary desktop is no error
    TListErrors c = r.codigos;
    // 2 is the Firebird list's position in conclusao's seven lists.
    EXPECT_EQ(fecharExame(2, c), IconeExame::Ok);
}

TEST_F(ExameFirebird, IniciarEPararServicoPeloSystemd)
{
    SistemaSimulado s;
    s.instalacaoBoa(Raiz, Sistema);
    ServidorFirebird f(s);
    // esperaMs is set to 0 so the service calls below do not pause.
    f.esperaMs = 0;
    EXPECT_TRUE(f.ServidorInstalado());
    // With a sound installation, the service-server name is the unit firebird3.0.service.
    EXPECT_EQ(f.NomeServidor(NomeServicoServidor), Unidade);
    // without systemd: unknown, nothing started
    EXPECT_EQ(f.IniciarServico(Unidade), ServicoDesconhecido);
    s.systemd = true;
    // A unit already running stays ServicoRodando. For a stopped one, the only simulated call that
    // turns it into ServicoRodando is iniciarUnidade.
    s.estados[Unidade] = ServicoRodando;
    EXPECT_EQ(f.IniciarServico(Unidade), ServicoRodando);
    s.estados[Unidade] = ServicoParado;
    EXPECT_EQ(f.IniciarServico(Unidade), ServicoRodando);
    EXPECT_EQ(f.PararServico(Unidade), ServicoParado);
    // A unit the simulation holds no state for gives ServicoDesconhecido.
    EXPECT_EQ(f.IniciarServico(QStringLiteral("desconhecido.service")), ServicoDesconhecido);
    // no root: not installed, every name empty
    SistemaSimulado vazio;
    ServidorFirebird g(vazio);
    EXPECT_FALSE(g.ServidorInstalado());
    EXPECT_EQ(g.estado().tipo, TipoServidor::Nenhum);
    // Without a root, names 0 to 5 must all be empty.
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(g.NomeServidor(k).isEmpty()) << k;
}

TEST(TFileVersionData, VersaoDoMotorDeVerdade)
{
    // the distribution's engine carries its build text; a file without one gives nothing
    diag::SistemaDiagnostico real;
    const QString motor = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so");
    ASSERT_TRUE(QFileInfo::exists(motor));
    TFileVersionData v(real, motor);
    EXPECT_TRUE(v.FileVersion.startsWith(QStringLiteral("3.0."))) << v.FileVersion.toStdString();
    // The build text has four parts and so three dots.
    EXPECT_EQ(v.FileVersion.count(u'.'), 3);
    // Switching the file re-reads its data, and a plain text file clears both the version and the
    // product name.
    v.setWorkFileName(QStringLiteral("/etc/hostname"));
    EXPECT_TRUE(v.FileVersion.isEmpty());
    EXPECT_TRUE(v.ProductName.isEmpty());
}

TEST(ExameArquivoDados, CodigosPorArquivo)
{
    const QString pasta = QStringLiteral("/dados");
    const QString banco = pasta + QStringLiteral("/KEMST.fdb");
    // With no data file, the name code is raised unless the folder holds a file whose name matches
    // when case is ignored: DADOS.FDB keeps the code, kemst.FDB removes it. A missing folder adds
    // its own code ahead of the other two.
    const struct {
        const char *caso;
        bool pastaExiste, arquivoExiste;
        QStringList outros;
        TListErrors codigos;
    } casos[] = {
        {"tudo certo", true, true, {}, {}},
        {"sem pasta", false, false, {}, lista({eDBFolderNotFound, eDBFileNotFound, eDBFileNameChanged})},
        {"sem arquivo", true, false, {}, lista({eDBFileNotFound, eDBFileNameChanged})},
        {"outro nome", true, false, {QStringLiteral("DADOS.FDB")}, lista({eDBFileNotFound, eDBFileNameChanged})},
        {"mesmo nome em outra caixa", true, false, {QStringLiteral("kemst.FDB")}, lista({eDBFileNotFound})},
    };
    for (const auto &c : casos) {
        SistemaSimulado s;
        if (c.pastaExiste)
            s.pastasExistentes << pasta;
        if (c.arquivoExiste)
            s.arquivosExistentes << banco;
        // The folder listing is set in every row, empty lists included, so the name check always
        // reads from this table.
        s.conteudoPastas[pasta] = c.outros;
        const ResultadoExame r = exameArquivoDados(s, banco);
        EXPECT_EQ(r.codigos, c.codigos) << c.caso << ": " << texto(r.codigos);
    }
    // A folder without its data file gives three lines, the last warning that the name may be
    // wrong.
    SistemaSimulado s;
    s.pastasExistentes << pasta;
    EXPECT_EQ(exameArquivoDados(s, banco).linhas,
              (QStringList{QStringLiteral("    * Pasta do Banco de Dados             : [OK]"),
                           QStringLiteral("    * Arquivo do Banco de Dados           : Não encontrado."),
                           QStringLiteral("    * Nome do Banco de Dados             : Pode estar incorreto.")}));
}

TEST(ExameIntegridade, ResultadosDaVerificacao)
{
    const QString naoExecutou =
        QStringLiteral("    * Verificando integridade dos dados   : Não foi possível executar a verificação.");
    const QString motivo = QStringLiteral("      + Motivo                            : ");
    // Every failure to run still raises eDBCurrupted; the impedimento tells the causes apart. A
    // lock time-out reads as EmUso, an I/O open error with no such file as Ausente, and any other
    // exception as Outro. The reason line joins the engine's message lines with spaces; for EmUso,
    // an explanation comes first with the message in parentheses.
    const struct {
        const char *caso;
        std::function<bool()> verificar;
        QStringList linhas;
        TListErrors codigos;
        Impedimento impedimento;
        const char16_t *conselho; // title of the advice of code 17
    } casos[] = {
        {"sã",
         [] { return true; },
         {QStringLiteral("    * Verificando integridade dos dados   : [OK]")},
         {},
         Impedimento::Nenhum,
         nullptr},
        {"corrompida",
         [] { return false; },
         {QStringLiteral("    * Verificando integridade dos dados   : Banco de dados Corrompido.")},
         lista({eDBCurrupted}),
         Impedimento::Nenhum,
         u"Banco de Dados corrompido"},
        // the engine's words for a file another program holds: could not run, not damage
        {"em uso",
         []() -> bool { throw banco::ErroBanco(QStringLiteral("lock time-out on wait transaction\nobject is in use")); },
         {naoExecutou, motivo
                           + QStringLiteral("o Banco de Dados está aberto por outro programa ou computador (lock time-out on "
                                            "wait transaction object is in use)")},
         lista({eDBCurrupted}),
         Impedimento::EmUso,
         u"Verificação da integridade não executada"},
        {"ausente",
         []() -> bool {
             throw banco::ErroBanco(QStringLiteral("I/O error during \"open\" operation for file "
                                                   "\"/x/KEMST.fdb\"\nError while trying to open file\n"
                                                   "No such file or directory"));
         },
         {naoExecutou, motivo
                           + QStringLiteral("I/O error during \"open\" operation for file \"/x/KEMST.fdb\" Error while trying "
                                            "to open file No such file or directory")},
         lista({eDBCurrupted}),
         Impedimento::Ausente,
         u"Verificação da integridade não executada"},
        {"outro",
         []() -> bool { throw std::runtime_error("falha qualquer"); },
         {naoExecutou, motivo + QStringLiteral("falha qualquer")},
         lista({eDBCurrupted}),
         Impedimento::Outro,
         u"Verificação da integridade não executada"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // No database and an empty path, so the callback's result or exception alone decides the
        // outcome.
        const ResultadoExame r = exameIntegridade(nullptr, c.verificar, QString());
        EXPECT_EQ(r.linhas, c.linhas);
        EXPECT_EQ(r.codigos, c.codigos);
        EXPECT_EQ(r.impedimento, c.impedimento);
        // eNone marks a clean examination for conclusao; an empty result is swapped for it, so a
        // sound integrity check yields no advice.
        const TListErrors ok = lista({eNone});
        // The integrity codes go fifth of seven lists, and the advice for them must report group
        // 4.
        const auto conselhos = conclusao({ok, ok, ok, ok, r.codigos.isEmpty() ? ok : r.codigos, ok, ok}, r.impedimento, r.motivo);
        if (!c.conselho) {
            EXPECT_TRUE(conselhos.isEmpty());
            continue;
        }
        ASSERT_EQ(conselhos.size(), 1);
        EXPECT_EQ(conselhos[0].grupo, 4);
        EXPECT_EQ(conselhos[0].titulo, QString::fromUtf16(c.conselho));
        // Advice for a check that did not run is marked naoExecutado, leaves out the
        // repair-utility suggestion and quotes the reason.
        EXPECT_EQ(conselhos[0].naoExecutado, c.impedimento != Impedimento::Nenhum);
        if (c.impedimento != Impedimento::Nenhum) {
            EXPECT_FALSE(conselhos[0].texto.contains(QStringLiteral("Utilize o utilitário de correção")));
            EXPECT_TRUE(conselhos[0].texto.contains(r.motivo));
        }
    }
}

TEST(ExameIntegridade, ArquivoAusenteNaoChegaAVerificar)
{
    bool chamada = false;
    // A path inside a folder named after this process id under the temp path; the folder is never
    // created, so the file cannot exist.
    const QString arquivo = QDir::tempPath() + QStringLiteral("/kemst-nao-existe-")
                            + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("/KEMST.fdb");
    const ResultadoExame r = exameIntegridade(
        nullptr,
        [&] {
            chamada = true;
            return false;
        },
        arquivo);
    // A missing file is caught before the callback, which must not run, and the reason line names
    // the path.
    EXPECT_FALSE(chamada);
    EXPECT_EQ(r.impedimento, Impedimento::Ausente);
    EXPECT_EQ(r.codigos, lista({eDBCurrupted}));
    ASSERT_EQ(r.linhas.size(), 2);
    EXPECT_TRUE(r.linhas[1].contains(arquivo)) << r.linhas[1].toStdString();
}

class ExameIntegridadeBanco : public teste::AmbienteTeste {};

TEST_F(ExameIntegridadeBanco, BancoAbertoPorOutroProgramaNaoEhCorrompido)
{
    // Opens the test environment's database; a second TDMKEMST then connects to the same file.
    usarBanco();
    TDMKEMST &banco = dm();
    banco.conectar();
    // another program on the same file (the command line, a second desktop)
    TDMKEMST outro(&interacao);
    outro.conectar();
    ASSERT_TRUE(outro.conectado());
    // While the second connection is open, the check reads as in use, not corrupt, and the
    // examined connection stays open.
    const ResultadoExame r = exameIntegridade(&banco, [] { return VerificarBanco(); });
    EXPECT_EQ(r.impedimento, Impedimento::EmUso) << r.linhas.join(u'|').toStdString();
    EXPECT_EQ(r.codigos, lista({eDBCurrupted}));
    EXPECT_FALSE(r.linhas.join(u'|').contains(QStringLiteral("Corrompido")));
    EXPECT_TRUE(banco.conectado());
    // with the other program gone the same database is sound
    outro.desconectar();
    // Once the other connection is closed, the same check passes with no codes.
    const ResultadoExame depois = exameIntegridade(&banco, [] { return VerificarBanco(); });
    EXPECT_EQ(depois.impedimento, Impedimento::Nenhum) << depois.linhas.join(u'|').toStdString();
    EXPECT_TRUE(depois.codigos.isEmpty()) << depois.linhas.join(u'|').toStdString();
    EXPECT_TRUE(banco.conectado());
}

TEST(ExameRede, SemEnderecoFisico)
{
    SistemaSimulado s;
    // The default single address gives no codes; clearing the list gives eNoMAC and one line.
    EXPECT_EQ(exameRede(s).codigos, TListErrors{});
    s.macs.clear();
    const ResultadoExame r = exameRede(s);
    EXPECT_EQ(r.codigos, lista({eNoMAC}));
    EXPECT_EQ(r.linhas, QStringList{QStringLiteral("    * Verificando placa de rede           : Não encontrada.")});
}

// Uses the test environment because exameInternet reads the proxy and site from the stored
// settings.
class ExameInternet : public teste::AmbienteTeste {};

TEST_F(ExameInternet, CodigosPorRespostaEIcone)
{
    // Each row sets the connection state and the site's answer, then checks the codes, icon and
    // site line. An active system proxy adds eProxyActive ahead of the other codes without
    // changing the icon. Status 407 gives the proxy-connection code, another status is printed
    // after Erro, and -1 prints no status. A loopback-only address counts as offline. The
    // disconnected row still shows [OK] for the site, whose simulated answer is 200.
    const struct {
        const char *caso;
        EstadoInternet estado;
        RespostaSite resposta;
        TListErrors codigos;
        IconeExame icone;
        const char16_t *linhaSite;
    } casos[] = {
        {"tudo certo", {true, QStringLiteral("10.0.0.2"), true, true, false, false}, {200, false, {}}, lista({eNone}),
         IconeExame::Ok, u"    * Consulta ao site da TESORIA        : [OK]"},
        {"proxy do sistema e site respondendo", {true, QStringLiteral("10.0.0.2"), true, true, false, true},
         {200, false, {}}, lista({eProxyActive, eNone}), IconeExame::Ok, u"    * Consulta ao site da TESORIA        : [OK]"},
        {"proxy pede autenticação", {true, QStringLiteral("10.0.0.2"), true, true, false, true}, {407, false, {}},
         lista({eProxyActive, eNotConnectedProxy}), IconeExame::Alerta,
         u"    * Consulta ao site da TESORIA        : Não conectou. (Proxy)"},
        {"erro 500", {true, QStringLiteral("10.0.0.2"), true, true, false, false}, {500, false, {}},
         lista({eNotConnected}), IconeExame::Alerta, u"    * Consulta ao site da TESORIA        : Não conectou. (Erro: 500)"},
        {"sem resposta", {true, QStringLiteral("10.0.0.2"), true, true, false, false}, {-1, false, {}},
         lista({eNotConnected}), IconeExame::Alerta, u"    * Consulta ao site da TESORIA        : Não conectou."},
        {"só loopback", {true, QStringLiteral("127.0.0.1"), true, true, false, false}, {-1, true, {}},
         lista({eNotOnline, eNotConnected}), IconeExame::Alerta, u"    * Consulta ao site da TESORIA        : Não conectou."},
        {"desligado", {false, QString(), false, false, false, false}, {200, false, {}}, lista({eNotOnline}),
         IconeExame::Alerta, u"    * Consulta ao site da TESORIA        : [OK]"},
    };
    for (const auto &c : casos) {
        SistemaSimulado s;
        s.estadoInternet = c.estado;
        s.resposta = c.resposta;
        ResultadoExame r = exameInternet(s);
        // 6 is the internet list's position in conclusao's seven lists; the codes are compared
        // after fecharExame has received them.
        const IconeExame icone = fecharExame(6, r.codigos);
        EXPECT_EQ(r.codigos, c.codigos) << c.caso << ": " << texto(r.codigos);
        EXPECT_EQ(icone, c.icone) << c.caso;
        EXPECT_TRUE(r.linhas.contains(QString::fromUtf16(c.linhaSite))) << c.caso;
    }
}

TEST_F(ExameInternet, EstadoDaConexaoERetornoDaFalha)
{
    SistemaSimulado s;
    // All state flags are on and the failed answer carries headers: the status line names LAN,
    // MODEM and PROXY, and the headers follow an empty line, indented.
    s.estadoInternet = {true, QStringLiteral("10.0.0.2"), true, true, true, true};
    s.resposta = {-1, true, {QStringLiteral("Server: teste"), QStringLiteral("Via: proxy")}};
    EXPECT_EQ(exameInternet(s).linhas,
              (QStringList{QStringLiteral("    * Conexão com a Internet              : [OK]"),
                           QStringLiteral("    * Status da conexão                   : LAN, MODEM, PROXY"),
                           QStringLiteral("    * Consulta ao site da TESORIA        : Não conectou."),
                           QStringLiteral("    * Retorno da tentativa de conexão:"), QString(),
                           QStringLiteral("      Server: teste"), QStringLiteral("      Via: proxy")}));
    // An unknown connection state prints Não detectado instead of the flag names.
    s.estadoInternet.conhecido = false;
    EXPECT_TRUE(exameInternet(s).linhas.contains(QStringLiteral("    * Status da conexão                   : Não detectado.")));
}

TEST_F(ExameInternet, ProxyDasConfiguracoesComSenhaDecifrada)
{
    // dm() creates the first-run settings before the proxy entries are written.
    dm();   // first-run settings
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Servidor"), QStringLiteral("proxy.empresa"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Porta"), QStringLiteral("3128"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Autenticacao"), QStringLiteral("0"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("User"), QStringLiteral("contador"));
    // The password is stored encoded with the program's key; the request must carry it decoded.
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Pass"), EncodeStringConfig(chaveCifra(), QStringLiteral("s3nh@")));
    CriarConfig(QStringLiteral("Diagnostico"), QStringLiteral("Site"), QStringLiteral("https://sefaz.exemplo/"));
    SistemaSimulado s;
    exameInternet(s);
    // Site/index.aspx is appended to the configured site to form the address requested.
    EXPECT_EQ(s.enderecoPedido, QStringLiteral("https://sefaz.exemplo/Site/index.aspx"));
    EXPECT_TRUE(s.proxyPedido.ativo);
    EXPECT_EQ(s.proxyPedido.servidor, QStringLiteral("proxy.empresa"));
    EXPECT_EQ(s.proxyPedido.porta, 3128);
    // With Autenticacao set to 0, the user and password are sent.
    EXPECT_TRUE(s.proxyPedido.autenticar);
    EXPECT_EQ(s.proxyPedido.usuario, QStringLiteral("contador"));
    EXPECT_EQ(s.proxyPedido.senha, QStringLiteral("s3nh@"));
    // any other authentication value: no credentials are sent
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Autenticacao"), QStringLiteral("1"));
    // Runs again on the same simulation; proxyPedido is overwritten by the new request.
    exameInternet(s);
    EXPECT_FALSE(s.proxyPedido.autenticar);
    EXPECT_TRUE(s.proxyPedido.senha.isEmpty());
}

TEST(Conclusao, RegrasDosConselhos)
{
    // Collects only the advice titles, in the order conclusao returns them.
    auto titulos = [](const TAListErrors &l) {
        QStringList r;
        for (const Conselho &c : conclusao(l))
            r << c.titulo;
        return r;
    };
    // A list holding only eNone marks an examination with nothing wrong.
    const TListErrors ok{eNone};
    // Rules the table pins. A stopped guardian alone gives no advice. Related Firebird file codes
    // give two advices, not four, and both version codes give one. A corrupt database is not
    // advised when the server file is missing or the server is stopped, which give their own
    // advice instead. It is advised next to an old client or a stopped guardian. A system proxy or
    // an unreachable site alone gives nothing, but both together do. Configuration, regional and
    // data-file codes each give one advice, in code order.
    const struct {
        const char *caso;
        TAListErrors listas;
        QStringList esperados;
    } casos[] = {
        {"nada", {ok, ok, ok, ok, ok, ok, ok}, {}},
        {"só o guardião parado", {ok, ok, lista({eGuardianNotRunning}), ok, ok, ok, ok}, {}},
        {"arquivos do Firebird uma vez", {ok, ok, lista({eKeyNotFound, eServerFolderNotFound, eServerFileNotFound, eServerNotInstalled}), ok, ok, ok, ok},
         {QStringLiteral("Arquivos do Firebird não encontrados"), QStringLiteral("Firebird Server não instalado")}},
        {"versão uma vez, mesmo com 15", {ok, ok, lista({eGDSBadVersion, eFBBadVersion}), ok, ok, ok, ok},
         {QStringLiteral("Versão do Firebird difere da esperada")}},
        {"corrompido com servidor ausente", {ok, ok, lista({eServerFileNotFound}), ok, lista({eDBCurrupted}), ok, ok},
         {QStringLiteral("Arquivos do Firebird não encontrados")}},
        {"corrompido com cliente antigo", {ok, ok, lista({eFBBadVersion}), ok, lista({eDBCurrupted}), ok, ok},
         {QStringLiteral("Versão do Firebird difere da esperada"), QStringLiteral("Banco de Dados corrompido")}},
        {"corrompido com servidor parado", {ok, ok, lista({eServerNotRunning}), ok, lista({eDBCurrupted}), ok, ok},
         {QStringLiteral("Firbird Server não está sendo executado")}},
        {"corrompido com guardião parado", {ok, ok, lista({eGuardianNotRunning}), ok, lista({eDBCurrupted}), ok, ok},
         {QStringLiteral("Banco de Dados corrompido")}},
        {"só o proxy do sistema", {ok, ok, ok, ok, ok, ok, lista({eProxyActive, eNone})}, {}},
        {"site sem proxy", {ok, ok, ok, ok, ok, ok, lista({eNotConnected})}, {}},
        {"site com proxy", {ok, ok, ok, ok, ok, ok, lista({eProxyActive, eNotConnected})},
         {QStringLiteral("Não foi possível conectar")}},
        {"desligado e proxy autenticado", {ok, ok, ok, ok, ok, lista({eNoMAC}), lista({eNotOnline, eNotConnectedProxy})},
         {QStringLiteral("Placa de rede não encontrada"), QStringLiteral("Sem conexão com a Internet"),
          QStringLiteral("Proxy requer autenticação")}},
        {"configuração e regionais",
         {lista({eOSLowMemory, eDisplayColor, eScreenSize}),
          lista({eILANGUAGE, eIMEASURE, eSCURRENCY, eSMONDECIMALSEP, eSMONTHOUSANDSEP, eICURRDIGITS, eSSHORTDATE}), ok,
          lista({eDBFolderNotFound, eDBFileNotFound, eDBFileNameChanged}), ok, ok, ok},
         {QStringLiteral("Pouca memória RAM"), QStringLiteral("Baixa quantidade de cores para exibição"),
          QStringLiteral("Baixa resolução da tela"), QStringLiteral("Código de idioma inválido"),
          QStringLiteral("Sistema de medidas inválido"), QStringLiteral("Símbolo da unidade monetária inválido"),
          QStringLiteral("Símbolo de separação decimal inválido"), QStringLiteral("Símbolo de agrupamento de dígitos inválido"),
          QStringLiteral("Número de casas decimais inválido"), QStringLiteral("Formato da data abreviada inválido"),
          QStringLiteral("Pasta do Banco de Dados não existe"), QStringLiteral("Arquivo do Banco de Dados não existe"),
          QStringLiteral("Nome do arquivo de dados difere do esperado")}},
    };
    // On failure, prints the titles joined by |.
    for (const auto &c : casos)
        EXPECT_EQ(titulos(c.listas), c.esperados) << c.caso << "\n" << titulos(c.listas).join(u'|').toStdString();

    // groups and texts as the user reads them
    const auto c = conclusao({ok, ok, lista({eServerDisabled}), ok, ok, ok, ok});
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.first().grupo, 2);
    EXPECT_EQ(tituloGrupo(c.first().grupo), QStringLiteral("Gerenciador do Firebird"));
    EXPECT_TRUE(c.first().texto.startsWith(QStringLiteral("Foi detectado que o Firebird Server, responsável pelo acesso aos dados, está desabilitado")));
}
