#include "apoio/ambiente_teste.h"
#include "storage/configuracoes.h"
#include "import/importacao_sistema_proprio.h"
#include "transmission/lista_guias.h"
#include "validation/regras_validacao.h"
#include "validation/validacao_selecao.h"
#include "storage/senha_banco.h"
#include "storage/mensagens_banco.h"
#include "storage/transacao.h"
#include "validation/regras.h"
#include "core/storage/servidor_teste.h"

#include <QByteArray>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QSettings>

using namespace kemst;

class ModoRemoto : public teste::AmbienteTeste {};

TEST_F(ModoRemoto, ConectaAUmServidorRealPorTcp)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));

    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());

    TDMKEMST &d = dm();
    EXPECT_EQ(CaminhoBanco, QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(banco));
    // no local database is put in place in remote mode
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Dados/KEMST.fdb")));
    ASSERT_NO_THROW(d.conectar());
    EXPECT_EQ(d.estados().size(), 28);
    Declarante dc;
    dc.cpf = 11144477735;
    dc.nome = QStringLiteral("José Conceição");
    dc.dddFone = 51;
    d.declInsert(dc);
    d.commit();
    d.testarConexao(CaminhoBanco);
    fecharDm();
    EXPECT_EQ(dm().declSelect(11144477735)->nome, QStringLiteral("José Conceição"));
    fecharDm();

    // a wrong password is refused by the server
    gravarSenhaBanco(QStringLiteral("errada"));
    EXPECT_THROW(dmSemCarga().conectar(), banco::ErroBanco);
    fecharDm();
    servidor.parar();

    // an unreachable server gives Firebird's network message, which start-up recognises
    gravarSenhaBanco(servidor.senha());
    try {
        dmSemCarga().conectar();
        FAIL() << "connected to a stopped server";
    } catch (const banco::ErroBanco &e) {
        EXPECT_TRUE(e.texto().startsWith(QStringLiteral("Unable to complete network request"))) << e.texto().toStdString();
    }
}

// A workstation whose settings file an administrator wrote with only the server's
// connection: the first start keeps it remote and fills in only what is missing.
TEST_F(ModoRemoto, PrimeiroInicioComRedeJaEscritaFicaRemoto)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));

    const QString endereco = QStringLiteral("127.0.0.1/%1").arg(servidor.porta());
    ASSERT_TRUE(CriarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(CriarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), endereco));
    ASSERT_TRUE(CriarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());
    ASSERT_EQ(LerConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), QStringLiteral("notfound")),
              QStringLiteral("notfound"));

    TDMKEMST &d = dm(); // the first start
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Remota"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Servidor")), endereco);
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Caminho")), banco);
    EXPECT_EQ(CaminhoBanco, endereco + u':' + banco);
    // the absent values got their defaults, and the start is no longer a first one
    EXPECT_NE(LerConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), QStringLiteral("notfound")),
              QStringLiteral("notfound"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Backup"), QStringLiteral("Quantidade")), QStringLiteral("5"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Ativo")), QStringLiteral("Nao"));
    // no private local database was put in place: the work is on the server's
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Dados/KEMST.fdb")));
    ASSERT_NO_THROW(d.conectar());
    EXPECT_EQ(d.estados().size(), 28);
    Declarante dc;
    dc.cpf = 11144477735;
    dc.nome = QStringLiteral("No Servidor");
    dc.dddFone = 51;
    d.declInsert(dc);
    d.commit();
    fecharDm();
    // seen through another connection straight to the server's file
    banco::Conexao direta;
    banco::ParametrosConexao p;
    p.banco = endereco + u':' + banco;
    p.senha = servidor.senha();
    direta.conectar(p);
    EXPECT_EQ(direta.consultarUm(QStringLiteral("SELECT NOME FROM DECLARANTE WHERE CPF = 11144477735"))->texto(0),
              QStringLiteral("No Servidor"));
    direta.rollback();
    direta.desconectar();
}

