#include "storage/dmkemst.h"
#include "storage/uso_banco.h"

#include "storage/abertura_banco.h"
#include "storage/configuracoes.h"
#include "storage/auxiliares.h"
#include "storage/interacao.h"
#include "storage/leitura_segundo_plano.h"
#include "storage/mensagens_banco.h"
#include "storage/pasta_travas.h"
#include "storage/pastas.h"
#include "storage/protecao_manutencao.h"
#include "storage/servicos_banco.h"

#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QThread>

namespace kemst {

namespace {
// The data modules whose open connection holds a share of the use of the local database
// file (see uso_banco.h). Used on the user-interface thread only.
QSet<const TDMKEMST *> &comUsoDoArquivo()
{
    static QSet<const TDMKEMST *> s;
    return s;
}
void liberarUsoDoArquivo(const TDMKEMST *dm)
{
    if (comUsoDoArquivo().remove(dm))
        banco::liberarUsoCompartilhado();
}
} // namespace

using banco::Linha;
using banco::Nulo;
using banco::Valor;

int StatusBanco = SemProblema;
QString CaminhoBanco;

namespace {

TDMKEMST *g_dm = nullptr;

// A file of this machine (not "server:path").
bool bancoLocal(const QString &caminho)
{
    const qsizetype i = caminho.indexOf(u':');
    return !(i >= 2 && !caminho.startsWith(u'/') && !caminho.startsWith(u'.'));
}

QVector<Valor> chave(const ChaveDeclaracao &c)
{
    return {qint64(c.guf), c.gcgcte, qint64(c.gmes), qint64(c.gano)};
}

Valor opcional(const std::optional<qint64> &v) { return v ? Valor(*v) : Valor(Nulo{}); }
std::optional<qint64> opcional(const Linha &l, const QString &nome)
{
    if (l.nulo(nome))
        return std::nullopt;
    return l.inteiro(nome);
}

ChaveDeclaracao lerChave(const Linha &l)
{
    return {int(l.inteiro(QStringLiteral("GUF"))), l.texto(QStringLiteral("GCGCTE")),
            int(l.inteiro(QStringLiteral("GMES"))), int(l.inteiro(QStringLiteral("GANO")))};
}

const QString WhereChave = QStringLiteral(" WHERE GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ?");

// Column order of UIBQryKEMSTInsert.
const QString InsertKemst = QStringLiteral(
    "INSERT INTO KEMST (GUF, GCGCTE, GMES, GANO, INCONSISTENTE, SISTEMAPROPRIO, RETIFICACAO, SEMMOVIMENTO, "
    "DISTRIBUIDOR, TRANSFERENCIA, OBSERVACAO, LOCAL, DATA, DATAGERADA, CPFDECLARANTE, CNPJCONTRIBUINTE, "
    "PRODUTOS, IPI, DESPESAS, BASEPROP, ICMSPROP, BASESUBST, RETIDO, DEVOLUCAO, RESSARCIM, CRANTERIOR, "
    "CRSEGUINTE, RECOLHER, AUTUACOES, REPASSE, DEVIDO, REPASSEOUT, EC87, ICMSDEVIDOEC, DEVOLUCOESEC, "
    "PGTOANTEC, TOTICMSDEVEC, TOTICMSAMPARA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString UpdateKemst = QStringLiteral(
    "UPDATE KEMST SET INCONSISTENTE = ?, SISTEMAPROPRIO = ?, RETIFICACAO = ?, SEMMOVIMENTO = ?, "
    "DISTRIBUIDOR = ?, TRANSFERENCIA = ?, OBSERVACAO = ?, LOCAL = ?, DATA = ?, CPFDECLARANTE = ?, "
    "CNPJCONTRIBUINTE = ?, PRODUTOS = ?, IPI = ?, DESPESAS = ?, BASEPROP = ?, ICMSPROP = ?, BASESUBST = ?, "
    "RETIDO = ?, DEVOLUCAO = ?, RESSARCIM = ?, CRANTERIOR = ?, CRSEGUINTE = ?, RECOLHER = ?, AUTUACOES = ?, "
    "REPASSE = ?, DEVIDO = ?, REPASSEOUT = ?, EC87 = ?, ICMSDEVIDOEC = ?, DEVOLUCOESEC = ?, PGTOANTEC = ?, "
    "TOTICMSDEVEC = ?, TOTICMSAMPARA = ?");

QVector<Valor> valoresSemChave(const Declaracao &d)
{
    return {d.inconsistente, d.sistemaProprio, d.retificacao, d.semMovimento, d.distribuidor, d.transferencia,
            banco::nuloSeVazio(d.observacao), banco::nuloSeVazio(d.local), d.data};
}

QVector<Valor> valoresMeio(const Declaracao &d)
{
    return {d.cpfDeclarante, d.cnpjContribuinte, d.produtos, d.ipi, d.despesas, d.baseProp, d.icmsProp,
            d.baseSubst, d.retido, d.devolucao, d.ressarcim, d.crAnterior, d.crSeguinte, d.recolher,
            d.autuacoes, d.repasse, d.devido, d.repasseOut, d.ec87, d.icmsDevidoEc, d.devolucoesEc,
            d.pgtoAntEc, d.totIcmsDevEc, d.totIcmsAmpara};
}

Declaracao lerDeclaracao(const Linha &l)
{
    Declaracao d;
    auto t = [&](const char16_t *n) { return l.texto(QString::fromUtf16(n)); };
    auto m = [&](const char16_t *n) { return l.dinheiro(QString::fromUtf16(n)); };
    d.chave = lerChave(l);
    d.inconsistente = t(u"INCONSISTENTE");
    d.retificacao = t(u"RETIFICACAO");
    d.semMovimento = t(u"SEMMOVIMENTO");
    d.distribuidor = t(u"DISTRIBUIDOR");
    d.transferencia = t(u"TRANSFERENCIA");
    d.observacao = t(u"OBSERVACAO");
    d.local = t(u"LOCAL");
    d.data = t(u"DATA");
    d.cpfDeclarante = l.inteiro(QStringLiteral("CPFDECLARANTE"));
    d.cnpjContribuinte = l.inteiro(QStringLiteral("CNPJCONTRIBUINTE"));
    d.produtos = m(u"PRODUTOS");
    d.ipi = m(u"IPI");
    d.despesas = m(u"DESPESAS");
    d.baseProp = m(u"BASEPROP");
    d.icmsProp = m(u"ICMSPROP");
    d.baseSubst = m(u"BASESUBST");
    d.retido = m(u"RETIDO");
    d.devolucao = m(u"DEVOLUCAO");
    d.ressarcim = m(u"RESSARCIM");
    d.crAnterior = m(u"CRANTERIOR");
    d.crSeguinte = m(u"CRSEGUINTE");
    d.recolher = m(u"RECOLHER");
    d.autuacoes = m(u"AUTUACOES");
    d.repasse = m(u"REPASSE");
    d.repasseOut = m(u"REPASSEOUT");
    d.devido = m(u"DEVIDO");
    d.dataGerada = t(u"DATAGERADA");
    d.sistemaProprio = t(u"SISTEMAPROPRIO");
    d.ec87 = t(u"EC87");
    d.icmsDevidoEc = m(u"ICMSDEVIDOEC");
    d.devolucoesEc = m(u"DEVOLUCOESEC");
    d.pgtoAntEc = m(u"PGTOANTEC");
    d.totIcmsDevEc = m(u"TOTICMSDEVEC");
    d.totIcmsAmpara = m(u"TOTICMSAMPARA");
    return d;
}

Contribuinte lerContribuinte(const Linha &l)
{
    Contribuinte c;
    c.uffav = int(l.inteiro(QStringLiteral("UFFAV")));
    c.cgcte = l.texto(QStringLiteral("CGCTE"));
    c.cnpj = l.inteiro(QStringLiteral("CNPJ"));
    c.nome = l.texto(QStringLiteral("NOME"));
    c.endereco = l.texto(QStringLiteral("ENDERECO"));
    c.municipio = l.texto(QStringLiteral("MUNICIPIO"));
    c.uf = int(l.inteiro(QStringLiteral("UF")));
    c.cep = opcional(l, QStringLiteral("CEP"));
    c.dddFone = opcional(l, QStringLiteral("DDDFONE"));
    c.nroFone = opcional(l, QStringLiteral("NROFONE"));
    return c;
}

Declarante lerDeclarante(const Linha &l)
{
    Declarante d;
    d.cpf = l.inteiro(QStringLiteral("CPF"));
    d.nome = l.texto(QStringLiteral("NOME"));
    d.cargo = l.texto(QStringLiteral("CARGO"));
    d.dddFone = l.inteiro(QStringLiteral("DDDFONE"));
    d.nroFone = opcional(l, QStringLiteral("NROFONE"));
    d.dddFax = opcional(l, QStringLiteral("DDDFAX"));
    d.nroFax = opcional(l, QStringLiteral("NROFAX"));
    d.email = l.texto(QStringLiteral("EMAIL"));
    return d;
}

QString tabelaAnexo(int anexo) { return anexo == 2 ? QStringLiteral("ANEXO2") : QStringLiteral("ANEXO1"); }

} // namespace

TDMKEMST *DMKEMST() { return g_dm; }
void definirDMKEMST(TDMKEMST *dm) { g_dm = dm; }

QString calcularCaminhoBanco(const QString &conexao)
{
    if (conexao == u"Local" || conexao == u"Terminal" || conexao == u"notfound")
        return arquivoBancoLocal();
    if (conexao == u"Remota")
        return LerConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("notfound")) + u':'
               + LerConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), QStringLiteral("notfound"));
    return QString();
}

