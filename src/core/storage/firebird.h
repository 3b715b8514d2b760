#pragma once
// A thin RAII layer over Firebird's object API: one attachment, one transaction,
// prepared statements cached by their text, values bound by position.
#include "storage/dinheiro.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IMessageMetadata;
} // namespace Firebird

namespace kemst::banco {

// A database error. texto() is Firebird's own message, so callers can look for
// "violation of FOREIGN KEY" or "Unable to complete network request".
class ErroBanco : public std::runtime_error {
public:
    ErroBanco(const QString &texto, const QString &operacao = {}, int gdscode = 0);
    const QString &texto() const { return texto_; }
    const QString &operacao() const { return operacao_; }
    int codigo() const { return codigo_; }

private:
    QString texto_;
    QString operacao_;
    int codigo_;
};

struct Nulo {};
using Valor = std::variant<Nulo, qint64, Dinheiro, QString, double>;

inline Valor nuloSeVazio(const QString &t) { return t.isEmpty() ? Valor(Nulo{}) : Valor(t); }

class Linha {
public:
    Linha() = default;
    Linha(std::shared_ptr<const QStringList> nomes, QVector<Valor> valores)
        : nomes_(std::move(nomes)), valores_(std::move(valores)) {}

    int coluna(const QString &nome) const; // -1 when absent
    const Valor &valor(int k) const { return valores_[k]; }
    const Valor &valor(const QString &nome) const;
    bool nulo(const QString &nome) const { return std::holds_alternative<Nulo>(valor(nome)); }
    QString texto(const QString &nome) const;
    qint64 inteiro(const QString &nome) const;
    Dinheiro dinheiro(const QString &nome) const;
    QString texto(int k) const;
    qint64 inteiro(int k) const;
    Dinheiro dinheiro(int k) const;
    int tamanho() const { return valores_.size(); }
    const QStringList &nomes() const { return *nomes_; }

private:
    int indice(const QString &nome) const; // throws when the column is absent
    std::shared_ptr<const QStringList> nomes_;
    QVector<Valor> valores_;
};

// A row read in place from the fetch buffer, for lists of many rows: nothing is converted
// but the columns asked for. Valid only during the call that hands it over.
class LinhaBruta {
public:
    bool nulo(int k) const;
    // Whole-number columns (no scale); 0 for NULL.
    qint64 inteiro(int k) const;
    // Text columns without trailing blanks; empty for NULL.
    QString texto(int k) const;
    // The first byte of a text column ('\0' for NULL or empty).
    char primeiroByte(int k) const;

private:
    friend class Conexao;
    const char *coluna(int k, unsigned &tipo, unsigned &comprimento) const;
    const void *preparado_ = nullptr;
    const char *buf_ = nullptr;
};

struct ParametrosConexao {
    QString banco;     // file path or server:path
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;
    QString charset = QStringLiteral("UTF8");
};

class Conexao {
public:
    Conexao();
    ~Conexao();
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;

    void conectar(const ParametrosConexao &p);
    // Creates a new database (dialect 3, the given default character set) and stays attached.
    void criar(const ParametrosConexao &p, const QString &charsetPadrao = QStringLiteral("WIN1252"),
               int tamanhoPagina = 8192);
    // Ends the attachment. One whose connection is already broken is let go without a
    // word: nothing of it is left on the server to end.
    void desconectar();
    bool conectada() const { return att_ != nullptr; }
    // The last attachment was dropped because its connection broke (the server stopped,
    // the network failed): the work not committed is gone, and conectar() starts anew.
    bool perdida() const { return perdida_; }
    // How many times a transaction that had written was lost that way since this object
    // was made (a unit of work that sees this number change lost its first writes).
    int escritasPerdidas() const { return escritasPerdidas_; }

    // Read committed, record versions, no wait.
    void iniciarTransacao();
    // A read-only transaction, read committed with record versions: for a reading that
    // runs beside other work and must hold nothing back.
    void iniciarTransacaoLeitura();
    // Statements that change rows ran since the last commit or rollback.
    bool alteracoesPendentes() const { return tra_ && escreveu_; }
    bool emTransacao() const { return tra_ != nullptr; }
    // The open transaction has changed nothing yet (only reads; or nothing since its last
    // commitRetaining): ending it loses nothing.
    bool soLeitura() const { return tra_ && !escreveu_; }
    // A row set is being read (a paraCada still running): the transaction must stay.
    bool lendo() const { return cursores_ > 0; }
    void commit();
    void commitRetaining();
    // Rolling back a transaction whose connection broke succeeds: the server has already
    // taken it back.
    void rollback();