// "kemst senha-banco": the password comes on standard input, never on the command line;
// with --testar a password the server refuses is not stored; it is never written out.
TEST_F(ModoRemoto, SenhaDoBancoPelaLinhaDeComando)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(
        GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    const QString correta = servidor.senha();
    const QString arquivoConfig = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KEMST3")).fileName();
    auto configContem = [&](const QString &t) {
        QFile f(arquivoConfig);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(t.toUtf8());
    };

    // the installation default does not open the server's database
    auto r = kemst({QStringLiteral("banco")});
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("recusou a senha"))) << r.err.toStdString();

    // a wrong one, tested: refused, nothing stored
    r = kemst({QStringLiteral("senha-banco"), QStringLiteral("--testar")}, "naoEhEsta\n");
    EXPECT_EQ(r.codigo, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("A senha não foi gravada."))) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("naoEhEsta")));
    EXPECT_TRUE(senhaBancoGravada().isEmpty());

    // nothing on standard input: nothing changes
    r = kemst({QStringLiteral("senha-banco")});
    EXPECT_EQ(r.codigo, 8);
    EXPECT_TRUE(senhaBancoGravada().isEmpty());
    // the password as an argument is not accepted
    r = kemst({QStringLiteral("senha-banco"), correta});
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(senhaBancoGravada().isEmpty());

    // the right one, tested and stored enciphered
    r = kemst({QStringLiteral("senha-banco"), QStringLiteral("--testar")}, (correta + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Senha do Banco de Dados gravada."))) << r.out.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(correta));
    EXPECT_EQ(senhaBanco(), correta);
    EXPECT_FALSE(configContem(correta));

    r = kemst({QStringLiteral("banco")});
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Conectado."))) << r.out.toStdString();
}

// The server goes away in the middle of a validation: the first failure on the lost
// connection ends the run, nothing after it is attempted, and the totals say how many
// declarations were not validated.
TEST_F(ModoRemoto, ValidacaoComConexaoPerdidaContaAsFalhasEPara)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(
        GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());

    TDMKEMST &d = dm();
    {
        RegrasDoSistema regras(d);
        ProgressoNulo p;
        const auto r = importacao::importarArquivo(teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"), d,
                                                   regras, interacao, p);
        ASSERT_TRUE(r.importado()) << r.falha.toStdString();
    }
    const QVector<EntradaGuia> guias = listarGuias(d, {});
    ASSERT_EQ(guias.size(), 2);
    // four declarations to validate: the server stops once the first is done
    const QVector<ChaveDeclaracao> chaves{guias[0].chave, guias[1].chave, guias[0].chave, guias[1].chave};
    class ParaOServidor : public Progresso {
    public:
        explicit ParaOServidor(teste::ServidorFirebirdTeste &s) : s_(s) {}
        void linha(const QString &) override {}
        void passo(qint64 atual, qint64) override
        {
            if (atual == 1)
                s_.parar();
        }

    private:
        teste::ServidorFirebirdTeste &s_;
    } p(servidor);
    interacao.registros.clear();

    const ResultadoValidacaoSelecao r = validarDeclaracoes(d, chaves, interacao, p);
    EXPECT_EQ(r.validadas, 1);
    EXPECT_EQ(r.falhas, 1);
    EXPECT_EQ(r.naoIniciadas, 2);
    EXPECT_EQ(r.naoValidadas(), 3);
    EXPECT_TRUE(r.conexaoPerdida);
    QStringList erros;
    for (const auto &x : interacao.registros)
        if (x.titulo == QStringLiteral("Erro"))
            erros << x.texto;
    ASSERT_EQ(erros.size(), 1) << "one message for the lost connection, not one per declaration";
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("A conexão com o servidor"))) << erros[0].toStdString();
    EXPECT_TRUE(erros[0].endsWith(QStringLiteral("A validação foi interrompida."))) << erros[0].toStdString();
}