TDMKEMST::TDMKEMST(Interacao *i, ServidorLocal *servidor)
    : interacao_(i ? i : interacaoPadrao()), servidor_(servidor)
{
    if (!servidor_) {
        servidorPadrao_ = std::make_unique<ServidorLocal>();
        servidor_ = servidorPadrao_.get();
    }
    con_.definirRetomada([this] { conectar(); });
    try {
        // 1. first-run defaults
        if (LerConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), QStringLiteral("notfound")) == u"notfound")
            GravarPadroes(interacao_);
        // 2. connection string
        CaminhoBanco = calcularCaminhoBanco(LerConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("notfound")));
        // 3./4. client library
        sincronizarCliente();
        // 5. connection string again, from a fresh read
        const QString modo = LerConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("notfound"));
        CaminhoBanco = calcularCaminhoBanco(modo);
        // The data folder exists before the lock folder beside it is chosen: the first
        // start of an installation locks where every later process does.
        const QString semPasta = prepararPastaDoBanco(CaminhoBanco);
        if (!semPasta.isEmpty() && interacao_)
            interacao_->mensagem(QString(), semPasta, Icone::Nenhum);
        // The delivered database is put in place on the first local start (before the
        // lock folder is made: its mode follows the file's).
        if (modo == u"Local" || modo == u"Terminal" || modo == u"notfound") {
            QString erro;
            if (!instalarBancoSeAusente(&erro) && interacao_)
                interacao_->mensagem(QString(), erro, Icone::Nenhum);
        }
        // the engine's root, and the lock folder every process opening this file shares
        banco::prepararAmbienteFirebird(CaminhoBanco);
        // what killed processes of this user left behind
        removerRestosDeProcessosMortos(CaminhoBanco);
        // 6. local server (only "Local" or absent)
        if (modo == u"Local" || modo == u"notfound") {
            if (servidor_->instalado()) {
                if (!servidor_->rodando()) {
                    servidor_->iniciarComoServico();
                    if (!servidor_->rodando())
                        servidor_->iniciarComoAplicacao();
                }
            } else {
                StatusBanco = ServidorNaoInstalado;
            }
            QThread::msleep(100);
        }
    } catch (const std::exception &e) {
        if (interacao_)
            interacao_->mensagem(QString(), QString::fromUtf8(e.what()), Icone::Nenhum);
    }
    banco::prepararAmbienteFirebird(CaminhoBanco); // (once per process; nothing when done above)
}

