#pragma once
// The data module: the one connection, the one transaction and every statement
// through which the program reads and writes its tables.
#include "storage/firebird.h"
#include "storage/registros.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kemst {

class Interacao;

// Why the database cannot be used (start-up status).
enum StatusBancoValor { SemProblema = 0, ServidorNaoInstalado = 1, FalhaConexao = 2, ClienteAusente = 3, ServidorNaoEncontrado = 4 };
extern int StatusBanco;
// The connection string of the configured mode.
extern QString CaminhoBanco;

// Connection string for a mode: "Local"/"Terminal"/"notfound" → the local file,
// "Remota" → "Servidor:Caminho" (absent values read "notfound"), anything else → "".
QString calcularCaminhoBanco(const QString &conexao);

// The client library: when the Firebird installation's libfbclient and the copy beside
// the programs differ in version, the installation's is copied beside the programs
// (which the loader takes first); the library in use is that copy when it exists,
// else the system's.
struct SincronizacaoCliente {
    QString biblioteca;
    bool copiou = false;
};
SincronizacaoCliente sincronizarBibliotecaCliente(const QString &pastaInstancia, const QString &pastaDestino,
                                                  const QString &bibliotecaSistema);
QString pastaInstanciaFirebird();

// What the data module asks of the machine's Firebird installation; the diagnostics
// toolkit replaces the default (which finds nothing to do for the embedded engine).
class ServidorLocal {
public:
    virtual ~ServidorLocal() = default;
    virtual bool instalado() { return true; }
    virtual bool rodando() { return true; }
    // Called by the opening path when a local server is installed but not running; the
    // embedded engine (the default) never gets here. Kept for a machine-wide server.
    virtual void iniciarComoServico() {}
    virtual void iniciarComoAplicacao() {}
};

// The filter of every declaration list: the main list, the generation and export lists
// and the command line. An unchecked "Sim" leaves out the rows whose flag is "S", an
// unchecked "Não" those whose flag is "N"; for "Geradas:" a generation date filled or
// not (an empty text and no value at all both count as not generated).
struct FiltroDeclaracoes {
    bool soConsistentes = false;      // generation: only INCONSISTENTE = "N"
    std::optional<int> uf;            // state code; empty = "Todos"
    QString inscricao;                // empty = "Todos"
    std::optional<qint64> cnpj;       // CNPJCONTRIBUINTE; empty = "Todos"
    std::optional<int> ano;           // empty = "Todos"
    int mesInicial = 1;
    int mesFinal = 12;
    bool retificadasSim = true, retificadasNao = true;
    bool geradasSim = true, geradasNao = true;
    bool semMovimentoSim = true, semMovimentoNao = true;
    bool inconsistenteSim = true, inconsistenteNao = true;

    bool padrao() const;
};

// The conditions of the filter on KEMST joined by AND (empty when it takes everything);
// every value goes to `parametros`, never into the text.
QString condicoesFiltro(const FiltroDeclaracoes &f, QVector<banco::Valor> &parametros);

// Bits of the lists that changed (the main window reloads the open ones).
enum ListasAlteradas { ListaDeclarantes = 1, ListaDeclaracoes = 2, ListaContribuintes = 4 };

class TDMKEMST {
public:
    // Runs the creation steps: first-run settings, connection string, client library,
    // local server. Errors are shown through i and creation stops there.
    explicit TDMKEMST(Interacao *i = nullptr, ServidorLocal *servidor = nullptr);
    ~TDMKEMST();

    // ---- connection and transaction
    void conectar();
    void desconectar();
    bool conectado() const;
    void commit();
    void commitRetaining();
    void rollback();
    bool emTransacao() const;
    // Opens the connection when closed and returns it (statements start the transaction).
    // A connection that broke is opened again here, and the user is told once that it was.
    banco::Conexao &conexao();
    // Rows changed in the open transaction and not yet committed: only this connection sees them.
    bool alteracoesPendentes() const { return con_.alteracoesPendentes(); }
    // For a reading on an attachment of its own (a list read beside the user): connects
    // when closed, so that every check of the way in has run, and gives the parameters.
    banco::ParametrosConexao parametrosLeitura();

    // Transactions that had written and were lost with a broken connection while this data
    // module lived: a unit of work that sees this number change lost its first writes.
    int quedasDeConexao() const { return con_.escritasPerdidas(); }

    // Runs the reads of f: inside the open unit of work when there is one (they see what
    // it has written), else in a short read-only transaction of their own that ends with
    // them, so that nothing stays open once the lists are read.
    void ler(const std::function<void(banco::Conexao &)> &f);
    // Ends the open transaction when it has only read (a read done outside any unit of
    // work): an idle program holds nothing open on the server. Nothing is done while a
    // unit has written or a row set is being read. Never throws: a failure is said.
    void encerrarLeituras() noexcept;
    // Second connection with the same parameters, used only to test settings.
    void testarConexao(const QString &caminho);
    const QString &bibliotecaCliente() const { return biblioteca_; }

    // Who is told that lists changed.
    std::function<void(int)> aoAlterarListas;
    void avisarListas(int bits) { if (aoAlterarListas) aoAlterarListas(bits); }

    // ---- KEMST
    void kemstInsert(const Declaracao &d);
    void kemstUpdate(const Declaracao &d);       // every column but the key and DATAGERADA
    bool kemstExists(const ChaveDeclaracao &c);
    std::optional<Declaracao> kemstSelect(const ChaveDeclaracao &c);
    void kemstDelete(const ChaveDeclaracao &c);
    void inconsistenteUpdate(const ChaveDeclaracao &c, const QString &flag);
    void updateGeradas(const ChaveDeclaracao &c, const QString &data);