// Two clerks import files of the same company at once: the declarer they share is
// written only by the first, the second waits for it and goes on. A row another user
// holds is said as that user's work, and nothing of the file stays behind.
TEST_F(ModoRemoto, ImportacoesSimultaneasDoMesmoDeclarante)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(
        GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());

    // the fixture's two declarations, one per file, both signed by the first one's declarer
    QFile f(teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    ASSERT_GE(linhas.size(), 8);
    const QByteArray &rs = linhas[0];
    QByteArray sp = linhas[7];
    const qsizetype inicio = rs.indexOf("Maria da Silva"), fim = rs.indexOf("Porto Alegre");
    ASSERT_TRUE(inicio > 0 && fim > inicio && sp.indexOf("Joao Souza") == inicio && sp.indexOf("Sao Paulo") == fim);
    sp.replace(inicio, fim - inicio, rs.mid(inicio, fim - inicio));
    auto gravar = [&](const QString &nome, const QList<QByteArray> &l) {
        QFile s(home() + u'/' + nome);
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        for (const QByteArray &x : l)
            s.write(x + '\n');
        return s.fileName();
    };
    const QString arquivoRs = gravar(QStringLiteral("rs.txt"), linhas.mid(0, 7));
    const QString arquivoSp = gravar(QStringLiteral("sp.txt"), {sp});

    auto iniciar = [&](QProcess &p, const QString &arquivo) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(teste::pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("importar"), arquivo});
        ASSERT_TRUE(p.waitForStarted(30000));
        p.closeWriteChannel();
    };
    QProcess a, b;
    iniciar(a, arquivoRs);
    iniciar(b, arquivoSp);
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString saida = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
        EXPECT_TRUE(p->exitCode() == 0 || p->exitCode() == 2) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("1 KEM-ST importada(s)"))) << saida.toStdString();
    }
    TDMKEMST &d = dm();
    EXPECT_EQ(d.declSelect(52998224725)->nome, QStringLiteral("Maria da Silva"));
    EXPECT_EQ(d.kemstSelect({43, QStringLiteral("2243658792"), 1, 2017})->cpfDeclarante, 52998224725);
    EXPECT_EQ(d.kemstSelect({35, QStringLiteral("110042490114"), 12, 2015})->cpfDeclarante, 52998224725);
    d.commit();

    // another user holds the declarer's row for a while: the import waits for it and goes on
    ASSERT_TRUE(GravarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("60"))
                || CriarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("60")));
    d.conexao().executar(QStringLiteral("UPDATE DECLARANTE SET NOME = NOME WHERE CPF = 52998224725"));
    QElapsedTimer relogio;
    relogio.start();
    QProcess c;
    iniciar(c, arquivoSp);
    QThread::sleep(2);
    d.rollback();
    ASSERT_TRUE(c.waitForFinished(120000));
    const QString saida = QString::fromUtf8(c.readAllStandardOutput() + c.readAllStandardError());
    EXPECT_TRUE(c.exitCode() == 0 || c.exitCode() == 2) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("1 KEM-ST importada(s)"))) << saida.toStdString();
    EXPECT_LT(relogio.elapsed(), 30000) << "went on once the row was released";

    // another user holds the declaration itself past the wait: said, and the file taken back
    ASSERT_TRUE(GravarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("1"))
                || CriarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("1")));
    d.conexao().executar(QStringLiteral("UPDATE KEMST SET OBSERVACAO = 'outro usuário' WHERE GUF = 35"));
    const auto r = kemst({QStringLiteral("importar"), arquivoSp});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE((r.out + r.err)
                    .contains(QStringLiteral("Outro usuário está trabalhando com a KEM-ST da inscrição "
                                             "110042490114 do período 12/2015 neste momento.")))
        << (r.out + r.err).toStdString();
    d.rollback();
    EXPECT_EQ(d.kemstSelect({35, QStringLiteral("110042490114"), 12, 2015})->cpfDeclarante, 52998224725);
    EXPECT_TRUE(d.kemstSelect({35, QStringLiteral("110042490114"), 12, 2015})->observacao.isEmpty());
    d.commit();
}