TDMKEMST::~TDMKEMST()
{
    if (g_dm == this)
        g_dm = nullptr;
    // the attachment ends before the share of the file is given back, and the lists'
    // readings before it
    leitura::encerrarTodas();
    try {
        con_.desconectar();
    } catch (const banco::ErroBanco &) {
        // the connection's own destruction releases what is left of it
    }
    liberarUsoDoArquivo(this);
}

SincronizacaoCliente sincronizarBibliotecaCliente(const QString &pastaInstancia, const QString &pastaDestino,
                                                  const QString &bibliotecaSistema)
{
    SincronizacaoCliente r;
    const QString daInstancia = pastaInstancia + QStringLiteral("/lib/libfbclient.so.2");
    const QString nossa = pastaDestino + QStringLiteral("/libfbclient.so.2");
    try {
        if (!pastaInstancia.isEmpty() && QFileInfo::exists(daInstancia)
            && VersaoArquivo(daInstancia) != VersaoArquivo(nossa)) {
            // the copy beside the programs is the one the loader takes first ($ORIGIN)
            // the copy keeps its versioned name, so its version reads back equal
            const QString origem = QFileInfo(daInstancia).canonicalFilePath();
            const QString copia = pastaDestino + u'/' + QFileInfo(origem).fileName();
            QFile::remove(nossa);
            QThread::msleep(200);
            if (copia != nossa)
                QFile::remove(copia);
            r.copiou = QFile::copy(origem, copia) && (copia == nossa || QFile::link(QFileInfo(copia).fileName(), nossa));
        }
    } catch (...) {
    }
    r.biblioteca = QFileInfo::exists(nossa) ? nossa : bibliotecaSistema;
    return r;
}

QString pastaInstanciaFirebird()
{
    // the Firebird installation: FIREBIRD as the user had it, else the distribution's root
    const QString env = qEnvironmentVariable("KEMST_FIREBIRD_INSTALACAO");
    if (!env.isEmpty())
        return env;
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
}