    struct LinhaGrade {
        ChaveDeclaracao chave;
        qint64 cnpjContribuinte = 0;
        QString sistemaProprio, dataGerada, inconsistente, retificacao, semMovimento;
    };
    // FBDataSetKEMSTGrid: all declarations, newest period first, then state.
    QVector<LinhaGrade> kemstGrid();
    // FBDataSetGerarGrid: the consistent ones (INCONSISTENTE = "N"), same order.
    QVector<LinhaGrade> gerarGrid();

    // ---- CONTRIBUINTE
    void contInsert(const Contribuinte &c);
    void contUpdate(const Contribuinte &c);
    void contDelete(int uffav, const QString &cgcte);
    bool contExists(int uffav, const QString &cgcte);
    std::optional<Contribuinte> contSelect(int uffav, const QString &cgcte);
    std::optional<qint64> cnpj(int uffav, const QString &cgcte);
    QVector<QPair<QString, qint64>> contCGCTE();   // CGCTE, CNPJ ordered by CGCTE
    QVector<int> contUFFAV();                        // distinct UFFAV ordered
    QVector<Contribuinte> contGrid();                // UFFAV, CGCTE, CNPJ, NOME; by NOME (WIN_PTBR), then UFFAV
    // The same rows on any connection, one by one (f says false to stop).
    static void contGrid(banco::Conexao &con, const std::function<bool(Contribuinte &&)> &f);

    // ---- DECLARANTE
    void declInsert(const Declarante &d);
    void declUpdate(const Declarante &d);
    void declDelete(qint64 cpf);
    bool declExists(qint64 cpf);
    std::optional<Declarante> declSelect(qint64 cpf);
    QVector<Declarante> declGrid();                  // CPF, NOME, EMAIL; by NOME (WIN_PTBR)
    static void declGrid(banco::Conexao &con, const std::function<bool(Declarante &&)> &f);
    bool existeAlgumDeclarante();
    bool existeAlgumContribuinte();

    // ---- annexes (anexo = 1 or 2)
    void anxInsert(int anexo, const LinhaAnexo12 &l);
    // Updates the line identified by its old NUMERO, CGCTE and DATAEMISSAO.
    void anxUpdate(int anexo, const LinhaAnexo12 &l, const QString &numeroU, const QString &cgcteU, const QString &dataEmissaoU);
    void anxDeleteLinha(int anexo, const ChaveDeclaracao &c, const QString &numero, const QString &cgcte, const QString &dataEmissao);
    QVector<LinhaAnexo12> anxSelect(int anexo, const ChaveDeclaracao &c);
    void anxDelete(int anexo, const ChaveDeclaracao &c);
    Dinheiro anxSoma(int anexo, const ChaveDeclaracao &c);

    void anx3Insert(const LinhaAnexo3 &l);
    void anx3Update(const LinhaAnexo3 &l, const QString &destCgcteU);
    void anx3DeleteLinha(const ChaveDeclaracao &c, const QString &destCgcte);
    bool anx3Exists(const ChaveDeclaracao &c, const QString &destCgcte);
    QVector<LinhaAnexo3> anx3Select(const ChaveDeclaracao &c);
    void anx3Delete(const ChaveDeclaracao &c);
    QPair<Dinheiro, Dinheiro> anx3Soma(const ChaveDeclaracao &c); // TOTALBASE, TOTALICMS

    qint64 anxEC87Insert(const LinhaAnexoEC87 &l);   // returns the ID given
    void anxEC87Update(const LinhaAnexoEC87 &l);      // by ID
    void anxEC87DeleteLinha(qint64 id);
    QVector<LinhaAnexoEC87> anxEC87Select(const ChaveDeclaracao &c);
    QPair<Dinheiro, Dinheiro> anxEC87Soma(const ChaveDeclaracao &c); // TOTALICMS, TOTALAMPARA

    // ---- VENCIMENTOS
    void vencInsert(const Vencimento &v);
    QVector<Vencimento> vencSelect(const ChaveDeclaracao &c); // ordered by DATAVENCIMENTO
    // The same rows in the order the database keeps them (the order they were written).
    QVector<Vencimento> vencSelectNaOrdemGravada(const ChaveDeclaracao &c);
    void vencDelete(const ChaveDeclaracao &c);
    QPair<Dinheiro, Dinheiro> vencSoma(const ChaveDeclaracao &c); // SOMAVENCIMENTO, SOMAVENCAMPARA

    // ---- KEMSTERROS / MSGERROS / ESTADOS
    void errosInsert(const ChaveDeclaracao &c, int codigo, const QString &msgAdicional);
    QVector<ErroGravado> errosSelect(const ChaveDeclaracao &c);   // by CODIGO
    void errosDelete(const ChaveDeclaracao &c);
    QVector<ErroGravado> erroJoin(const ChaveDeclaracao &c);      // with DESCRICAO
    // The same join in the order the findings were stored (no ORDER BY); findings whose
    // code is not in the catalogue are left out.
    QVector<ErroGravado> erroJoinNaOrdemGravada(const ChaveDeclaracao &c);
    int errosConta(const ChaveDeclaracao &c);
    std::optional<QString> selectMsg(int codigo);
    TArrayOfDadosUF estados();                                    // ordered by SIGLA

private:
    banco::ParametrosConexao parametros(const QString &caminho) const;
    QString descricaoCompartilhada(int codigo, const QString &texto);
    QHash<int, QString> descricoes_;
    void sincronizarCliente();

    Interacao *interacao_;
    std::unique_ptr<ServidorLocal> servidorPadrao_;
    ServidorLocal *servidor_;
    banco::Conexao con_;
    QString biblioteca_;
};

// The process's data module (created at start-up, lives until the end).
TDMKEMST *DMKEMST();
void definirDMKEMST(TDMKEMST *dm);

} // namespace kemst