namespace {

// The settings of a workstation on the test server's copy of the delivered database;
// returns the connection string.
QString configurarRemoto(teste::ServidorFirebirdTeste &servidor)
{
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    if (!QFile::exists(banco)) {
        EXPECT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    }
    GravarPadroes();
    EXPECT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    EXPECT_TRUE(
        GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    EXPECT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());
    return QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(banco);
}

Declarante declarante(qint64 cpf, const QString &nome)
{
    Declarante d;
    d.cpf = cpf;
    d.nome = nome;
    d.dddFone = 51;
    return d;
}

QStringList textosMostrados(const InteracaoRoteirizada &i)
{
    QStringList r;
    for (const auto &x : i.registros)
        r << x.texto;
    return r;
}

} // namespace

// The server is restarted under a data module in use: the next operation connects again
// and succeeds, the user is told once; work of a unit that the break took away is never
// committed by half, and closing on a broken connection neither fails nor waits.
TEST_F(ModoRemoto, ConexaoQueCaiVoltaNaProximaOperacao)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    configurarRemoto(servidor);
    TDMKEMST &d = dm();
    d.declInsert(declarante(11144477735, QStringLiteral("Antes")));
    d.commit();
    ASSERT_EQ(d.estados().size(), 28);
    const int quedas = d.quedasDeConexao();
    d.declSelect(11144477735); // a read left open when the server goes

    // 1. idle when the server restarts: the next read and the next write just work
    ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
    interacao.registros.clear();
    const auto lido = d.declSelect(11144477735);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(lido->nome, QStringLiteral("Antes"));
    EXPECT_EQ(d.quedasDeConexao(), quedas) << "only reads were lost";
    ASSERT_EQ(interacao.registros.size(), 1u) << textosMostrados(interacao).join(u'\n').toStdString();
    EXPECT_TRUE(interacao.registros[0].texto.contains(QStringLiteral("foi restabelecida")))
        << interacao.registros[0].texto.toStdString();
    EXPECT_TRUE(interacao.registros[0].texto.contains(QStringLiteral("\"127.0.0.1/%1\"").arg(servidor.porta())));
    d.commit();
    ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
    // a list read starts its own transaction: it comes back the same way
    EXPECT_EQ(d.declGrid().size(), 1);
    EXPECT_FALSE(d.emTransacao());
    EXPECT_EQ(interacao.registros.size(), 2u);
    // told once per break, not once per operation
    d.declInsert(declarante(52998224725, QStringLiteral("Outro")));
    d.commit();
    EXPECT_EQ(interacao.registros.size(), 2u);

    // 2. a unit that had written when the connection broke: the error says so, nothing of
    // it stays, and a commit after the break does not commit half of it
    {
        Transacao t(d, &interacao);
        d.declUpdate(declarante(11144477735, QStringLiteral("Metade")));
        ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
        try {
            d.declUpdate(declarante(52998224725, QStringLiteral("Metade")));
            FAIL() << "a write on a broken connection went through";
        } catch (const banco::ErroBanco &e) {
            EXPECT_EQ(classificarFalha(e.codigo(), e.texto()), FalhaDeConexao::ConexaoPerdida) << e.texto().toStdString();
        }
        EXPECT_FALSE(d.conectado());
        EXPECT_EQ(d.quedasDeConexao(), quedas + 1);
        // the caller goes on regardless: the next write runs on a new connection...
        d.declInsert(declarante(39053344705, QStringLiteral("Depois da queda")));
        // ...but the unit is not committed without its first half
        try {
            t.commit();
            FAIL() << "a unit that lost its first writes was committed";
        } catch (const banco::ErroBanco &e) {
            EXPECT_EQ(classificarFalha(e.codigo(), e.texto()), FalhaDeConexao::ConexaoPerdida) << e.texto().toStdString();
        }
    }
    EXPECT_EQ(d.declSelect(11144477735)->nome, QStringLiteral("Antes"));
    EXPECT_EQ(d.declSelect(52998224725)->nome, QStringLiteral("Outro"));
    EXPECT_FALSE(d.declSelect(39053344705).has_value());
    d.commit();

    // 3. a unit open when the server restarts, then the program is closed: no error, no wait
    d.declUpdate(declarante(11144477735, QStringLiteral("Nunca gravado")));
    ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_NO_THROW(d.desconectar());
    EXPECT_NO_THROW(fecharDm());
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_EQ(dm().declSelect(11144477735)->nome, QStringLiteral("Antes"));
}