void TDMKEMST::sincronizarCliente()
{
    biblioteca_ = sincronizarBibliotecaCliente(pastaInstanciaFirebird(), pastaExecutavel(),
                                               QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"))
                      .biblioteca;
}

banco::ParametrosConexao TDMKEMST::parametros(const QString &caminho) const
{
    banco::ParametrosConexao p;
    p.banco = caminho;
    p.usuario = QStringLiteral("SYSDBA");
    p.senha = senhaBanco();
    return p;
}

namespace {

bool g_estadoTratado = false;
bool g_verificarGravacaoForcada = false;

// Once per process, before its first attachment: what an interrupted maintenance or
// bulk import left beside the file is dealt with before anything is read from it.
void primeiraAberturaDoProcesso(Interacao *interacao)
{
    if (g_estadoTratado)
        return;
    g_estadoTratado = true;
    g_verificarGravacaoForcada = true;
    InteracaoRoteirizada semNinguem;
    Interacao &i = interacao ? *interacao : semNinguem;
    try {
        if (!restosManutencao().isEmpty())
            tratarRestosManutencao(i);
    } catch (const std::exception &e) {
        i.erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
}

// Forced writes are off only while a bulk import runs, which holds the maintenance lock
// of the file; off without anyone holding it is what a killed import left.
void religarGravacaoForcada(banco::Conexao &con, const banco::ParametrosConexao &parametros, Interacao *interacao)
{
    try {
        const auto l = con.consultarUm(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
        con.commit();
        if (!l || l->inteiro(0) != 0)
            return;
        TravaManutencao trava;
        if (!trava.obter())
            return;
        con.desconectar();
        servicos::gravacaoForcada(parametros.banco, true);
        con.conectar(parametros);
        if (interacao)
            interacao->aviso(QStringLiteral("Atenção"),
                             QStringLiteral("A gravação forçada do Banco de Dados estava desligada: uma importação de "
                                            "dados da KEM-ST v2 não terminou. Ela foi religada."));
    } catch (const std::exception &e) {
        if (!con.conectada())
            throw;
        if (interacao)
            interacao->erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível religar a gravação forçada do Banco de "
                                                                   "Dados: ")
                                                        + QString::fromUtf8(e.what()));
    }
}

} // namespace

void TDMKEMST::conectar()
{
    if (con_.conectada())
        return;
    if (CaminhoBanco.isEmpty())
        throw banco::ErroBanco(QStringLiteral("I/O error during \"open\" operation for file \"\"\n-Error while trying to open file"),
                               QStringLiteral("conectar"));
    if (bancoLocal(CaminhoBanco)) {
        if (!QFileInfo::exists(CaminhoBanco))
            throw banco::ErroBanco(QStringLiteral("O arquivo do Banco de Dados não foi encontrado: %1").arg(CaminhoBanco),
                                   QStringLiteral("conectar"));
        const QString travas = banco::erroPastaTravas();
        if (!travas.isEmpty())
            throw banco::ErroBanco(travas, QStringLiteral("conectar"));
        // the engine maps its lock files into memory: on a full disk it would die
        const QString cheio = faltaDeEspacoNasTravas();
        if (!cheio.isEmpty())
            throw banco::ErroBanco(cheio, QStringLiteral("conectar"));
        primeiraAberturaDoProcesso(interacao_);
        // no file is opened while a restore or repair of another program replaces it
        if (!comUsoDoArquivo().contains(this)) {
            const QString uso = banco::obterUsoCompartilhado(banco::esperaUsoPadrao());
            if (!uso.isEmpty())
                throw banco::ErroBanco(uso, QStringLiteral("conectar"));
            comUsoDoArquivo().insert(this);
        }
    }
    const bool voltando = con_.perdida();
    try {
        con_.conectar(parametros(CaminhoBanco));
    } catch (...) {
        liberarUsoDoArquivo(this);
        throw;
    }
    if (voltando && interacao_)
        interacao_->informacao(QStringLiteral("Aviso"), mensagemConexaoRestabelecida(CaminhoBanco));
    if (g_verificarGravacaoForcada) {
        g_verificarGravacaoForcada = false;
        religarGravacaoForcada(con_, parametros(CaminhoBanco), interacao_);
    }
}

void TDMKEMST::desconectar()
{
    leitura::encerrarTodas();
    try {
        con_.desconectar();
    } catch (...) {
        liberarUsoDoArquivo(this); // the attachment is gone either way
        throw;
    }
    liberarUsoDoArquivo(this);
}
bool TDMKEMST::conectado() const { return con_.conectada(); }
void TDMKEMST::commit() { con_.commit(); }
void TDMKEMST::commitRetaining() { con_.commitRetaining(); }
void TDMKEMST::rollback() { con_.rollback(); }
bool TDMKEMST::emTransacao() const { return con_.emTransacao(); }

banco::Conexao &TDMKEMST::conexao()
{
    conectar();
    return con_;
}

void TDMKEMST::ler(const std::function<void(banco::Conexao &)> &f)
{
    conectar();
    if (con_.emTransacao())
        f(con_);
    else
        con_.lerEmTransacaoPropria([&] { f(con_); });
}

void TDMKEMST::encerrarLeituras() noexcept
{
    try {
        if (!con_.conectada() || !con_.soLeitura() || con_.lendo())
            return;
        try {
            con_.commit();
        } catch (const banco::ErroBanco &) {
            // only reads: taking them back loses nothing either (nor does a broken connection)
            con_.rollback();
        }
    } catch (const banco::ErroBanco &e) {
        try {
            if (interacao_)
                interacao_->erro(QStringLiteral("Erro"),
                                 QStringLiteral("Não foi possível encerrar a leitura do Banco de Dados.\r\rErro: ")
                                     + textoErroBanco(e, CaminhoBanco));
        } catch (...) {
        }
    } catch (...) {
    }
}

banco::ParametrosConexao TDMKEMST::parametrosLeitura()
{
    conectar();
    return parametros(CaminhoBanco);
}

void TDMKEMST::testarConexao(const QString &caminho)
{
    banco::Conexao teste;
    teste.conectar(parametros(caminho));
    teste.desconectar();
}

// ------------------------------------------------------------------ KEMST

void TDMKEMST::kemstInsert(const Declaracao &d)
{
    QVector<Valor> v = chave(d.chave);
    v += {d.inconsistente, d.sistemaProprio, d.retificacao, d.semMovimento, d.distribuidor, d.transferencia,
          banco::nuloSeVazio(d.observacao), banco::nuloSeVazio(d.local), d.data, banco::nuloSeVazio(d.dataGerada)};
    v += valoresMeio(d);
    conexao().executar(InsertKemst, v);
}

void TDMKEMST::kemstUpdate(const Declaracao &d)
{
    conexao().executar(UpdateKemst + WhereChave, valoresSemChave(d) + valoresMeio(d) + chave(d.chave));
}

bool TDMKEMST::kemstExists(const ChaveDeclaracao &c)
{
    return conexao().consultarUm(QStringLiteral("SELECT GUF FROM KEMST") + WhereChave, chave(c)).has_value();
}

std::optional<Declaracao> TDMKEMST::kemstSelect(const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT * FROM KEMST") + WhereChave, chave(c));
    if (!l)
        return std::nullopt;
    return lerDeclaracao(*l);
}

void TDMKEMST::kemstDelete(const ChaveDeclaracao &c)
{
    conexao().executar(QStringLiteral("DELETE FROM KEMST") + WhereChave, chave(c));
}

void TDMKEMST::inconsistenteUpdate(const ChaveDeclaracao &c, const QString &flag)
{
    conexao().executar(QStringLiteral("UPDATE KEMST SET INCONSISTENTE = ?") + WhereChave, QVector<Valor>{flag} + chave(c));
}

void TDMKEMST::updateGeradas(const ChaveDeclaracao &c, const QString &data)
{
    conexao().executar(QStringLiteral("UPDATE KEMST SET DATAGERADA = ?") + WhereChave,
                       QVector<Valor>{banco::nuloSeVazio(data)} + chave(c));
}

bool FiltroDeclaracoes::padrao() const
{
    return !soConsistentes && !uf && inscricao.isEmpty() && !cnpj && !ano && mesInicial == 1 && mesFinal == 12
           && retificadasSim && retificadasNao && geradasSim && geradasNao && semMovimentoSim && semMovimentoNao
           && inconsistenteSim && inconsistenteNao;
}

QString condicoesFiltro(const FiltroDeclaracoes &f, QVector<Valor> &p)
{
    QStringList c;
    if (f.soConsistentes)
        c << QStringLiteral("INCONSISTENTE = 'N'");
    if (f.uf) {
        c << QStringLiteral("GUF = ?");
        p << qint64(*f.uf);
    }
    if (!f.inscricao.isEmpty()) {
        c << QStringLiteral("GCGCTE = ?");
        p << f.inscricao;
    }
    if (f.cnpj) {
        c << QStringLiteral("CNPJCONTRIBUINTE = ?");
        p << *f.cnpj;
    }
    if (f.ano) {
        c << QStringLiteral("GANO = ?");
        p << qint64(*f.ano);
    }
    if (f.mesInicial > 1) {
        c << QStringLiteral("GMES >= ?");
        p << qint64(f.mesInicial);
    }
    if (f.mesFinal < 12) {
        c << QStringLiteral("GMES <= ?");
        p << qint64(f.mesFinal);
    }
    // a flag without a value is neither "S" nor "N": only the box of its own letter
    // leaves a row out
    auto flag = [&](const QString &coluna, bool sim, bool nao) {
        if (!sim) {
            c << QStringLiteral("COALESCE(") + coluna + QStringLiteral(", '') <> ?");
            p << QStringLiteral("S");
        }
        if (!nao) {
            c << QStringLiteral("COALESCE(") + coluna + QStringLiteral(", '') <> ?");
            p << QStringLiteral("N");
        }
    };
    flag(QStringLiteral("RETIFICACAO"), f.retificadasSim, f.retificadasNao);
    flag(QStringLiteral("SEMMOVIMENTO"), f.semMovimentoSim, f.semMovimentoNao);
    flag(QStringLiteral("INCONSISTENTE"), f.inconsistenteSim, f.inconsistenteNao);
    if (!f.geradasSim)
        c << QStringLiteral("COALESCE(TRIM(DATAGERADA), '') = ''");
    if (!f.geradasNao)
        c << QStringLiteral("COALESCE(TRIM(DATAGERADA), '') <> ''");
    return c.join(QStringLiteral(" AND "));
}

static QVector<TDMKEMST::LinhaGrade> grade(banco::Conexao &con, bool soConsistentes)
{
    QVector<TDMKEMST::LinhaGrade> r;
    const QString sql = QStringLiteral(
        "SELECT GUF, GCGCTE, GMES, GANO, CNPJCONTRIBUINTE, SISTEMAPROPRIO, RETIFICACAO, SEMMOVIMENTO, DATAGERADA, "
        "INCONSISTENTE FROM KEMST %1 ORDER BY GANO DESC, GMES DESC, GUF")
        .arg(soConsistentes ? QStringLiteral("WHERE INCONSISTENTE = 'N'") : QString());
    con.paraCada(sql, {}, [&](const Linha &l) {
        TDMKEMST::LinhaGrade g;
        g.chave = {int(l.inteiro(0)), l.texto(1), int(l.inteiro(2)), int(l.inteiro(3))};
        g.cnpjContribuinte = l.inteiro(4);
        g.sistemaProprio = l.texto(5);
        g.retificacao = l.texto(6);
        g.semMovimento = l.texto(7);
        g.dataGerada = l.texto(8);
        g.inconsistente = l.texto(9);
        r.push_back(g);
        return true;
    });
    return r;
}

QVector<TDMKEMST::LinhaGrade> TDMKEMST::kemstGrid()
{
    QVector<LinhaGrade> r;
    ler([&](banco::Conexao &con) { r = grade(con, false); });
    return r;
}
QVector<TDMKEMST::LinhaGrade> TDMKEMST::gerarGrid()
{
    QVector<LinhaGrade> r;
    ler([&](banco::Conexao &con) { r = grade(con, true); });
    return r;
}

// ------------------------------------------------------------------ CONTRIBUINTE

void TDMKEMST::contInsert(const Contribuinte &c)
{
    conexao().executar(QStringLiteral("INSERT INTO CONTRIBUINTE (UFFAV, CGCTE, CNPJ, NOME, ENDERECO, MUNICIPIO, UF, CEP, "
                                      "DDDFONE, NROFONE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {qint64(c.uffav), c.cgcte, c.cnpj, banco::nuloSeVazio(c.nome), banco::nuloSeVazio(c.endereco),
                        banco::nuloSeVazio(c.municipio), qint64(c.uf), opcional(c.cep), opcional(c.dddFone),
                        opcional(c.nroFone)});
}

void TDMKEMST::contUpdate(const Contribuinte &c)
{
    conexao().executar(QStringLiteral("UPDATE CONTRIBUINTE SET CNPJ = ?, NOME = ?, ENDERECO = ?, MUNICIPIO = ?, UF = ?, "
                                      "CEP = ?, DDDFONE = ?, NROFONE = ? WHERE UFFAV = ? AND CGCTE = ?"),
                       {c.cnpj, banco::nuloSeVazio(c.nome), banco::nuloSeVazio(c.endereco), banco::nuloSeVazio(c.municipio),
                        qint64(c.uf), opcional(c.cep), opcional(c.dddFone), opcional(c.nroFone), qint64(c.uffav), c.cgcte});
}

void TDMKEMST::contDelete(int uffav, const QString &cgcte)
{
    conexao().executar(QStringLiteral("DELETE FROM CONTRIBUINTE WHERE UFFAV = ? AND CGCTE = ?"), {qint64(uffav), cgcte});
}

bool TDMKEMST::contExists(int uffav, const QString &cgcte)
{
    return conexao()
        .consultarUm(QStringLiteral("SELECT CGCTE FROM CONTRIBUINTE WHERE UFFAV = ? AND CGCTE = ?"), {qint64(uffav), cgcte})
        .has_value();
}

std::optional<Contribuinte> TDMKEMST::contSelect(int uffav, const QString &cgcte)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT * FROM CONTRIBUINTE WHERE UFFAV = ? AND CGCTE = ?"),
                                   {qint64(uffav), cgcte});
    if (!l)
        return std::nullopt;
    return lerContribuinte(*l);
}