    // Runs f in a transaction of its own, read-only and read committed, committed when f
    // returns (rolled back when it throws): a read that holds nothing afterwards and does
    // not see what an open transaction of this connection has not committed.
    void lerEmTransacaoPropria(const std::function<void()> &f);

    // How a broken connection is opened again (the data module's own way, which tells the
    // user). With it, a statement that finds the connection broken while nothing written
    // was lost (no transaction, or one that had only read) is run again on a new attachment;
    // when the connection cannot be opened again the broken connection's error is thrown.
    void definirRetomada(std::function<void()> retomar) { retomar_ = std::move(retomar); }

    // Each of these starts the transaction when none is active.
    int executar(const QString &sql, const QVector<Valor> &parametros = {});
    QVector<Linha> consultar(const QString &sql, const QVector<Valor> &parametros = {});
    std::optional<Linha> consultarUm(const QString &sql, const QVector<Valor> &parametros = {});
    // Calls f for every row; f returns false to stop early.
    void paraCada(const QString &sql, const QVector<Valor> &parametros,
                  const std::function<bool(const Linha &)> &f);
    // DDL and statements that are not prepared for reuse.
    // The same, handing each row over in place (see LinhaBruta).
    void paraCadaBruto(const QString &sql, const QVector<Valor> &parametros, const std::function<bool(const LinhaBruta &)> &f);
    void executarDireto(const QString &sql);

    // Raw access for the services layer and special cases.
    Firebird::IAttachment *attachment() const { return att_; }

private:
    struct Preparado;
    friend class LinhaBruta;
    Preparado &preparar(const QString &sql);
    void percorrer(Preparado &p, const QString &sql, const std::function<bool()> &porLinha);
    int executarUmaVez(const QString &sql, const QVector<Valor> &parametros);
    void paraCadaUmaVez(const QString &sql, const QVector<Valor> &parametros, const std::function<bool(const Linha &)> &f);
    void executarDiretoUmaVez(const QString &sql);
    // Runs f; when the connection proved broken and nothing written was lost with it,
    // opens the connection again and runs f once more. repetivel: f has had no effect yet that a
    // second run would repeat.
    template <typename F>
    auto retomando(F &&f, const std::function<bool()> &repetivel = {});
    void liberarComandos();
    void anexar(const ParametrosConexao &p, bool criar, const QString &charsetPadrao, int tamanhoPagina);
    // Runs f (a call of the client library); a broken connection drops the attachment
    // before the error goes on.
    template <typename F>
    auto chamar(const QString &operacao, F &&f);
    // Lets the attachment, its transaction and its statements go without a call to the
    // server, which no longer has them.
    void abandonar();

    Firebird::IAttachment *att_ = nullptr;
    Firebird::ITransaction *tra_ = nullptr;
    QHash<QString, std::shared_ptr<Preparado>> comandos_;
    bool escreveu_ = false;
    int cursores_ = 0;
    bool perdida_ = false;
    int escritasPerdidas_ = 0;
    bool unidadeAparte_ = false; // a unit of work set aside while a read of its own runs
    std::function<void()> retomar_;
};

// The error says that the connection to the database broke while in use.
bool conexaoPerdida(const ErroBanco &e);

// Makes the process's Firebird root and lock folder known before the first call to the
// client library: FIREBIRD = the "firebird" folder beside the program when present
// (ServerMode = Classic, so several embedded processes can share one file) and
// FIREBIRD_LOCK = the lock folder beside the local database file caminhoBanco (the same
// for every process that opens that file, whatever its environment; see pasta_travas.h),
// or a private one when there is none. Values already set in the environment win.
void prepararAmbienteFirebird(const QString &caminhoBanco = {});

// Cancels what every attachment of this process is doing; the call in progress fails with
// "operation was cancelled". encerrar: closes the attachments at once instead (the server
// rolls their transactions back). Safe from any thread.
void cancelarOperacoes(bool encerrar = false);

// Firebird's text for a status vector of the client library.
QString textoDoStatus(const void *status);

} // namespace kemst::banco