// The validation of one declaration (old findings deleted, new ones stored, the flag set)
// is one unit: another user sees it before or after, never half done, and ending idle
// reads while it runs does not commit its half.
TEST_F(ModoRemoto, ValidacaoDeUmaGuiaEUmaUnidadeSo)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString caminho = configurarRemoto(servidor);
    TDMKEMST &d = dm();
    {
        RegrasDoSistema regras(d);
        ProgressoNulo p;
        const auto r = importacao::importarArquivo(teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"), d,
                                                   regras, interacao, p);
        ASSERT_TRUE(r.importado()) << r.falha.toStdString();
    }
    const QVector<EntradaGuia> guias = listarGuias(d, {});
    ASSERT_FALSE(guias.isEmpty());
    const ChaveDeclaracao c = guias[0].chave;
    // a finding of its own beside the real ones, which the validation removes
    d.errosInsert(c, 9999, QStringLiteral("achado antigo"));
    d.inconsistenteUpdate(c, QStringLiteral("S"));
    d.commit();

    banco::Conexao outro;
    banco::ParametrosConexao p;
    p.banco = caminho;
    p.senha = servidor.senha();
    outro.conectar(p);
    const QVector<banco::Valor> chave{qint64(c.guf), c.gcgcte, qint64(c.gmes), qint64(c.gano)};
    auto visto = [&] {
        const QString where = QStringLiteral(" WHERE GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ?");
        QStringList r;
        for (const auto &l :
             outro.consultar(QStringLiteral("SELECT CODIGO FROM KEMSTERROS") + where + QStringLiteral(" ORDER BY CODIGO"), chave))
            r << l.texto(0);
        r << outro.consultarUm(QStringLiteral("SELECT INCONSISTENTE FROM KEMST") + where, chave)->texto(0);
        outro.commit();
        return r;
    };
    const QStringList antes = visto();
    ASSERT_TRUE(antes.contains(QStringLiteral("9999")));

    // looks from the other connection while the validation is half way (its event
    // processing is where a window would end idle reads)
    class Espia : public Progresso {
    public:
        std::function<void()> f;
        void linha(const QString &) override {}
        void passo(qint64, qint64) override {}
        void eventos() override { f(); }
    } espia;
    QList<QStringList> meioCaminho;
    espia.f = [&] {
        d.encerrarLeituras();
        meioCaminho << visto();
    };
    {
        Transacao t(d, &interacao);
        ValidaGuia(d, c, d.kemstSelect(c)->cpfDeclarante, &interacao, &espia);
        t.commit();
    }
    ASSERT_FALSE(meioCaminho.isEmpty());
    for (const QStringList &m : meioCaminho)
        EXPECT_EQ(m, antes) << "another user saw the validation half done: " << m.join(u' ').toStdString();
    const QStringList depois = visto();
    EXPECT_FALSE(depois.contains(QStringLiteral("9999"))) << depois.join(u' ').toStdString();
    // the flag agrees with the findings stored with it
    EXPECT_EQ(depois.last(), depois.size() > 1 ? QStringLiteral("S") : QStringLiteral("N")) << depois.join(u' ').toStdString();
    outro.desconectar();
}