std::optional<qint64> TDMKEMST::cnpj(int uffav, const QString &cgcte)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT CNPJ FROM CONTRIBUINTE WHERE UFFAV = ? AND CGCTE = ?"),
                                   {qint64(uffav), cgcte});
    if (!l)
        return std::nullopt;
    return l->inteiro(0);
}

QVector<QPair<QString, qint64>> TDMKEMST::contCGCTE()
{
    QVector<QPair<QString, qint64>> r;
    ler([&](banco::Conexao &con) {
        con.paraCada(QStringLiteral("SELECT CGCTE, CNPJ FROM CONTRIBUINTE ORDER BY CGCTE"), {}, [&](const Linha &l) {
            r.push_back({l.texto(0), l.inteiro(1)});
            return true;
        });
    });
    return r;
}

QVector<int> TDMKEMST::contUFFAV()
{
    QVector<int> r;
    ler([&](banco::Conexao &con) {
        con.paraCada(QStringLiteral("SELECT DISTINCT UFFAV FROM CONTRIBUINTE ORDER BY UFFAV"), {}, [&](const Linha &l) {
            r.push_back(int(l.inteiro(0)));
            return true;
        });
    });
    return r;
}

QVector<Contribuinte> TDMKEMST::contGrid()
{
    QVector<Contribuinte> r;
    ler([&](banco::Conexao &con) {
        contGrid(con, [&](Contribuinte &&c) {
            r.push_back(std::move(c));
            return true;
        });
    });
    return r;
}

void TDMKEMST::contGrid(banco::Conexao &con, const std::function<bool(Contribuinte &&)> &f)
{
    // the list's own columns only, read by position in place
    con.paraCadaBruto(QStringLiteral("SELECT UFFAV, CGCTE, CNPJ, NOME FROM CONTRIBUINTE ORDER BY NOME COLLATE WIN_PTBR, UFFAV"),
                      {}, [&](const banco::LinhaBruta &l) {
                          Contribuinte c;
                          c.uffav = int(l.inteiro(0));
                          c.cgcte = l.texto(1);
                          c.cnpj = l.inteiro(2);
                          c.nome = l.texto(3);
                          return f(std::move(c));
                      });
}

// ------------------------------------------------------------------ DECLARANTE

void TDMKEMST::declInsert(const Declarante &d)
{
    conexao().executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE, NROFONE, DDDFAX, NROFAX, EMAIL) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {d.cpf, banco::nuloSeVazio(d.nome), banco::nuloSeVazio(d.cargo), d.dddFone, opcional(d.nroFone),
                        opcional(d.dddFax), opcional(d.nroFax), banco::nuloSeVazio(d.email)});
}

void TDMKEMST::declUpdate(const Declarante &d)
{
    conexao().executar(QStringLiteral("UPDATE DECLARANTE SET NOME = ?, CARGO = ?, DDDFONE = ?, NROFONE = ?, DDDFAX = ?, "
                                      "NROFAX = ?, EMAIL = ? WHERE CPF = ?"),
                       {banco::nuloSeVazio(d.nome), banco::nuloSeVazio(d.cargo), d.dddFone, opcional(d.nroFone),
                        opcional(d.dddFax), opcional(d.nroFax), banco::nuloSeVazio(d.email), d.cpf});
}

void TDMKEMST::declDelete(qint64 cpf)
{
    conexao().executar(QStringLiteral("DELETE FROM DECLARANTE WHERE CPF = ?"), {cpf});
}

bool TDMKEMST::declExists(qint64 cpf)
{
    return conexao().consultarUm(QStringLiteral("SELECT CPF FROM DECLARANTE WHERE CPF = ?"), {cpf}).has_value();
}

std::optional<Declarante> TDMKEMST::declSelect(qint64 cpf)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT * FROM DECLARANTE WHERE CPF = ?"), {cpf});
    if (!l)
        return std::nullopt;
    return lerDeclarante(*l);
}

QVector<Declarante> TDMKEMST::declGrid()
{
    QVector<Declarante> r;
    ler([&](banco::Conexao &con) {
        declGrid(con, [&](Declarante &&d) {
            r.push_back(std::move(d));
            return true;
        });
    });
    return r;
}

void TDMKEMST::declGrid(banco::Conexao &con, const std::function<bool(Declarante &&)> &f)
{
    con.paraCadaBruto(QStringLiteral("SELECT CPF, NOME, EMAIL FROM DECLARANTE ORDER BY NOME COLLATE WIN_PTBR"), {},
                      [&](const banco::LinhaBruta &l) {
                          Declarante d;
                          d.cpf = l.inteiro(0);
                          d.nome = l.texto(1);
                          d.email = l.texto(2);
                          return f(std::move(d));
                      });
}

bool TDMKEMST::existeAlgumDeclarante()
{
    return conexao().consultarUm(QStringLiteral("SELECT FIRST 1 CPF FROM DECLARANTE")).has_value();
}

bool TDMKEMST::existeAlgumContribuinte()
{
    return conexao().consultarUm(QStringLiteral("SELECT FIRST 1 CGCTE FROM CONTRIBUINTE")).has_value();
}

// ------------------------------------------------------------------ annexes

void TDMKEMST::anxInsert(int anexo, const LinhaAnexo12 &l)
{
    conexao().executar(QStringLiteral("INSERT INTO %1 (GUF, GCGCTE, GMES, GANO, NUMERO, SERIE, CGCTE, DATAEMISSAO, VALOR) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(tabelaAnexo(anexo)),
                       chave(l.chave) + QVector<Valor>{l.numero, l.serie, l.cgcte, l.dataEmissao, l.valor});
}

void TDMKEMST::anxUpdate(int anexo, const LinhaAnexo12 &l, const QString &numeroU, const QString &cgcteU,
                         const QString &dataEmissaoU)
{
    conexao().executar(QStringLiteral("UPDATE %1 SET NUMERO = ?, SERIE = ?, CGCTE = ?, DATAEMISSAO = ?, VALOR = ?")
                               .arg(tabelaAnexo(anexo))
                           + WhereChave + QStringLiteral(" AND NUMERO = ? AND CGCTE = ? AND DATAEMISSAO = ?"),
                       QVector<Valor>{l.numero, l.serie, l.cgcte, l.dataEmissao, l.valor} + chave(l.chave)
                           + QVector<Valor>{numeroU, cgcteU, dataEmissaoU});
}

void TDMKEMST::anxDeleteLinha(int anexo, const ChaveDeclaracao &c, const QString &numero, const QString &cgcte,
                              const QString &dataEmissao)
{
    conexao().executar(QStringLiteral("DELETE FROM %1").arg(tabelaAnexo(anexo)) + WhereChave
                           + QStringLiteral(" AND NUMERO = ? AND CGCTE = ? AND DATAEMISSAO = ?"),
                       chave(c) + QVector<Valor>{numero, cgcte, dataEmissao});
}

QVector<LinhaAnexo12> TDMKEMST::anxSelect(int anexo, const ChaveDeclaracao &c)
{
    QVector<LinhaAnexo12> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM %1").arg(tabelaAnexo(anexo)) + WhereChave, chave(c), [&](const Linha &l) {
        r.push_back({lerChave(l), l.texto(QStringLiteral("NUMERO")), l.texto(QStringLiteral("SERIE")),
                     l.texto(QStringLiteral("CGCTE")), l.texto(QStringLiteral("DATAEMISSAO")),
                     l.dinheiro(QStringLiteral("VALOR"))});
        return true;
    });
    return r;
}

void TDMKEMST::anxDelete(int anexo, const ChaveDeclaracao &c)
{
    conexao().executar(QStringLiteral("DELETE FROM %1").arg(tabelaAnexo(anexo)) + WhereChave, chave(c));
}

Dinheiro TDMKEMST::anxSoma(int anexo, const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT SUM(VALOR) AS TOTALANX%1 FROM %2").arg(anexo).arg(tabelaAnexo(anexo))
                                       + WhereChave,
                                   chave(c));
    return l ? l->dinheiro(0) : Dinheiro();
}

void TDMKEMST::anx3Insert(const LinhaAnexo3 &l)
{
    conexao().executar(QStringLiteral("INSERT INTO ANEXO3 (GUF, GCGCTE, GMES, GANO, DESTCGCTE, VALBASECALCULO, VALORICMS) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       chave(l.chave) + QVector<Valor>{l.destCgcte, l.valBaseCalculo, l.valorIcms});
}

void TDMKEMST::anx3Update(const LinhaAnexo3 &l, const QString &destCgcteU)
{
    conexao().executar(QStringLiteral("UPDATE ANEXO3 SET DESTCGCTE = ?, VALBASECALCULO = ?, VALORICMS = ?") + WhereChave
                           + QStringLiteral(" AND DESTCGCTE = ?"),
                       QVector<Valor>{l.destCgcte, l.valBaseCalculo, l.valorIcms} + chave(l.chave)
                           + QVector<Valor>{destCgcteU});
}

void TDMKEMST::anx3DeleteLinha(const ChaveDeclaracao &c, const QString &destCgcte)
{
    conexao().executar(QStringLiteral("DELETE FROM ANEXO3") + WhereChave + QStringLiteral(" AND DESTCGCTE = ?"),
                       chave(c) + QVector<Valor>{destCgcte});
}

bool TDMKEMST::anx3Exists(const ChaveDeclaracao &c, const QString &destCgcte)
{
    return conexao()
        .consultarUm(QStringLiteral("SELECT DESTCGCTE FROM ANEXO3 WHERE DESTCGCTE = ? AND GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ?"),
                     QVector<Valor>{destCgcte} + chave(c))
        .has_value();
}

QVector<LinhaAnexo3> TDMKEMST::anx3Select(const ChaveDeclaracao &c)
{
    QVector<LinhaAnexo3> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM ANEXO3") + WhereChave, chave(c), [&](const Linha &l) {
        r.push_back({lerChave(l), l.texto(QStringLiteral("DESTCGCTE")), l.dinheiro(QStringLiteral("VALBASECALCULO")),
                     l.dinheiro(QStringLiteral("VALORICMS"))});
        return true;
    });
    return r;
}

void TDMKEMST::anx3Delete(const ChaveDeclaracao &c)
{
    conexao().executar(QStringLiteral("DELETE FROM ANEXO3") + WhereChave, chave(c));
}

QPair<Dinheiro, Dinheiro> TDMKEMST::anx3Soma(const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(
        QStringLiteral("SELECT SUM(VALBASECALCULO) AS TOTALBASE, SUM(VALORICMS) AS TOTALICMS FROM ANEXO3") + WhereChave, chave(c));
    return l ? qMakePair(l->dinheiro(0), l->dinheiro(1)) : qMakePair(Dinheiro(), Dinheiro());
}

qint64 TDMKEMST::anxEC87Insert(const LinhaAnexoEC87 &l)
{
    auto r = conexao().consultarUm(
        QStringLiteral("INSERT INTO ANEXOEC87 (ID, GUF, GCGCTE, GMES, GANO, DTVENCICMS, VALICMSPARTILHA, DTVENCAMPARA, "
                       "VALICMSAMPARA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"),
        QVector<Valor>{opcional(l.id)} + chave(l.chave)
            + QVector<Valor>{l.dtVencIcms, l.valIcmsPartilha, l.dtVencAmpara, l.valIcmsAmpara});
    return r ? r->inteiro(0) : 0;
}

void TDMKEMST::anxEC87Update(const LinhaAnexoEC87 &l)
{
    conexao().executar(QStringLiteral("UPDATE ANEXOEC87 SET GUF = ?, GCGCTE = ?, GMES = ?, GANO = ?, DTVENCICMS = ?, "
                                      "VALICMSPARTILHA = ?, DTVENCAMPARA = ?, VALICMSAMPARA = ? WHERE ID = ?"),
                       chave(l.chave) + QVector<Valor>{l.dtVencIcms, l.valIcmsPartilha, l.dtVencAmpara, l.valIcmsAmpara,
                                                       opcional(l.id)});
}

void TDMKEMST::anxEC87DeleteLinha(qint64 id)
{
    conexao().executar(QStringLiteral("DELETE FROM ANEXOEC87 WHERE ID = ?"), {id});
}

QVector<LinhaAnexoEC87> TDMKEMST::anxEC87Select(const ChaveDeclaracao &c)
{
    QVector<LinhaAnexoEC87> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM ANEXOEC87") + WhereChave + QStringLiteral(" ORDER BY ID"), chave(c),
                       [&](const Linha &l) {
                           r.push_back({l.inteiro(QStringLiteral("ID")), lerChave(l), l.texto(QStringLiteral("DTVENCICMS")),
                                        l.dinheiro(QStringLiteral("VALICMSPARTILHA")), l.texto(QStringLiteral("DTVENCAMPARA")),
                                        l.dinheiro(QStringLiteral("VALICMSAMPARA"))});
                           return true;
                       });
    return r;
}

QPair<Dinheiro, Dinheiro> TDMKEMST::anxEC87Soma(const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(
        QStringLiteral("SELECT SUM(VALICMSPARTILHA) AS TOTALICMS, SUM(VALICMSAMPARA) AS TOTALAMPARA FROM ANEXOEC87") + WhereChave,
        chave(c));
    return l ? qMakePair(l->dinheiro(0), l->dinheiro(1)) : qMakePair(Dinheiro(), Dinheiro());
}

// ------------------------------------------------------------------ VENCIMENTOS

void TDMKEMST::vencInsert(const Vencimento &v)
{
    conexao().executar(QStringLiteral("INSERT INTO VENCIMENTOS (GUF, GCGCTE, GMES, GANO, DATAVENCIMENTO, VALOR, VALORAMPARA) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       chave(v.chave) + QVector<Valor>{v.dataVencimento, v.valor, v.valorAmpara});
}

QVector<Vencimento> TDMKEMST::vencSelect(const ChaveDeclaracao &c)
{
    QVector<Vencimento> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM VENCIMENTOS") + WhereChave + QStringLiteral(" ORDER BY DATAVENCIMENTO"),
                       chave(c), [&](const Linha &l) {
                           r.push_back({lerChave(l), l.texto(QStringLiteral("DATAVENCIMENTO")),
                                        l.dinheiro(QStringLiteral("VALOR")), l.dinheiro(QStringLiteral("VALORAMPARA"))});
                           return true;
                       });
    return r;
}

QVector<Vencimento> TDMKEMST::vencSelectNaOrdemGravada(const ChaveDeclaracao &c)
{
    QVector<Vencimento> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM VENCIMENTOS") + WhereChave, chave(c), [&](const Linha &l) {
        r.push_back({lerChave(l), l.texto(QStringLiteral("DATAVENCIMENTO")), l.dinheiro(QStringLiteral("VALOR")),
                     l.dinheiro(QStringLiteral("VALORAMPARA"))});
        return true;
    });
    return r;
}

void TDMKEMST::vencDelete(const ChaveDeclaracao &c)
{
    conexao().executar(QStringLiteral("DELETE FROM VENCIMENTOS") + WhereChave, chave(c));
}

QPair<Dinheiro, Dinheiro> TDMKEMST::vencSoma(const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(
        QStringLiteral("SELECT SUM(VALOR) AS SOMAVENCIMENTO, SUM(VALORAMPARA) AS SOMAVENCAMPARA FROM VENCIMENTOS") + WhereChave,
        chave(c));
    return l ? qMakePair(l->dinheiro(0), l->dinheiro(1)) : qMakePair(Dinheiro(), Dinheiro());
}

// ------------------------------------------------------------------ findings, catalogue, states

void TDMKEMST::errosInsert(const ChaveDeclaracao &c, int codigo, const QString &msgAdicional)
{
    conexao().executar(QStringLiteral("INSERT INTO KEMSTERROS (GUF, GCGCTE, GMES, GANO, CODIGO, MSGADICIONAL) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       chave(c) + QVector<Valor>{qint64(codigo), banco::nuloSeVazio(msgAdicional.left(100))});
}

QVector<ErroGravado> TDMKEMST::errosSelect(const ChaveDeclaracao &c)
{
    QVector<ErroGravado> r;
    conexao().paraCada(QStringLiteral("SELECT * FROM KEMSTERROS") + WhereChave + QStringLiteral(" ORDER BY CODIGO"), chave(c),
                       [&](const Linha &l) {
                           r.push_back({lerChave(l), int(l.inteiro(QStringLiteral("CODIGO"))),
                                        l.texto(QStringLiteral("MSGADICIONAL")), QString()});
                           return true;
                       });
    return r;
}

void TDMKEMST::errosDelete(const ChaveDeclaracao &c)
{
    conexao().executar(QStringLiteral("DELETE FROM KEMSTERROS") + WhereChave, chave(c));
}

// Long lists of findings (an import's) repeat the same catalogue texts: keep one copy.
QString TDMKEMST::descricaoCompartilhada(int codigo, const QString &texto)
{
    auto it = descricoes_.find(codigo);
    if (it != descricoes_.end() && *it == texto)
        return *it;
    descricoes_.insert(codigo, texto);
    return texto;
}

QVector<ErroGravado> TDMKEMST::erroJoin(const ChaveDeclaracao &c)
{
    QVector<ErroGravado> r;
    conexao().paraCada(QStringLiteral("SELECT E.GUF, E.GCGCTE, E.GMES, E.GANO, E.CODIGO, E.MSGADICIONAL, M.DESCRICAO "
                                      "FROM KEMSTERROS E JOIN MSGERROS M ON M.CODIGO = E.CODIGO "
                                      "WHERE E.GUF = ? AND E.GCGCTE = ? AND E.GMES = ? AND E.GANO = ? ORDER BY E.CODIGO"),
                       chave(c), [&](const Linha &l) {
                           const int codigo = int(l.inteiro(4));
                           r.push_back({lerChave(l), codigo, l.texto(5), descricaoCompartilhada(codigo, l.texto(6))});
                           return true;
                       });
    return r;
}

QVector<ErroGravado> TDMKEMST::erroJoinNaOrdemGravada(const ChaveDeclaracao &c)
{
    QVector<ErroGravado> r;
    conexao().paraCada(QStringLiteral("SELECT E.GUF, E.GCGCTE, E.GMES, E.GANO, E.CODIGO, E.MSGADICIONAL, M.DESCRICAO "
                                      "FROM KEMSTERROS E JOIN MSGERROS M ON M.CODIGO = E.CODIGO "
                                      "WHERE E.GUF = ? AND E.GCGCTE = ? AND E.GMES = ? AND E.GANO = ?"),
                       chave(c), [&](const Linha &l) {
                           const int codigo = int(l.inteiro(4));
                           r.push_back({lerChave(l), codigo, l.texto(5), descricaoCompartilhada(codigo, l.texto(6))});
                           return true;
                       });
    return r;
}

int TDMKEMST::errosConta(const ChaveDeclaracao &c)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM KEMSTERROS") + WhereChave, chave(c));
    return l ? int(l->inteiro(0)) : 0;
}

std::optional<QString> TDMKEMST::selectMsg(int codigo)
{
    auto l = conexao().consultarUm(QStringLiteral("SELECT CODIGO, DESCRICAO FROM MSGERROS WHERE CODIGO = ?"), {qint64(codigo)});
    if (!l)
        return std::nullopt;
    return l->texto(1);
}

TArrayOfDadosUF TDMKEMST::estados()
{
    TArrayOfDadosUF r;
    ler([&](banco::Conexao &con) {
        con.paraCada(QStringLiteral("SELECT CODIGO, SIGLA, DESCRICAO FROM ESTADOS ORDER BY SIGLA"), {}, [&](const Linha &l) {
            r.push_back({l.texto(1), l.texto(0), l.texto(2)});
            return true;
        });
    });
    return r;
}

} // namespace kemst
